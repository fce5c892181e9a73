// The serialisation of the endpoint lists: a recursive lock, so that the
// user-interface thread can hold it across a table's row loop and still call
// SetDefaultDevice (which rebuilds both lists) from inside that loop.
#pragma once

#include <mutex>

using DeviceLock = std::recursive_mutex;
using DeviceLockGuard = std::lock_guard<std::recursive_mutex>;
