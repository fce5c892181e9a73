// The command line: what a start asks of the program.
#pragma once

#include <string>
#include <vector>

struct ProgramOptions {
    // Started in the tray (at logon): the window stays hidden until it is
    // first shown, and nothing is drawn before then.
    bool hidden = false;
    bool help = false;
    // Arguments the program does not know; reported, and otherwise ignored.
    std::vector<std::string> unknown;
};

ProgramOptions ParseProgramOptions(int argc, const char* const* argv);

// What --help prints.
extern const char* const programUsage;
