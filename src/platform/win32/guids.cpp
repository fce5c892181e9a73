// Defines every class, interface and property id that the SDK headers and our
// own declarations name with DEFINE_GUID / DEFINE_PROPERTYKEY, once, here.
// <initguid.h> must come first so those macros define rather than declare.
#include <initguid.h>

#include "platform/win32/win32_system.h"
