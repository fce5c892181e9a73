// The current user's autostart entry, written or deleted to match the flag,
// and read back so that the checkbox shows what is there.
// A missing entry when turning off is simply off: nothing failed.
#include "desktop/autostart.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/autostart_entry.h"
#include "util/check_result.h"
#include "util/executable_path.h"

void SetAutostart(bool enabled) {
    AutostartEntry entry;  // closed when it goes out of scope
    if (const uint32_t opened = entry.Open(); opened != 0) {
        PrintFailureLine("Failed to find/create autostart run key: ", opened);
        return;
    }

    if (enabled) {
        std::string path;
        if (GetExecutablePath(path) < 0) return;
        if (const uint32_t written = entry.Write({path, {hiddenStartArgument}}); written != 0) {
            PrintFailureLine("Failed to write autostart key: ", written);
        }
    } else {
        if (const uint32_t deleted = entry.Remove(); deleted != 0) {
            PrintFailureLine("Failed to delete autostart key: ", deleted);
        }
    }
}

bool AutostartRegistered() {
    std::string path;
    if (GetExecutablePath(path) < 0) return false;
    const std::optional<AutostartCommand> command = ReadAutostartEntry();
    return command.has_value() && command->program == path;
}

bool ChangeAutostart(bool wanted) {
    SetAutostart(wanted);
    const bool registered = AutostartRegistered();
    if (registered != wanted) {
        const std::string where = AutostartEntryLocation();
        if (wanted) {
            std::printf("Autostart stays off: %s could not be written.\n", where.c_str());
        } else {
            std::printf("Autostart stays on: %s could not be removed.\n", where.c_str());
        }
        std::fflush(stdout);
    }
    return registered;
}

bool StartAutostart(bool stored) {
    // The desktop's own switch may have changed the entry since the last run;
    // what it says is what the session will do, so it wins over the flag.
    if (AutostartEntrySwitchedOff()) return false;
    if (AutostartRegistered()) {
        // An earlier version's entry opened the window at logon; this one
        // waits in the tray. Should the rewrite fail, the old entry still
        // starts this executable.
        const std::vector<std::string> arguments = ReadAutostartEntry()->arguments;
        if (std::find(arguments.begin(), arguments.end(), hiddenStartArgument) == arguments.end()) {
            SetAutostart(true);
        }
        return true;
    }
    return ChangeAutostart(stored);
}
