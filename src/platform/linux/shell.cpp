// Placeholder until this part is built.
#include "platform/system.h"
