/*
 * Asks things of a tray item over D-Bus and turns the answers into plain C++ values. One
 * connection, opened by the constructor, carries each request, and a request blocks until it is
 * answered or fails; failure comes back as false or an empty optional. Structured replies are
 * walked in the order of their signature, entering and leaving containers, because sd-bus reads a
 * message only forwards. Text and bytes read from a reply point into it, so they are copied before
 * its Reply goes out of scope. The path from GetObjectPath is what GetMenu and ClickMenuItem take
 * as menuPath.
 */
#include "tray_item_client.h"

#include <systemd/sd-bus.h>

namespace {

constexpr const char* itemPath = "/StatusNotifierItem";
constexpr const char* itemInterface = "org.kde.StatusNotifierItem";

// A reply that frees itself.
struct Reply {
    sd_bus_message* message = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // Runs on every way out of a function, early returns included. Both calls accept the initial
    // empty state, so a request that failed before any reply came needs no special case.
    ~Reply() {
        sd_bus_message_unref(message);
        sd_bus_error_free(&error);
    }
};

// Appends the array's pictures and leaves the read position just behind the array, which lets
// GetToolTip go on to the title. After a failure, pixmaps may hold the entries read so far; both
// callers then drop them.
bool ReadPixmaps(sd_bus_message* message, std::vector<TrayPixmap>& pixmaps) {
    if (sd_bus_message_enter_container(message, 'a', "(iiay)") < 0) return false;
    for (;;) {
        // Gives a positive number for an entry, 0 at the end of the array and a negative number on
        // error: two pictures give 1, 1, 0.
        const int entered = sd_bus_message_enter_container(message, 'r', "iiay");
        if (entered < 0) return false;
        if (entered == 0) break;
        TrayPixmap pixmap;
        const void* bytes = nullptr;
        size_t size = 0;
        if (sd_bus_message_read(message, "ii", &pixmap.width, &pixmap.height) < 0 ||
            sd_bus_message_read_array(message, 'y', &bytes, &size) < 0 ||
            sd_bus_message_exit_container(message) < 0) {
            return false;
        }
        // The bytes still belong to the message, so they are copied; an empty array has size 0 and
        // leaves an empty vector.
        const auto* first = static_cast<const uint8_t*>(bytes);
        pixmap.bytes.assign(first, first + size);
        pixmaps.push_back(std::move(pixmap));
    }
    return sd_bus_message_exit_container(message) >= 0;
}

}  // namespace

TrayItemClient::TrayItemClient() {
    // The address comes from DBUS_SESSION_BUS_ADDRESS where that is set, so a test with its own
    // bus must set the variable before it constructs a client.
    sd_bus_open_user(&bus);
}

TrayItemClient::~TrayItemClient() {
    // Sends what is still queued before closing.
    sd_bus_flush_close_unref(bus);
}

bool TrayItemClient::Call(const std::string& service, const char* method, int x, int y) {
    Reply reply;
    // An error reply from the item makes the result negative too, so true means the item handled
    // the call, not just that it was sent.
    return sd_bus_call_method(bus, service.c_str(), itemPath, itemInterface, method, &reply.error,
                              &reply.message, "ii", x, y) >= 0;
}

std::optional<std::string> TrayItemClient::GetString(const std::string& service,
                                                     const char* property) {
    Reply reply;
    char* text = nullptr;
    if (sd_bus_get_property_string(bus, service.c_str(), itemPath, itemInterface, property,
                                   &reply.error, &text) < 0) {
        return std::nullopt;
    }
    // sd-bus allocates this string for the caller, unlike those read from a message, so it is
    // copied and then freed here. On failure nothing was allocated, and the early return has
    // nothing to free.
    std::string value = text;
    free(text);
    return value;
}

std::optional<bool> TrayItemClient::GetBool(const std::string& service, const char* property) {
    Reply reply;
    // sd-bus stores a D-Bus boolean as an int; a bool here would be too small for what it writes.
    int value = 0;
    if (sd_bus_get_property_trivial(bus, service.c_str(), itemPath, itemInterface, property,
                                    &reply.error, 'b', &value) < 0) {
        return std::nullopt;
    }
    return value != 0;
}

std::optional<int32_t> TrayItemClient::GetInt(const std::string& service, const char* property) {
    Reply reply;
    int32_t value = 0;
    if (sd_bus_get_property_trivial(bus, service.c_str(), itemPath, itemInterface, property,
                                    &reply.error, 'i', &value) < 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::vector<TrayPixmap>> TrayItemClient::GetPixmaps(const std::string& service,
                                                                  const char* property) {
    Reply reply;
    std::vector<TrayPixmap> pixmaps;
    // sd-bus checks the property's type against this signature and has already entered the variant
    // around the value, so reading starts at the array itself.
    if (sd_bus_get_property(bus, service.c_str(), itemPath, itemInterface, property, &reply.error,
                            &reply.message, "a(iiay)") < 0 ||
        !ReadPixmaps(reply.message, pixmaps)) {
        return std::nullopt;
    }
    return pixmaps;
}

std::optional<TrayToolTip> TrayItemClient::GetToolTip(const std::string& service) {
    Reply reply;
    TrayToolTip toolTip;
    const char* iconName = nullptr;
    const char* title = nullptr;
    const char* description = nullptr;
    // The order of these conditions is the order of the fields: icon name, pictures, title,
    // description. Each step moves the read position, so none can be swapped or left out.
    if (sd_bus_get_property(bus, service.c_str(), itemPath, itemInterface, "ToolTip", &reply.error,
                            &reply.message, "(sa(iiay)ss)") < 0 ||
        sd_bus_message_enter_container(reply.message, 'r', "sa(iiay)ss") < 0 ||
        sd_bus_message_read(reply.message, "s", &iconName) < 0 ||
        !ReadPixmaps(reply.message, toolTip.pixmaps) ||
        sd_bus_message_read(reply.message, "ss", &title, &description) < 0) {
        return std::nullopt;
    }
    // The three pointers lead into the reply, which is freed on return; the assignments copy the
    // text.
    toolTip.iconName = iconName;
    toolTip.title = title;
    toolTip.description = description;
    return toolTip;
}

bool TrayItemClient::Scroll(const std::string& service, int delta, const char* orientation) {
    Reply reply;
    return sd_bus_call_method(bus, service.c_str(), itemPath, itemInterface, "Scroll", &reply.error,
                              &reply.message, "is", delta, orientation) >= 0;
}

std::optional<std::string> TrayItemClient::GetObjectPath(const std::string& service,
                                                         const char* property) {
    Reply reply;
    const char* path = nullptr;
    if (sd_bus_get_property(bus, service.c_str(), itemPath, itemInterface, property, &reply.error,
                            &reply.message, "o") < 0 ||
        sd_bus_message_read(reply.message, "o", &path) < 0) {
        return std::nullopt;
    }
    return std::string(path);
}

namespace {

// The a{sv} of an entry: the properties the tests look at.
bool ReadMenuProperties(sd_bus_message* message, TrayMenuItemView& item) {
    // A property the entry does not send keeps the default of TrayMenuItemView, such as -1 for
    // toggleState. The read position ends up behind the dictionary, where the entry's children
    // begin.
    if (sd_bus_message_enter_container(message, 'a', "{sv}") < 0) return false;
    for (;;) {
        const int entered = sd_bus_message_enter_container(message, 'e', "sv");
        if (entered < 0) return false;
        if (entered == 0) break;
        const char* name = nullptr;
        if (sd_bus_message_read(message, "s", &name) < 0) return false;
        const std::string key = name;
        const char* text = nullptr;
        int result = 0;
        if (key == "label" || key == "toggle-type") {
            // Reads the variant only if it holds a string; another type gives a negative result
            // and fails the whole entry.
            result = sd_bus_message_read(message, "v", "s", &text);
            if (result >= 0) (key == "label" ? item.label : item.toggleType) = text;
        } else if (key == "toggle-state") {
            result = sd_bus_message_read(message, "v", "i", &item.toggleState);
        } else {
            // An unread value would make leaving the dictionary entry fail, so properties of no
            // interest still have to be stepped over.
            result = sd_bus_message_skip(message, "v");
        }
        if (result < 0 || sd_bus_message_exit_container(message) < 0) return false;
    }
    return sd_bus_message_exit_container(message) >= 0;
}

}  // namespace

std::optional<std::vector<TrayMenuItemView>> TrayItemClient::GetMenu(const std::string& service,
                                                                     const std::string& menuPath) {
    Reply reply;
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(bus, &call, service.c_str(), menuPath.c_str(),
                                       "com.canonical.dbusmenu", "GetLayout") < 0) {
        return std::nullopt;
    }
    // The arguments are parent 0, the root; depth -1, all levels; and an array of 0 property
    // names, which asks for all properties. The 0 given to sd_bus_call selects the default time
    // limit.
    const bool sent = sd_bus_message_append(call, "ii", 0, -1) >= 0 &&
                      sd_bus_message_append(call, "as", 0) >= 0 &&
                      sd_bus_call(bus, call, 0, &reply.error, &reply.message) >= 0;
    // The request is released here for both outcomes; the reply is a message of its own and stays
    // valid.
    sd_bus_message_unref(call);
    if (!sent) return std::nullopt;
    sd_bus_message* m = reply.message;
    uint32_t revision = 0;
    TrayMenuItemView root;
    // The reply is a revision followed by the root as (id, properties, children). The revision and
    // the root's own values are read only to get to the children.
    if (sd_bus_message_read(m, "u", &revision) < 0 ||
        sd_bus_message_enter_container(m, 'r', "ia{sv}av") < 0 ||
        sd_bus_message_read(m, "i", &root.id) < 0 || !ReadMenuProperties(m, root) ||
        sd_bus_message_enter_container(m, 'a', "v") < 0) {
        return std::nullopt;
    }
    std::vector<TrayMenuItemView> items;
    for (;;) {
        // Each child is a struct wrapped in a variant, so it takes two enters here and two exits
        // below.
        const int entered = sd_bus_message_enter_container(m, 'v', "(ia{sv}av)");
        if (entered < 0) return std::nullopt;
        if (entered == 0) break;
        TrayMenuItemView item;
        if (sd_bus_message_enter_container(m, 'r', "ia{sv}av") < 0 ||
            sd_bus_message_read(m, "i", &item.id) < 0 || !ReadMenuProperties(m, item) ||
            sd_bus_message_skip(m, "av") < 0 || sd_bus_message_exit_container(m) < 0 ||
            sd_bus_message_exit_container(m) < 0) {
            return std::nullopt;
        }
        items.push_back(item);
    }
    return items;
}

bool TrayItemClient::ClickMenuItem(const std::string& service, const std::string& menuPath,
                                   int32_t id) {
    Reply reply;
    // The v in the signature takes two arguments, a type string and a value, so "s" and the text
    // after it are one parameter, and 0u is the final u.
    return sd_bus_call_method(bus, service.c_str(), menuPath.c_str(), "com.canonical.dbusmenu",
                              "Event", &reply.error, &reply.message, "isvu", id, "clicked", "s", "",
                              0u) >= 0;
}
