/*
 * Supplies drive paths; "C:\prog.exe" keeps the root's backslash, which other directories lose.
 */
#include "path_removal_cases.h"

std::vector<RemoveCase> PathRemovalCases() {
    return {{"C:\\Tools\\prog.exe", 0, "C:\\Tools"},
            {"C:\\My Tools\\prog.exe", 0, "C:\\My Tools"},
            {"C:\\Ünïcødé ♫ 音\\prog.exe", 0, "C:\\Ünïcødé ♫ 音"},
            {"C:\\prog.exe", 0, "C:\\"},
            {"C:\\", 1, "C:\\"}};
}
