/*
 * Defines the two shared pointers, both null until something assigns them.
 */
#include "app/app_globals.h"

DrawData* currentDrawData = nullptr;
ApplicationData* currentAppData = nullptr;
