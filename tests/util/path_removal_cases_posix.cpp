#include "path_removal_cases.h"

std::vector<RemoveCase> PathRemovalCases() {
    return {{L"/opt/tools/prog", S_OK, L"/opt/tools"},
            {L"/opt/My Tools/prog", S_OK, L"/opt/My Tools"},
            {L"/prog", S_OK, L"/"},
            {L"/", S_FALSE, L"/"}};
}
