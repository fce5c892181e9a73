// AutostartEntryLocation on Linux: the desktop entry that registry.cpp keeps
// for the value, in the XDG autostart folder.
#include "platform/autostart_entry.h"

#include "platform/linux/files.h"
#include "platform/linux/process.h"

std::string AutostartEntryLocation(const wchar_t* valueName) {
    return XdgConfigHome() + "/autostart/" + Utf8FromWide(valueName) + ".desktop";
}
