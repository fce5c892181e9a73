// The one COM type the shell's tray record still names: GUID (its guidItem).
// Nothing on Linux creates or calls COM objects.
#pragma once

#include "platform/linux/win_types.h"

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
