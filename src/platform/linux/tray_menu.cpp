// The tray icon's menu over com.canonical.dbusmenu, served at /MenuBar on the
// StatusNotifierItem's connection (its Menu property points here).
//
// Provides: GetLayout (a root whose children are the entries, ids the
// commands' numbers; label, enabled, visible, and for a checkable entry
// toggle-type "checkmark" with toggle-state 0 or 1), GetGroupProperties,
// GetProperty, Event and EventGroup ("clicked" goes to the item's handler,
// on the bus thread), AboutToShow and AboutToShowGroup (nothing to update:
// the layout is always current), the properties Version 3, TextDirection
// "ltr", Status "normal", IconThemePath empty; LayoutUpdated with a new
// revision whenever the entries change. OpenTrayMenu does nothing: the
// hosts show the menu themselves.
// Cannot: submenus, icons, shortcuts, separators.
#include <sys/eventfd.h>
#include <unistd.h>

#include <mutex>
#include <string_view>

#include "platform/linux/tray_menu_export.h"
#include "platform/tray_icon.h"

namespace {

// The entries as the bus thread reads them, and the revision of their layout.
std::mutex mutex;
// Guarded by the mutex. Handlers work on the copy Entries makes, so building and sending a reply
// never holds up SetTrayMenuEntries.
std::vector<TrayMenuEntry> shownEntries;
// Advanced under the same lock that replaces the entries, so a revision read together with them
// names exactly that list.
uint32_t revision = 1;
// The eventfd that wakes the bus thread. It stays -1 until the first TrayMenuChangedFd call, and
// also after it if eventfd fails.
int changedFd = -1;

using ClickHandler = std::function<void(int id)>;

// userdata is the onClicked pointer given to ExportTrayMenu. With a null pointer or an empty
// function the click is dropped.
void RunCommand(void* userdata, int id) {
    const auto* onClicked = static_cast<const ClickHandler*>(userdata);
    if (onClicked != nullptr && *onClicked) (*onClicked)(id);
}

// a{sv} of one entry, or of the root (id 0).
int AppendProperties(sd_bus_message* reply, int id, const std::vector<TrayMenuEntry>& entries) {
    int result = sd_bus_message_open_container(reply, 'a', "{sv}");
    if (result < 0) return result;
    // The root matches by id alone; this property tells the host that the item has children to
    // show.
    if (id == 0) {
        result = sd_bus_message_append(reply, "{sv}", "children-display", "s", "submenu");
        if (result < 0) return result;
    }
    for (const TrayMenuEntry& entry : entries) {
        // An id that matches no entry adds nothing, so the caller still gets a well-formed, empty
        // dictionary.
        if (static_cast<int>(entry.command) != id) continue;
        result = sd_bus_message_append(reply, "{sv}{sv}{sv}", "label", "s", entry.label, "enabled",
                                       "b", 1, "visible", "b", 1);
        // Plain entries carry no toggle properties at all, so the host draws no check mark column
        // state for them.
        if (result >= 0 && entry.checkable) {
            result = sd_bus_message_append(reply, "{sv}{sv}", "toggle-type", "s", "checkmark",
                                           "toggle-state", "i", entry.checked ? 1 : 0);
        }
        if (result < 0) return result;
    }
    return sd_bus_message_close_container(reply);
}

// (ia{sv}av): one item, with its children when it is the root.
int AppendItem(sd_bus_message* reply, int id, const std::vector<TrayMenuEntry>& entries,
               bool withChildren) {
    // The fields must follow in the order of the signature: the id, the dictionary, then the array
    // of children. sd-bus rejects an append that does not fit the open container.
    int result = sd_bus_message_open_container(reply, 'r', "ia{sv}av");
    if (result < 0) return result;
    if ((result = sd_bus_message_append(reply, "i", id)) < 0) return result;
    if ((result = AppendProperties(reply, id, entries)) < 0) return result;
    if ((result = sd_bus_message_open_container(reply, 'a', "v")) < 0) return result;
    // The children array is opened and closed either way: for a leaf, or a root asked for without
    // children, it goes out empty.
    if (withChildren && id == 0) {
        for (const TrayMenuEntry& entry : entries) {
            // A D-Bus signature cannot refer to itself, so each child is wrapped in a variant that
            // names its own type.
            if ((result = sd_bus_message_open_container(reply, 'v', "(ia{sv}av)")) < 0) {
                return result;
            }
            // Passing false ends the recursion after one level, which is all a flat menu has.
            result = AppendItem(reply, static_cast<int>(entry.command), entries, false);
            if (result < 0) return result;
            if ((result = sd_bus_message_close_container(reply)) < 0) return result;
        }
    }
    if ((result = sd_bus_message_close_container(reply)) < 0) return result;
    return sd_bus_message_close_container(reply);
}

// Copies the entries and, when asked, their revision under one lock. Two separate calls could
// straddle a change and pair a new revision with an old list.
std::vector<TrayMenuEntry> Entries(uint32_t* layoutRevision = nullptr) {
    std::lock_guard<std::mutex> lock(mutex);
    if (layoutRevision != nullptr) *layoutRevision = revision;
    return shownEntries;
}

// Depth 0 returns the parent item alone. Any other depth, such as 1 or -1 (no limit), includes the
// children, since there is only one level below the root.
int OnGetLayout(sd_bus_message* call, void*, sd_bus_error*) {
    int32_t parent = 0, depth = 0;
    int result = sd_bus_message_read(call, "ii", &parent, &depth);
    if (result < 0) return result;
    uint32_t layoutRevision = 0;
    const std::vector<TrayMenuEntry> entries = Entries(&layoutRevision);
    sd_bus_message* reply = nullptr;
    if ((result = sd_bus_message_new_method_return(call, &reply)) < 0) return result;
    result = sd_bus_message_append(reply, "u", layoutRevision);
    if (result >= 0) result = AppendItem(reply, parent, entries, depth != 0);
    if (result >= 0) result = sd_bus_send(nullptr, reply, nullptr);
    // Drops this function's own reference. After a failed step that also discards the half-built
    // reply, and the negative result is returned to sd-bus instead.
    sd_bus_message_unref(reply);
    return result;
}

int OnGetGroupProperties(sd_bus_message* call, void*, sd_bus_error*) {
    const std::vector<TrayMenuEntry> entries = Entries();
    std::vector<int32_t> ids;
    const void* data = nullptr;
    size_t size = 0;
    // sd-bus hands back a pointer into the message and a size in bytes, so 12 bytes are three ids.
    int result = sd_bus_message_read_array(call, 'i', &data, &size);
    if (result < 0) return result;
    const auto* read = static_cast<const int32_t*>(data);
    ids.assign(read, read + size / sizeof(int32_t));
    sd_bus_message* reply = nullptr;
    if ((result = sd_bus_message_new_method_return(call, &reply)) < 0) return result;
    result = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
    // Once a step fails, the negative result makes every later step a no-op, and control falls
    // through to the unref below.
    for (int32_t id : ids) {
        if (result >= 0) result = sd_bus_message_open_container(reply, 'r', "ia{sv}");
        if (result >= 0) result = sd_bus_message_append(reply, "i", id);
        if (result >= 0) result = AppendProperties(reply, id, entries);
        if (result >= 0) result = sd_bus_message_close_container(reply);
    }
    if (result >= 0) result = sd_bus_message_close_container(reply);
    if (result >= 0) result = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return result;
}

int OnGetProperty(sd_bus_message* call, void*, sd_bus_error* error) {
    int32_t id = 0;
    const char* name = nullptr;
    int result = sd_bus_message_read(call, "is", &id, &name);
    if (result < 0) return result;
    // The temporary copy lives until the loop ends, so the label stays valid while the reply is
    // built, without the lock being held.
    for (const TrayMenuEntry& entry : Entries()) {
        if (static_cast<int>(entry.command) != id) continue;
        const std::string_view property = name;
        if (property == "label") return sd_bus_reply_method_return(call, "v", "s", entry.label);
        if (property == "toggle-state" && entry.checkable) {
            return sd_bus_reply_method_return(call, "v", "i", entry.checked ? 1 : 0);
        }
    }
    // Reached for an id without an entry, and for toggle-state on an entry that is not checkable.
    // The call returns a negative value, and sd-bus answers the host with this error.
    return sd_bus_error_set(error, "com.canonical.dbusmenu.Error", "No such property");
}

// The handler runs before the reply is sent, so a slow one keeps both the host and the bus thread
// waiting. Events other than a click are only acknowledged.
int OnEvent(sd_bus_message* call, void* userdata, sd_bus_error*) {
    int32_t id = 0;
    const char* eventId = nullptr;
    int result = sd_bus_message_read(call, "is", &id, &eventId);
    if (result < 0) return result;
    if (std::string_view(eventId) == "clicked") RunCommand(userdata, id);
    return sd_bus_reply_method_return(call, "");
}

// Runs the clicks in the order they were sent. If a later event cannot be read, the call fails,
// but the clicks before it have already been handled.
int OnEventGroup(sd_bus_message* call, void* userdata, sd_bus_error*) {
    int result = sd_bus_message_enter_container(call, 'a', "(isvu)");
    if (result < 0) return result;
    // Entering returns 1 for each further struct, 0 at the end of the array and a negative value
    // on failure; the last two are told apart after the loop.
    while ((result = sd_bus_message_enter_container(call, 'r', "isvu")) > 0) {
        int32_t id = 0;
        const char* eventId = nullptr;
        if ((result = sd_bus_message_read(call, "is", &id, &eventId)) < 0) return result;
        if (std::string_view(eventId) == "clicked") RunCommand(userdata, id);
        // The event's data and timestamp are not used, but sd-bus refuses to leave a container
        // that has not been read to its end.
        if ((result = sd_bus_message_skip(call, "vu")) < 0) return result;
        if ((result = sd_bus_message_exit_container(call)) < 0) return result;
    }
    if (result < 0) return result;
    // For an array the argument is the element count, so this 0 means an empty list, not a list
    // holding 0.
    return sd_bus_reply_method_return(call, "ai", 0);
}

int OnAboutToShow(sd_bus_message* call, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "b", 0);
}

int OnAboutToShowGroup(sd_bus_message* call, void*, sd_bus_error*) {
    // Two element counts, one for each array: both lists go out empty.
    return sd_bus_reply_method_return(call, "aiai", 0, 0);
}

int GetVersion(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
               sd_bus_error*) {
    return sd_bus_message_append(reply, "u", 3);
}

// Serves two properties of the table, told apart by name. A further text property pointed here
// would read "ltr" unless it got its own case.
int GetText(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void*,
            sd_bus_error*) {
    return sd_bus_message_append(reply, "s",
                                 std::string_view(property) == "Status" ? "normal" : "ltr");
}

int GetIconThemePath(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                     sd_bus_error*) {
    return sd_bus_message_append(reply, "as", 0);
}

// sd-bus keeps a pointer to this table, so it must live as long as the bus. Each signature must
// match what its handler reads and appends; a mismatch shows up only at run time.
const sd_bus_vtable menuVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Version", "u", GetVersion, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("TextDirection", "s", GetText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", GetText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconThemePath", "as", GetIconThemePath, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", OnGetLayout, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", OnGetGroupProperties,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetProperty", "is", "v", OnGetProperty, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Event", "isvu", "", OnEvent, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", OnEventGroup, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShow", "i", "b", OnAboutToShow, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", OnAboutToShowGroup, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
    SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
    SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

void SetTrayMenuEntries(const std::vector<TrayMenuEntry>& entries) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Setting equal entries again keeps the revision and wakes nobody, so callers may pass the
        // list as often as they like.
        if (entries == shownEntries) return;
        shownEntries = entries;
        ++revision;
    }
    const uint64_t one = 1;
    // The call creates the eventfd if need be, so a change made before the bus thread first polls
    // is kept in its counter. Several changes before one read add up and cause a single
    // announcement.
    if (TrayMenuChangedFd() >= 0) {
        [[maybe_unused]] const ssize_t written = write(changedFd, &one, sizeof(one));
    }
}

void OpenTrayMenu(int, int) {}

// Without a slot to hold, the registration lasts as long as the bus. The const_cast only fits the
// void pointer; RunCommand makes it const again. A negative result means the object was not added.
int ExportTrayMenu(sd_bus* bus, const std::function<void(int id)>* onClicked) {
    return sd_bus_add_object_vtable(bus, nullptr, trayMenuPath, "com.canonical.dbusmenu",
                                    menuVtable,
                                    const_cast<std::function<void(int id)>*>(onClicked));
}

// Either thread may call first; call_once creates a single descriptor for both, and does not try
// again if that failed.
int TrayMenuChangedFd() {
    static std::once_flag created;
    std::call_once(created, [] { changedFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); });
    return changedFd;
}

// The counter is drained before the revision is read. A change in between makes the descriptor
// readable again and is announced once more; in the opposite order it could be lost.
void AnnounceTrayMenuChange(sd_bus* bus) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(TrayMenuChangedFd(), &count, sizeof(count));
    uint32_t layoutRevision = 0;
    Entries(&layoutRevision);
    // The trailing 0 is the parent whose layout changed: the root, hence the whole menu.
    sd_bus_emit_signal(bus, trayMenuPath, "com.canonical.dbusmenu", "LayoutUpdated", "ui",
                       layoutRevision, 0);
}
