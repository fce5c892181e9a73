// Our own declarations of the Windows operations the program calls, for
// non-Windows builds. Each header covers one service; see the top of each.
#pragma once

#include "platform/linux/win_types.h"
#include "platform/linux/process.h"
#include "platform/linux/com.h"
#include "platform/linux/mmdevice.h"
#include "platform/policy_config.h"
