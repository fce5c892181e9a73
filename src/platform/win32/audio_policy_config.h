// The system's per-application default endpoints: the activation factory of
// the Windows Runtime class "Windows.Media.Internal.AudioPolicyConfig", which
// Windows does not document. What we rely on: the class name, its two
// interface ids (the one of builds before 21390 and the one of later
// builds, with the same method table), and that the persisted-default calls
// follow IInspectable's six entries and nineteen we never call. A device is
// named there by its MMDevAPI device interface path
// ("\\?\SWD#MMDEVAPI#<endpoint id>#<audio interface class>").
//
// combase's activation and string calls are looked up when first used, so
// that a system without them starts all the same. Any thread in a COM
// apartment.
// Cannot: anything on Wine, which has no such class (activation fails).
#pragma once

#include <functional>
#include <string>

#include "platform/win32/win32_system.h"

#include <hstring.h>

extern const IID IID_AudioPolicyConfigFactoryBefore21390;  // {2A59116D-6C4F-45E0-A74F-707E3FEF9258}
extern const IID IID_AudioPolicyConfigFactory;             // {AB3D4648-E242-459F-B02F-541C70306324}

struct IAudioPolicyConfigFactory : IUnknown {
    // IInspectable's, never called.
    virtual HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTrustLevel(int*) = 0;
    // Volume groups, ringer and chat applications: only their count matters.
    virtual HRESULT STDMETHODCALLTYPE Unused1() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused2() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused16() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused17() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused18() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused19() = 0;
    // An empty (null) device clears the process's default for that role.
    virtual HRESULT STDMETHODCALLTYPE SetPersistedDefaultAudioEndpoint(UINT processId,
                                                                       EDataFlow flow, ERole role,
                                                                       HSTRING device) = 0;
    // Null when the process has none of its own.
    virtual HRESULT STDMETHODCALLTYPE GetPersistedDefaultAudioEndpoint(UINT processId,
                                                                       EDataFlow flow, ERole role,
                                                                       HSTRING* device) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearAllPersistedApplicationDefaultEndpoints() = 0;
};

// How the stream service reaches the factory: asked for an interface id, it
// answers the factory with one reference for the caller, or a failure.
using PolicyConfigActivation = std::function<HRESULT(REFIID iid, void** factory)>;

// The system's own: RoGetActivationFactory on the class name.
HRESULT ActivateAudioPolicyConfig(REFIID iid, void** factory);

// The interface ids to ask for, the running build's first (RtlGetVersion).
struct PolicyConfigIids {
    const IID* first;
    const IID* second;
};
PolicyConfigIids PolicyConfigIidsForThisBuild();

// HSTRINGs through combase; each fails (E_NOTIMPL) where combase is missing.
HRESULT NewRuntimeString(const std::wstring& text, HSTRING* string);
void DeleteRuntimeString(HSTRING string);
std::wstring RuntimeStringText(HSTRING string);

// An endpoint id and its device interface path, both ways; the id is empty
// when the path names no MMDevAPI device.
std::wstring DeviceInterfacePath(const std::wstring& endpointId, EDataFlow flow);
std::wstring EndpointIdOfPath(const std::wstring& path);
