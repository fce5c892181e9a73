// The system's policy-configuration object, which Windows does not document.
// What we rely on: its class and interface ids, and that SetDefaultEndpoint is
// the thirteenth entry of its method table (IUnknown's three, nine we never
// call, then this one). Used by the audio service (audio_endpoints.cpp).
//
// Included through win32_system.h, after the Core Audio declarations.
#pragma once

extern const CLSID CLSID_PolicyConfig;  // {294935CE-F637-4E7C-A41B-AB255460B862}
extern const IID IID_IPolicyConfig;     // {568B9108-44BF-40B4-9006-86AFE5B5A620}

struct IPolicyConfig : IUnknown {
    // Unused slots: their real signatures do not matter to us, only their count.
    virtual HRESULT STDMETHODCALLTYPE Unused1() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused2() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused9() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultEndpoint(LPCWSTR deviceId, ERole role) = 0;
};
