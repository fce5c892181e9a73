#include "path_removal_cases.h"

std::vector<RemoveCase> PathRemovalCases() {
    return {{L"C:\\Tools\\prog.exe", S_OK, L"C:\\Tools"},
            {L"C:\\My Tools\\prog.exe", S_OK, L"C:\\My Tools"},
            {L"C:\\prog.exe", S_OK, L"C:\\"},
            {L"C:\\", S_FALSE, L"C:\\"}};
}
