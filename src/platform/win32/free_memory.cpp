// ReturnFreeMemory: nothing to do; the process heap decommits freed blocks
// of this size on its own.
#include "platform/free_memory.h"

void ReturnFreeMemory() {}
