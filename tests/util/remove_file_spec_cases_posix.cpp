/*
 * Supplies wide-character paths with HRESULTs: S_FALSE marks a root left unchanged.
 */
#include "remove_file_spec_cases.h"

std::vector<RemoveCase> RemoveFileSpecCases() {
    return {{L"/opt/tools/prog", S_OK, L"/opt/tools"},
            {L"/opt/My Tools/prog", S_OK, L"/opt/My Tools"},
            {L"/prog", S_OK, L"/"},
            {L"/", S_FALSE, L"/"}};
}
