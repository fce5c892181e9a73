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

// One entry of the item's exported menu (com.canonical.dbusmenu).
struct TrayMenuItemView {
    int32_t id = 0;
    std::string label;
    std::string toggleType;  // "checkmark", or empty
    int32_t toggleState = -1;
    bool operator==(const TrayMenuItemView&) const = default;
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
    bool Scroll(const std::string& service, int delta, const char* orientation);
    // The object path of the item's Menu property.
    std::optional<std::string> GetObjectPath(const std::string& service, const char* property);
    // The menu's top-level entries, from GetLayout of the root.
    std::optional<std::vector<TrayMenuItemView>> GetMenu(const std::string& service,
                                                         const std::string& menuPath);
    // Event(id, "clicked", an empty string, 0), as a host sends a click.
    bool ClickMenuItem(const std::string& service, const std::string& menuPath, int32_t id);

  private:
    sd_bus* bus = nullptr;
};
