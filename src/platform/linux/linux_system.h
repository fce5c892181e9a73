// Our own declarations of the Windows operations the program calls, for
// non-Windows builds. Each header covers one service; see the top of each.
#pragma once

#include "platform/linux/win_types.h"
#include "platform/linux/process.h"
#include "platform/linux/com.h"
#include "platform/linux/shell.h"
#include "platform/linux/registry.h"

// Between a directory and a file name in a path.
constexpr char pathSeparator = '/';
