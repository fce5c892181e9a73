/*
 * Turns the argument list into flags plus the strings it did not recognise. Nothing is printed or
 * ended here; the caller acts on the result.
 */
#include "app/program_options.h"

#include <string_view>

#include "desktop/autostart.h"

const char* const programUsage =
    "Usage: oviquel [--hidden]\n"
    "Keeps the playback and recording devices one click away, in the tray.\n"
    "\n"
    "  --hidden   start in the tray with the window hidden (as at logon);\n"
    "             the tray icon, a hotkey or another start shows it\n"
    "  --help     print this and end\n";

ProgramOptions ParseProgramOptions(int argc, const char* const* argv) {
    ProgramOptions options;
    // Element 0 is the program's own name, so a start with no arguments keeps the defaults.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == hiddenStartArgument) {
            options.hidden = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else {
            options.unknown.emplace_back(argument);
        }
    }
    return options;
}
