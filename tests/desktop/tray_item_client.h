// What a tray host asks of a StatusNotifierItem, over a session-bus
// connection of the test's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sd_bus;

struct TrayPixmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;
};

struct TrayToolTip {
    std::string iconName;
    std::vector<TrayPixmap> pixmaps;
    std::string title;
    std::string description;
};

class TrayItemClient {
  public:
    TrayItemClient();
    ~TrayItemClient();
    TrayItemClient(const TrayItemClient&) = delete;
    TrayItemClient& operator=(const TrayItemClient&) = delete;

    // Activate, SecondaryActivate or ContextMenu at (x, y); true once answered.
    bool Call(const std::string& service, const char* method, int x = 0, int y = 0);
    std::optional<std::string> GetString(const std::string& service, const char* property);
    std::optional<bool> GetBool(const std::string& service, const char* property);
    std::optional<int32_t> GetInt(const std::string& service, const char* property);
    std::optional<std::vector<TrayPixmap>> GetPixmaps(const std::string& service,
                                                      const char* property);
    std::optional<TrayToolTip> GetToolTip(const std::string& service);

  private:
    sd_bus* bus = nullptr;
};
