// ReturnFreeMemory: glibc's malloc_trim, which also releases the free pages
// inside the heap, not only its top.
#include "platform/free_memory.h"

#include <malloc.h>

void ReturnFreeMemory() {
    malloc_trim(0);
}
