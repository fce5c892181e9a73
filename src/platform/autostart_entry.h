// The current user's start at logon for this program: one entry, named
// "VireloTool", that starts one program, given by its full path (UTF-8), with
// the arguments given (UTF-8, each passed to it as it stands).
//
// Windows: the value "VireloTool" (REG_SZ, the path in double quotes, so that
// a path with blanks is not read as a shorter program with arguments, then
// each argument after a blank, quoted as the C runtime reads a command line
// where it holds a blank, a tab or a quote) under HKEY_CURRENT_USER
// "SOFTWARE\Microsoft\Windows\CurrentVersion\Run".
// Linux: the XDG autostart desktop entry "VireloTool.desktop" in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart when the variable is unset or
// relative), shown as "Oviquel", whose Exec= runs exactly the path with those
// arguments.
// Read back, an entry starts the program its command names first, with the
// arguments that follow (a bare command, as another tool may write it, is
// the program alone on Windows, where a bare path may hold blanks).
// The desktop may have its own switch for the entry: on Linux the session's
// settings mark the user's copy Hidden=true (Xfce) or
// X-GNOME-Autostart-enabled=false (GNOME); such an entry starts nothing.
// Windows' own switch (Task Manager's Startup tab) is kept apart from the Run
// value and is not read: there an entry is never switched off.
//
// Failures come back as a code for the caller's failure line: the registry
// status on Windows; on Linux the same numbers for the same failures, as the
// program has always printed them (2 no entry, 3 no folder for entries,
// 5 not allowed, 7b a path or argument that no entry can hold).
// User-interface thread only; nothing else touches the entry. Other entries
// (values, desktop files) are never touched.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What an entry starts: a program and the arguments after it.
struct AutostartCommand {
    std::string program;
    std::vector<std::string> arguments;
    bool operator==(const AutostartCommand&) const = default;
};

// The place the entries are kept, open from Open() until destruction.
class AutostartEntry {
  public:
    AutostartEntry();
    ~AutostartEntry();  // closes what Open() opened
    AutostartEntry(const AutostartEntry&) = delete;
    AutostartEntry& operator=(const AutostartEntry&) = delete;

    // Opens the place, creating it when missing (the Run key; the autostart
    // folder, for this user only). 0 or the failure's code.
    uint32_t Open();
    // After a successful Open(): makes the entry start command, replacing
    // the one there (one switched off included: it is then on). 0 or the
    // failure's code; on failure nothing is changed.
    uint32_t Write(const AutostartCommand& command);
    // After a successful Open(): removes the entry. None there is already
    // removed: 0.
    uint32_t Remove();

  private:
    struct Place;
    std::unique_ptr<Place> place;
};

// What the entry starts, as a session would start it; none without an
// entry, for one switched off, or (Linux) one with no Exec=. Creates nothing.
std::optional<AutostartCommand> ReadAutostartEntry();

// Whether there is an entry that the desktop's own switch has turned off.
// Creates nothing.
bool AutostartEntrySwitchedOff();

// Where the entry is, in words for a failure line: the value's full name on
// Windows, the desktop entry's path on Linux.
std::string AutostartEntryLocation();
