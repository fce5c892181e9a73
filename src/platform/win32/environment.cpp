// SetEnvironmentDefault: the C runtime's copy of the environment, which is
// what getenv reads (SetEnvironmentVariableW would not reach it).
#include "platform/environment.h"

#include <cstdlib>

void SetEnvironmentDefault(const char* name, const char* value) {
    if (std::getenv(name) == nullptr) _putenv_s(name, value);
}
