// The classes this platform's COM run time creates by itself.
//
// Provides: CreateSystemObject for CLSID_MMDeviceEnumerator (the endpoint
// enumerator, which connects to the user's sound server) and CLSID_PolicyConfig
// (the default-endpoint switch), both over the PulseAudio protocol, which
// PipeWire's pulse server speaks as well.
// Cannot: any other class (REGDB_E_CLASSNOTREG).
#include "platform/linux/com_classes.h"
#include "platform/linux/pulse/objects.h"
#include "platform/policy_config.h"

HRESULT CreateSystemObject(REFCLSID clsid, REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (clsid == CLSID_MMDeviceEnumerator) return CreateDeviceEnumerator(riid, object);
    if (clsid == CLSID_PolicyConfig) return CreatePolicyConfig(riid, object);
    return REGDB_E_CLASSNOTREG;
}
