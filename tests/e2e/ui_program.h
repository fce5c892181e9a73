// The real program on the private X server and sound server, driven from
// outside as a user would: its own copy of the executable and fonts, its
// window found by its process, screenshots through X, the pointer through
// xdotool, the sound server through pactl.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>

#include "ui_raster.h"

// Polls condition until it holds or the time is up; true when it held.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(15));

// A command's standard output, without the final line end.
std::string RunCommand(const std::string& command);

class RunningProgram {
  public:
    // settings: the "imgui.ini" to start with, none when empty. environment:
    // NAME=value to set, NAME alone to unset, over the test's own; each copy
    // has a configuration directory of its own, so no two share an autostart
    // entry.
    explicit RunningProgram(const std::string& binDirectory, const std::string& settings = "",
                            const std::vector<std::string>& environment = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // The same copy, with its settings as the last run left them, started
    // again once that run has ended.
    void StartAgain();

    bool HasWindow() const { return window != 0; }
    Window Id() const { return window; }
    int Width() const;
    int Height() const;
    Image Screenshot() const;
    // Saved as PNG, for a person to look at.
    static void Save(const Image& image, const std::string& path);

    void MoveTo(float x, float y) const;  // window coordinates
    void Click(float x, float y) const;
    void RightClick(float x, float y) const;
    void WheelDown(float x, float y, int notches) const;
    void MoveAway() const;  // off the window, so nothing shows hovered
    void Press() const;
    void Release() const;
    // The wheel turned one notch at the pointer: up, or down.
    void Wheel(bool up) const;
    // A key (an xdotool key name) held down in the focused window until
    // seen(), then released; true if seen. The program sees the key only in
    // a frame while it is down, and a frame shows what the key did.
    bool PressKeyUntil(const std::string& name, const std::function<bool()>& seen) const;
    std::string StandardOutput() const;
    std::string Output() const;          // standard output, then standard error: for messages
    std::string Settings() const;        // the "imgui.ini" beside the executable
    std::string AutostartEntry() const;  // where the copy's autostart entry goes
    void Activate() const;               // gives the window the input focus
    // The window's top-left corner on the screen.
    void Position(int* x, int* y) const;
    // Whether the program has ended, and with which status.
    bool Ended(int* status);

  private:
    void Start();

    std::string directory;
    std::vector<std::string> environment;
    pid_t pid = -1;
    Display* display = nullptr;
    Window window = 0;
};

// A notification server of the tests' own on the session bus (the program
// at server), for as long as it lives; Notify calls are read back as
// "REPLACES ID SUMMARY|BODY" lines.
class NotificationServer {
  public:
    explicit NotificationServer(const std::string& server);
    ~NotificationServer();
    NotificationServer(const NotificationServer&) = delete;
    NotificationServer& operator=(const NotificationServer&) = delete;
    // The Notify lines so far.
    std::vector<std::string> Notifications() const;
    bool ready = false;

  private:
    std::vector<std::string> Lines() const;
    std::string log;
    std::string pid;
};

// From its construction on, whether each new top-level window had its style
// (decorations, window type, taskbar button) before it was first shown: a
// change of it once the window is mapped means a user saw the window another
// way first. Rewriting the same style does not count.
class FirstShowWatch {
  public:
    FirstShowWatch();
    ~FirstShowWatch();
    FirstShowWatch(const FirstShowWatch&) = delete;
    FirstShowWatch& operator=(const FirstShowWatch&) = delete;

    // "styled before it was shown", "restyled once shown", or "not seen
    // shown" for a window not created and mapped since the construction.
    std::string Of(Window window);

  private:
    struct Record {
        bool shown = false;
        bool restyled = false;
        std::vector<long> style;  // when first shown
    };

    void Run();
    std::vector<long> Style(Window window);
    std::vector<long> Values(Window window, Atom property);

    Display* display = nullptr;
    Atom decorations = None;
    Atom type = None;
    Atom state = None;
    Atom skipTaskbar = None;
    std::atomic<bool> stop = false;
    std::mutex mutex;
    std::map<Window, Record> windows;
    std::thread thread;
};
