/*
 * Supplies '/' paths, including spaces and non-ASCII names; the root alone returns 1 unchanged.
 */
#include "path_removal_cases.h"

std::vector<RemoveCase> PathRemovalCases() {
    return {{"/opt/tools/prog", 0, "/opt/tools"},
            {"/opt/My Tools/prog", 0, "/opt/My Tools"},
            {"/opt/Ünïcødé ♫/prog", 0, "/opt/Ünïcødé ♫"},
            {"/prog", 0, "/"},
            {"/", 1, "/"}};
}
