// SetEnvironmentDefault: setenv without overwriting.
#include "platform/environment.h"

#include <cstdlib>

void SetEnvironmentDefault(const char* name, const char* value) {
    setenv(name, value, 0);
}
