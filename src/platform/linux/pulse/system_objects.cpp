// Placeholder until this part is built.
#include "platform/linux/com_classes.h"
HRESULT CreateSystemObject(REFCLSID, REFIID, void** object) { *object = nullptr; return REGDB_E_CLASSNOTREG; }
