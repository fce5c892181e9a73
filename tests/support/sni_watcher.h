// A small org.kde.StatusNotifierWatcher for the tests, on its own session-bus
// connection and thread: what a desktop's tray host offers the program. It
// keeps the items registered with it and forgets one when its owner leaves
// the bus.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

class SniWatcher {
  public:
    // hostRegistered: what IsStatusNotifierHostRegistered answers.
    explicit SniWatcher(bool hostRegistered = true);
    ~SniWatcher();
    SniWatcher(const SniWatcher&) = delete;
    SniWatcher& operator=(const SniWatcher&) = delete;

    // Takes the watcher's name on the bus; false if it cannot.
    bool Start();
    // Leaves the bus, which the items see as the watcher going away.
    void Stop();

    // The bus name of a registered item, once there is one.
    std::optional<std::string> WaitForItem(std::chrono::milliseconds timeout);
    // True once no item is registered.
    bool WaitForNoItem(std::chrono::milliseconds timeout);
    // How many registrations have come in since the start.
    int Registrations();

  private:
    struct Item {
        std::string service;  // what the item registered as
        std::string owner;    // its unique connection name
    };

    void Run();
    static int OnRegisterItem(sd_bus_message* call, void* userdata, sd_bus_error* error);
    static int OnRegisterHost(sd_bus_message* call, void* userdata, sd_bus_error* error);
    static int OnNameOwnerChanged(sd_bus_message* signal, void* userdata, sd_bus_error* error);
    static int GetItems(sd_bus* bus, const char* path, const char* interface, const char* property,
                        sd_bus_message* reply, void* userdata, sd_bus_error* error);
    static int GetHostRegistered(sd_bus* bus, const char* path, const char* interface,
                                 const char* property, sd_bus_message* reply, void* userdata,
                                 sd_bus_error* error);

    const bool hostRegistered;
    int stopFd = -1;
    sd_bus* bus = nullptr;
    sd_event* event = nullptr;
    std::thread thread;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Item> items;
    int registrations = 0;
};
