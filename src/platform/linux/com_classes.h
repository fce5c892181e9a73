// The classes this platform's COM run time can create by itself: the endpoint
// enumerator and the policy-configuration object, both over the sound server.
#pragma once

#include "platform/linux/com.h"

// Creates the built-in object for clsid, or returns REGDB_E_CLASSNOTREG.
HRESULT CreateSystemObject(REFCLSID clsid, REFIID riid, void** object);
