// The StatusNotifierItem behind the tray icon (tray_icon.cpp), on sd-bus.
//
// Provides: the org.kde.StatusNotifierItem interface at /StatusNotifierItem
// under the name org.kde.StatusNotifierItem-PID-N (properties Category
// "ApplicationStatus", Id, Title, Status "Active", WindowId, IconPixmap,
// ToolTip, ItemIsMenu false, so that a host sends a left click as Activate;
// Menu, the tray menu's com.canonical.dbusmenu object (tray_menu.cpp), served
// on the same connection and thread; methods Activate, SecondaryActivate,
// ContextMenu, Scroll); registration with org.kde.StatusNotifierWatcher,
// again whenever a watcher takes that name; reachable: registered with a
// watcher that has a host.
// Everything on the bus happens on the item's own thread; the content is
// fixed when it starts, so that thread reads it without locks, but for the
// tooltip, which may change (NewToolTip) and is read under a lock.
// The picture may change (SetStatusNotifierItemIcon, NewIcon): IconName and
// IconPixmap come from the chosen entry of content.icons, its pixmaps those
// for the panel's look as the settings portal's color-scheme says. Which
// watcher it talks to (the process that owns the watcher's name, by its
// process name) sets how the wheel's Scroll delta is read: handed on as Qt's
// angleDelta, 120 a notch, up positive.
// Does not provide: changing the title while it is shown, attention or
// overlay icons.
#include "platform/linux/status_notifier_item.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/linux/tray_menu_export.h"

namespace {

constexpr const char* itemPath = "/StatusNotifierItem";
constexpr const char* itemInterface = "org.kde.StatusNotifierItem";
constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* watcherPath = "/StatusNotifierWatcher";
constexpr const char* watcherInterface = "org.kde.StatusNotifierWatcher";
constexpr const char* watcherOwnerRule =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
    "arg0='org.kde.StatusNotifierWatcher'";
constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* portalSettings = "org.freedesktop.portal.Settings";
constexpr const char* portalOwnerRule =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
    "arg0='org.freedesktop.portal.Desktop'";
// The watchers' processes, by the name the process goes by (its comm), and
// whether that desktop's tray sends the wheel in notches, up negative: the
// Xfce panel's status-notifier plugin (run as "panel-<n>-systray", or inside
// xfce4-panel) turns GDK's wheel up into -1 a notch (smooth deltas, negative
// upwards, rounded away from zero); GNOME's AppIndicator extension, inside
// gnome-shell, sends Clutter's smooth delta, -1 a notch up, rounded down.
// KDE's system tray, whose watcher is a module of kded, sends Qt's
// angleDelta, +120 a notch up, as the item protocol's own hosts do.
bool SendsNotchesUpNegative(std::string_view process) {
    if (process == "xfce4-panel" || process == "gnome-shell") return true;
    return process.starts_with("panel-") && process.ends_with("-systray");
}
// How long adding the icon waits for a watcher's answer before it goes on.
constexpr auto firstAnswerWait = std::chrono::seconds(3);

std::atomic<bool> reachable{false};

struct ItemService {
    ItemService(StatusNotifierItemContent content, StatusNotifierItemHandlers handlers,
                std::string busName)
        : content(std::move(content)), handlers(std::move(handlers)), busName(std::move(busName)) {}
    ~ItemService() { Stop(); }

    bool Start();
    void Stop();
    void Run();
    bool SetUpBus();
    void Register();
    void AskForHost();
    void SetReachable(bool value);
    void Settle(bool onBus);
    void LearnWatcher();
    void ReadColorScheme(const char* method);
    void SetLightPanel(bool value);

    const StatusNotifierItemContent content;
    const StatusNotifierItemHandlers handlers;
    const std::string busName;
    std::mutex toolTipMutex;
    std::string toolTip;  // under toolTipMutex
    int toolTipChangedFd = -1;
    int iconChangedFd = -1;
    std::atomic<int> iconIndex{-1};  // into content.icons; -1: the start image
    int stopFd = -1;
    std::thread thread;
    std::promise<bool> firstAnswer;
    std::atomic<bool> onBus{false};
    // The bus thread's own.
    sd_event* event = nullptr;
    sd_bus* bus = nullptr;
    bool registered = false;
    bool settled = false;
    bool lightPanel = false;  // the portal says the desktop prefers light
    // What a host's Scroll delta is multiplied by to read as Qt's angleDelta,
    // 120 a notch up: -120 where the host sends notches, negative upwards.
    int wheelScale = 1;
};

ItemService& ServiceOf(void* userdata) {
    return *static_cast<ItemService*>(userdata);
}

int GetText(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
            void* userdata, sd_bus_error*) {
    const ItemService& item = ServiceOf(userdata);
    const std::string_view name = property;
    const char* text = "";
    if (name == "Category") text = "ApplicationStatus";
    if (name == "Status") text = "Active";
    if (name == "Id") text = item.content.id.c_str();
    if (name == "Title") text = item.content.title.c_str();
    if (name == "IconName") {
        const int index = item.iconIndex.load();
        if (index >= 0) text = item.content.icons[static_cast<size_t>(index)].name.c_str();
    }
    return sd_bus_message_append(reply, "s", text);
}

int GetWindowId(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                void* userdata, sd_bus_error*) {
    return sd_bus_message_append(reply, "i", ServiceOf(userdata).content.windowId);
}

int GetItemIsMenu(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                  sd_bus_error*) {
    return sd_bus_message_append(reply, "b", 0);
}

int AppendPixmap(sd_bus_message* reply, int width, int height, const std::vector<uint8_t>& argb) {
    int result = sd_bus_message_open_container(reply, 'r', "iiay");
    if (result < 0) return result;
    if ((result = sd_bus_message_append(reply, "ii", width, height)) < 0) return result;
    result = sd_bus_message_append_array(reply, 'y', argb.data(), argb.size());
    if (result < 0) return result;
    return sd_bus_message_close_container(reply);
}

// a(iiay): no image (null), the item's start image, or the chosen picture's
// pixmaps for the panel's look.
int AppendPixmaps(sd_bus_message* reply, const ItemService* item) {
    int result = sd_bus_message_open_container(reply, 'a', "(iiay)");
    if (result < 0) return result;
    const int index = item != nullptr ? item->iconIndex.load() : -1;
    if (index >= 0) {
        const StatusNotifierItemIcon& icon = item->content.icons[static_cast<size_t>(index)];
        for (const StatusNotifierItemPixmap& pixmap :
             item->lightPanel ? icon.forLightPanel : icon.forDarkPanel) {
            result = AppendPixmap(reply, pixmap.width, pixmap.height, pixmap.argb);
            if (result < 0) return result;
        }
    } else if (item != nullptr && !item->content.iconArgb.empty()) {
        result = AppendPixmap(reply, item->content.iconWidth, item->content.iconHeight,
                              item->content.iconArgb);
        if (result < 0) return result;
    }
    return sd_bus_message_close_container(reply);
}

int GetIconPixmap(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                  void* userdata, sd_bus_error*) {
    return AppendPixmaps(reply, &ServiceOf(userdata));
}

int GetNoPixmap(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                sd_bus_error*) {
    return AppendPixmaps(reply, nullptr);
}

// (sa(iiay)ss): icon name, icon pixmaps, title, description.
int GetToolTip(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
               void* userdata, sd_bus_error*) {
    int result = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
    if (result < 0) return result;
    if ((result = sd_bus_message_append(reply, "s", "")) < 0) return result;
    if ((result = AppendPixmaps(reply, nullptr)) < 0) return result;
    ItemService& item = ServiceOf(userdata);
    std::string toolTip;
    {
        std::lock_guard<std::mutex> lock(item.toolTipMutex);
        toolTip = item.toolTip;
    }
    result = sd_bus_message_append(reply, "ss", toolTip.c_str(), "");
    if (result < 0) return result;
    return sd_bus_message_close_container(reply);
}

int OnPointerAction(sd_bus_message* call, void* userdata, sd_bus_error*) {
    int32_t x = 0, y = 0;
    const int result = sd_bus_message_read(call, "ii", &x, &y);
    if (result < 0) return result;
    const std::string_view member = sd_bus_message_get_member(call);
    const TrayAction action = member == "Activate"            ? TrayAction::Activate
                              : member == "SecondaryActivate" ? TrayAction::SecondaryActivate
                                                              : TrayAction::ContextMenu;
    const ItemService& item = ServiceOf(userdata);
    if (item.handlers.onAction) item.handlers.onAction(action, x, y);
    return sd_bus_reply_method_return(call, "");
}

int OnScroll(sd_bus_message* call, void* userdata, sd_bus_error*) {
    int32_t delta = 0;
    const char* orientation = nullptr;
    const int result = sd_bus_message_read(call, "is", &delta, &orientation);
    if (result < 0) return result;
    const ItemService& item = ServiceOf(userdata);
    // Far beyond any wheel, and kept from overflowing.
    delta = std::clamp(delta, -1'000'000, 1'000'000);
    if (item.handlers.onScroll) item.handlers.onScroll(delta * item.wheelScale, orientation);
    return sd_bus_reply_method_return(call, "");
}

int GetMenu(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
            sd_bus_error*) {
    return sd_bus_message_append(reply, "o", trayMenuPath);
}

int OnMenuChanged(sd_event_source*, int, uint32_t, void* userdata) {
    AnnounceTrayMenuChange(ServiceOf(userdata).bus);
    return 0;
}

int OnToolTipChanged(sd_event_source*, int fd, uint32_t, void* userdata) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof(count));
    sd_bus_emit_signal(ServiceOf(userdata).bus, itemPath, itemInterface, "NewToolTip", "");
    return 0;
}

int OnIconChanged(sd_event_source*, int fd, uint32_t, void* userdata) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof(count));
    sd_bus_emit_signal(ServiceOf(userdata).bus, itemPath, itemInterface, "NewIcon", "");
    return 0;
}

// The value of color-scheme, from ReadOne's v or from Read's, which older
// portals wrap in a second variant; 0 (no preference) when it is neither.
uint32_t ColorSchemeOf(sd_bus_message* message) {
    uint32_t scheme = 0;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(message, nullptr, &contents) < 0 || contents == nullptr) return 0;
    if (sd_bus_message_enter_container(message, 'v', contents) < 0) return 0;
    if (std::string_view(contents) == "v") return ColorSchemeOf(message);
    if (std::string_view(contents) != "u" || sd_bus_message_read(message, "u", &scheme) < 0) {
        return 0;
    }
    return scheme;
}

int OnColorSchemeReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    ItemService& item = ServiceOf(userdata);
    if (sd_bus_message_is_method_error(reply, nullptr)) {
        // A portal from before ReadOne (as Debian 12's 1.16): ask the old way.
        item.ReadColorScheme("Read");
        return 0;
    }
    item.SetLightPanel(ColorSchemeOf(reply) == 2);
    return 0;
}

int OnOldColorSchemeReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    // No portal, or none with the setting: the dark panel's pixmaps stay.
    if (sd_bus_message_is_method_error(reply, nullptr)) return 0;
    ServiceOf(userdata).SetLightPanel(ColorSchemeOf(reply) == 2);
    return 0;
}

int OnSettingChanged(sd_bus_message* signal, void* userdata, sd_bus_error*) {
    const char* space = nullptr;
    const char* key = nullptr;
    if (sd_bus_message_read(signal, "ss", &space, &key) < 0) return 0;
    if (std::string_view(space) != "org.freedesktop.appearance" ||
        std::string_view(key) != "color-scheme") {
        return 0;
    }
    ServiceOf(userdata).SetLightPanel(ColorSchemeOf(signal) == 2);
    return 0;
}

int OnPortalOwnerChanged(sd_bus_message* signal, void* userdata, sd_bus_error*) {
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(signal, "sss", &name, &oldOwner, &newOwner) < 0) return 0;
    if (newOwner[0] != '\0') ServiceOf(userdata).ReadColorScheme("ReadOne");
    return 0;
}

const sd_bus_vtable itemVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Category", "s", GetText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Id", "s", GetText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Title", "s", GetText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", GetText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("WindowId", "i", GetWindowId, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconThemePath", "s", GetText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    // Changed with NewIcon, as hosts expect, not with PropertiesChanged.
    SD_BUS_PROPERTY("IconName", "s", GetText, 0, 0),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", GetIconPixmap, 0, 0),
    SD_BUS_PROPERTY("OverlayIconName", "s", GetText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", GetNoPixmap, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AttentionIconName", "s", GetText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", GetNoPixmap, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AttentionMovieName", "s", GetText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", GetToolTip, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ItemIsMenu", "b", GetItemIsMenu, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Menu", "o", GetMenu, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("Activate", "ii", "", OnPointerAction, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", OnPointerAction, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ContextMenu", "ii", "", OnPointerAction, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Scroll", "is", "", OnScroll, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
    SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END,
};

int OnRegisterReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    ItemService& item = ServiceOf(userdata);
    item.registered = !sd_bus_message_is_method_error(reply, nullptr);
    if (item.registered) {
        item.AskForHost();
    } else {
        item.SetReachable(false);
        item.Settle(true);
    }
    return 0;
}

int OnHostReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    ItemService& item = ServiceOf(userdata);
    // A watcher that does not say is taken to have its host.
    int hostRegistered = 1;
    if (!sd_bus_message_is_method_error(reply, nullptr) &&
        sd_bus_message_read(reply, "v", "b", &hostRegistered) < 0) {
        hostRegistered = 1;
    }
    item.SetReachable(item.registered && hostRegistered != 0);
    item.Settle(true);
    return 0;
}

int OnWatcherOwnerChanged(sd_bus_message* signal, void* userdata, sd_bus_error*) {
    ItemService& item = ServiceOf(userdata);
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(signal, "sss", &name, &oldOwner, &newOwner) < 0) return 0;
    if (newOwner[0] != '\0') {
        item.Register();
    } else {
        item.registered = false;
        item.SetReachable(false);
    }
    return 0;
}

int OnHostChanged(sd_bus_message*, void* userdata, sd_bus_error*) {
    ItemService& item = ServiceOf(userdata);
    if (item.registered) item.AskForHost();
    return 0;
}

int OnStop(sd_event_source* source, int, uint32_t, void*) {
    return sd_event_exit(sd_event_source_get_event(source), 0);
}

bool ItemService::Start() {
    toolTip = content.toolTip;
    stopFd = eventfd(0, EFD_CLOEXEC);
    toolTipChangedFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    iconChangedFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd < 0 || toolTipChangedFd < 0 || iconChangedFd < 0) return false;
    std::future<bool> answered = firstAnswer.get_future();
    thread = std::thread([this] { Run(); });
    if (answered.wait_for(firstAnswerWait) == std::future_status::ready) return answered.get();
    return onBus.load();  // no answer yet; the item may still register
}

void ItemService::Stop() {
    if (thread.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(stopFd, &one, sizeof(one));
        thread.join();
    }
    if (stopFd >= 0) close(stopFd);
    if (toolTipChangedFd >= 0) close(toolTipChangedFd);
    if (iconChangedFd >= 0) close(iconChangedFd);
    stopFd = -1;
    toolTipChangedFd = -1;
    iconChangedFd = -1;
    reachable.store(false);
}

void ItemService::Run() {
    if (SetUpBus()) {
        onBus.store(true);
        ReadColorScheme("ReadOne");
        Register();
        sd_event_loop(event);
    } else {
        Settle(false);
    }
    // Closing the connection gives up the name, which tells the watcher.
    sd_bus_flush_close_unref(bus);
    sd_event_unref(event);
}

bool ItemService::SetUpBus() {
    return sd_event_new(&event) >= 0 && sd_bus_open_user(&bus) >= 0 &&
           sd_bus_attach_event(bus, event, SD_EVENT_PRIORITY_NORMAL) >= 0 &&
           sd_event_add_io(event, nullptr, stopFd, EPOLLIN, OnStop, this) >= 0 &&
           sd_bus_add_object_vtable(bus, nullptr, itemPath, itemInterface, itemVtable, this) >= 0 &&
           ExportTrayMenu(bus, &handlers.onMenuClicked) >= 0 &&
           sd_event_add_io(event, nullptr, TrayMenuChangedFd(), EPOLLIN, OnMenuChanged, this) >=
               0 &&
           sd_event_add_io(event, nullptr, toolTipChangedFd, EPOLLIN, OnToolTipChanged, this) >=
               0 &&
           sd_event_add_io(event, nullptr, iconChangedFd, EPOLLIN, OnIconChanged, this) >= 0 &&
           sd_bus_match_signal(bus, nullptr, portalName, portalPath, portalSettings,
                               "SettingChanged", OnSettingChanged, this) >= 0 &&
           sd_bus_add_match(bus, nullptr, portalOwnerRule, OnPortalOwnerChanged, this) >= 0 &&
           sd_bus_add_match(bus, nullptr, watcherOwnerRule, OnWatcherOwnerChanged, this) >= 0 &&
           sd_bus_match_signal(bus, nullptr, watcherName, watcherPath, watcherInterface,
                               "StatusNotifierHostRegistered", OnHostChanged, this) >= 0 &&
           sd_bus_match_signal(bus, nullptr, watcherName, watcherPath, watcherInterface,
                               "StatusNotifierHostUnregistered", OnHostChanged, this) >= 0 &&
           sd_bus_request_name(bus, busName.c_str(), 0) >= 0;
}

// Asked again at each registration: the watcher may have moved to another
// desktop's process. The bus is asked for the owner's process and waited
// for, on the item's own thread, once per watcher. A watcher in another
// process namespace (a sandbox) is not seen: it is read as KDE's.
void ItemService::LearnWatcher() {
    wheelScale = 1;
    sd_bus_creds* creds = nullptr;
    pid_t pid = 0;
    const bool found = sd_bus_get_name_creds(bus, watcherName, SD_BUS_CREDS_PID, &creds) >= 0 &&
                       sd_bus_creds_get_pid(creds, &pid) >= 0;
    sd_bus_creds_unref(creds);
    if (!found || pid <= 0) return;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string process;
    std::getline(comm, process);
    if (SendsNotchesUpNegative(process)) wheelScale = -120;
}

// Only a portal that runs: the bus is not asked to start one (a tray icon is
// no reason to bring up the portal and its backends); one that starts later
// is asked then (OnPortalOwnerChanged).
void ItemService::ReadColorScheme(const char* method) {
    const bool readOne = std::string_view(method) == "ReadOne";
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(bus, &call, portalName, portalPath, portalSettings,
                                       method) >= 0 &&
        sd_bus_message_set_auto_start(call, 0) >= 0 &&
        sd_bus_message_append(call, "ss", "org.freedesktop.appearance", "color-scheme") >= 0) {
        sd_bus_call_async(bus, nullptr, call, readOne ? OnColorSchemeReply : OnOldColorSchemeReply,
                          this, 0);
    }
    sd_bus_message_unref(call);
}

void ItemService::SetLightPanel(bool value) {
    if (lightPanel == value) return;
    lightPanel = value;
    if (iconIndex.load() >= 0) {
        sd_bus_emit_signal(bus, itemPath, itemInterface, "NewIcon", "");
    }
}

void ItemService::Register() {
    LearnWatcher();
    const int sent = sd_bus_call_method_async(bus, nullptr, watcherName, watcherPath,
                                              watcherInterface, "RegisterStatusNotifierItem",
                                              OnRegisterReply, this, "s", busName.c_str());
    if (sent < 0) {
        SetReachable(false);
        Settle(true);
    }
}

void ItemService::AskForHost() {
    const int sent = sd_bus_call_method_async(
        bus, nullptr, watcherName, watcherPath, "org.freedesktop.DBus.Properties", "Get",
        OnHostReply, this, "ss", watcherInterface, "IsStatusNotifierHostRegistered");
    if (sent < 0) {
        SetReachable(registered);
        Settle(true);
    }
}

void ItemService::SetReachable(bool value) {
    if (reachable.exchange(value) != value && handlers.onReachabilityChanged) {
        handlers.onReachabilityChanged();
    }
}

void ItemService::Settle(bool isOnBus) {
    if (settled) return;
    settled = true;
    firstAnswer.set_value(isOnBus);
}

std::unique_ptr<ItemService> service;
int itemsStarted = 0;

}  // namespace

bool StartStatusNotifierItem(StatusNotifierItemContent content,
                             StatusNotifierItemHandlers handlers) {
    if (service != nullptr) return false;
    // A fresh name for each item, so that a watcher never takes one for another.
    const std::string busName = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
                                std::to_string(++itemsStarted);
    service = std::make_unique<ItemService>(std::move(content), std::move(handlers), busName);
    if (service->Start()) return true;
    service.reset();
    return false;
}

void StopStatusNotifierItem() {
    service.reset();
}

void SetStatusNotifierItemToolTip(std::string toolTip) {
    if (service == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(service->toolTipMutex);
        service->toolTip = std::move(toolTip);
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(service->toolTipChangedFd, &one, sizeof(one));
}

void SetStatusNotifierItemIcon(int index) {
    if (service == nullptr) return;
    if (index >= static_cast<int>(service->content.icons.size())) index = -1;
    if (service->iconIndex.exchange(index) == index) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(service->iconChangedFd, &one, sizeof(one));
}

bool StatusNotifierItemReachable() {
    return reachable.load();
}
