// The tray icon on Linux: one StatusNotifierItem on the session bus
// (status_notifier_item.cpp) with the dbusmenu menu beside it
// (tray_menu.cpp).
//
// Provides: AddTrayIcon puts the item on the bus with the program's 32-pixel
// image (ARGB32), its tooltip, the window's title and X window id. What the
// bus thread hears goes to the handlers on the user-interface thread, through
// PostUiMessage and DispatchPlatformMessages: Activate to onActivate (after
// the window's kind has been written again, since a hidden window lost it),
// SecondaryActivate to onMiddleClick, ContextMenu to onContextMenu, a vertical
// Scroll ("vertical" or "Vertical", as KDE's tray spells it) to onScroll as
// steps (the item hands the delta on as 120 a notch, up positive, whatever
// the host; a smaller one, from a finer wheel, is one step), a clicked menu
// entry to onCommand ("Show" after the window's kind has been written again,
// as for Activate: "Show" in the menu is how a host whose single click opens
// the menu brings the window back), a change of reachability to
// onReachabilityChanged. Events queued for an icon that has been removed
// meanwhile are dropped.
// SetTrayIconLevel: the item's IconName audio-volume-muted/-low/-medium/-high,
// with "-symbolic" where the icon theme has those names, and the program's
// own level pictures (16 to 48 pixels, for dark and light panels) as its
// IconPixmap. The icon theme is GTK's, as tray hosts on these desktops draw
// with: gtk-icon-theme-name in $XDG_CONFIG_HOME/gtk-3.0/settings.ini, else
// GTK's default, Adwaita, looked for under $XDG_DATA_HOME/icons,
// $XDG_DATA_DIRS/icons and ~/.icons.
// Cannot: an icon without a session bus (not added; never reachable);
// horizontal scrolling; more than one icon.
#include "platform/tray_icon.h"

#include <errno.h>
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/linux/program_resources.h"
#include "platform/linux/status_notifier_item.h"
#include "platform/linux/ui_queue.h"
#include "platform/linux/x11_window.h"

namespace {

// The user-interface thread's own.
TrayIconHandlers handlers;
bool added = false;
GLFWwindow* iconWindow = nullptr;
// Which icon a queued event belongs to; one removed since has a lower number.
uint64_t currentIcon = 0;

// Runs deliver on the user-interface thread, unless the icon has gone by then.
template <typename Deliver>
void OnUiThread(uint64_t icon, Deliver deliver) {
    PostUiMessage([icon, deliver = std::move(deliver)] {
        if (icon == currentIcon && added) deliver();
    });
}

int ScrollSteps(int delta) {
    return std::abs(delta) >= 120 ? delta / 120 : (delta > 0 ? 1 : -1);
}

StatusNotifierItemHandlers ItemHandlers(uint64_t icon) {
    StatusNotifierItemHandlers item;
    item.onAction = [icon](TrayAction action, int x, int y) {
        OnUiThread(icon, [action, x, y] {
            switch (action) {
                case TrayAction::Activate:
                    // The window may be shown now; its state was dropped when
                    // it was unmapped.
                    ReapplyWindowKind(iconWindow);
                    if (handlers.onActivate) handlers.onActivate(x, y);
                    break;
                case TrayAction::SecondaryActivate:
                    if (handlers.onMiddleClick) handlers.onMiddleClick();
                    break;
                case TrayAction::ContextMenu:
                    if (handlers.onContextMenu) handlers.onContextMenu(x, y);
                    break;
            }
        });
    };
    item.onScroll = [icon](int delta, const char* orientation) {
        if (delta == 0 || strcasecmp(orientation, "vertical") != 0) return;
        const int steps = ScrollSteps(delta);
        OnUiThread(icon, [steps] {
            if (handlers.onScroll) handlers.onScroll(steps);
        });
    };
    item.onMenuClicked = [icon](int id) {
        OnUiThread(icon, [id] {
            // "Show" brings the window back as Activate does.
            if (static_cast<TrayCommand>(id) == TrayCommand::Show) ReapplyWindowKind(iconWindow);
            if (handlers.onCommand) handlers.onCommand(static_cast<TrayCommand>(id));
        });
    };
    item.onReachabilityChanged = [icon] {
        OnUiThread(icon, [] {
            if (handlers.onReachabilityChanged) handlers.onReachabilityChanged();
        });
    };
    return item;
}

// ARGB32 in network byte order, from straight RGBA.
std::vector<uint8_t> NetworkOrderArgb(const IconImage& image) {
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<uint8_t> argb(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned char* rgba = image.rgba + i * 4;
        uint8_t* out = argb.data() + i * 4;
        out[0] = rgba[3];
        out[1] = rgba[0];
        out[2] = rgba[1];
        out[3] = rgba[2];
    }
    return argb;
}

void SetItemImage(StatusNotifierItemContent& content, const IconImage& image) {
    content.iconWidth = image.width;
    content.iconHeight = image.height;
    content.iconArgb = NetworkOrderArgb(image);
}

namespace fs = std::filesystem;

std::string EnvironmentOr(const char* name, const std::string& otherwise) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : otherwise;
}

// gtk-icon-theme-name from GTK's own settings file, or GTK's default.
std::string IconThemeName() {
    const std::string home = EnvironmentOr("HOME", "");
    std::ifstream settings(fs::path(EnvironmentOr("XDG_CONFIG_HOME", home + "/.config")) /
                           "gtk-3.0" / "settings.ini");
    std::string line;
    while (std::getline(settings, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        auto trim = [](std::string& text) {
            const size_t first = text.find_first_not_of(" \t");
            const size_t last = text.find_last_not_of(" \t\r");
            text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
        };
        trim(key);
        trim(value);
        if (key == "gtk-icon-theme-name" && !value.empty()) return value;
    }
    return "Adwaita";
}

// Whether the theme's folders hold audio-volume-high-symbolic at some size.
bool ThemeHasSymbolicVolumeIcons() {
    const std::string theme = IconThemeName();
    const std::string home = EnvironmentOr("HOME", "");
    std::vector<fs::path> bases = {
        fs::path(EnvironmentOr("XDG_DATA_HOME", home + "/.local/share")) / "icons",
        fs::path(home) / ".icons"};
    std::string dirs = EnvironmentOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        if (end > start) bases.push_back(fs::path(dirs.substr(start, end - start)) / "icons");
        start = end + 1;
    }
    std::error_code error;
    for (const fs::path& base : bases) {
        const fs::path folder = base / theme;
        if (!fs::is_directory(folder, error)) continue;
        // <size>/<context>/ or <context>/<size>/: two levels down.
        for (fs::recursive_directory_iterator it(folder, error), end; it != end && !error;
             it.increment(error)) {
            if (it.depth() > 2) {
                it.disable_recursion_pending();
                continue;
            }
            if (it->path().stem() == "audio-volume-high-symbolic") return true;
        }
    }
    return false;
}

// In the order of TrayIconLevel.
constexpr const char* levelNames[] = {"audio-volume-muted", "audio-volume-low",
                                      "audio-volume-medium", "audio-volume-high"};

std::vector<StatusNotifierItemIcon> LevelIcons() {
    const std::string suffix = ThemeHasSymbolicVolumeIcons() ? "-symbolic" : "";
    std::vector<StatusNotifierItemIcon> icons;
    for (const char* name : levelNames) icons.push_back({name + suffix, {}, {}});
    for (int i = 0; i < trayIconImageCount; ++i) {
        const TrayIconImage& image = trayIconImages[i];
        if (image.level < 0 || image.level >= static_cast<int>(icons.size())) continue;
        StatusNotifierItemIcon& icon = icons[static_cast<size_t>(image.level)];
        (image.forLightPanel ? icon.forLightPanel : icon.forDarkPanel)
            .push_back({image.image.width, image.image.height, NetworkOrderArgb(image.image)});
    }
    return icons;
}

}  // namespace

void AddTrayIcon(GLFWwindow* window, TrayIconHandlers newHandlers) {
    if (added) return;
    StatusNotifierItemContent content;
    content.id = program_invocation_short_name;
    content.title = WindowTitle(window);
    content.windowId = static_cast<int32_t>(X11WindowId(window));
    content.toolTip = programToolTip;
    // The size tray hosts draw, or scale from.
    if (const IconImage* image = ProgramIconImage(32)) SetItemImage(content, *image);
    content.icons = LevelIcons();
    handlers = std::move(newHandlers);
    iconWindow = window;
    added = true;
    ++currentIcon;
    if (!StartStatusNotifierItem(std::move(content), ItemHandlers(currentIcon))) {
        // No session bus: nothing will ever call.
        handlers = {};
        iconWindow = nullptr;
        added = false;
    }
}

void SetTrayIconLevel(TrayIconLevel level) {
    SetStatusNotifierItemIcon(static_cast<int>(level));
}

void SetTrayIconToolTip(const std::string& toolTip) {
    SetStatusNotifierItemToolTip(toolTip);
}

void RemoveTrayIcon() {
    StopStatusNotifierItem();
    handlers = {};
    iconWindow = nullptr;
    added = false;
    ++currentIcon;
}

bool TrayIconReachable() {
    return StatusNotifierItemReachable();
}
