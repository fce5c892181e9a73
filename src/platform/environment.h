// The process's own environment, for settings that libraries read from it
// when they start.
#pragma once

// Sets name to value, unless the environment already has name: a setting of
// the user's own wins.
void SetEnvironmentDefault(const char* name, const char* value);
