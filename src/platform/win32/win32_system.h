// The Windows SDK, as the program uses it, through MinGW-w64's headers.
//
// Provides, straight from the SDK: COM and Core Audio (objbase.h,
// mmdeviceapi.h, endpointvolume.h, the friendly-name property key), the shell
// (Shell_NotifyIconW, hooks, window calls, resources, LoadIconMetric from
// Common Controls 6).
// Declared here because MinGW-w64 10 lacks them: IAudioMeterInformation's
// methods and its IID; the policy-configuration interface (shared with the
// audio service, platform/win32/policy_config.h).
// The ids are defined once, in guids.cpp, which includes <initguid.h> first.
// Cannot: anything the running system does not implement. The
// policy-configuration class is Windows' own and undocumented (Wine has none,
// so CoCreateInstance fails with REGDB_E_CLASSNOTREG there).
#pragma once

#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max stay usable
#endif

#include <windows.h>

#include <objbase.h>

#include <mmdeviceapi.h>
#include <endpointvolume.h>
#include <functiondiscoverykeys_devpkey.h>

#include <shellapi.h>
#include <commctrl.h>

// MinGW-w64 10 forward-declares this interface but gives neither its methods
// nor its id. Method order as Windows has it; only GetPeakValue is called.
#ifndef __IAudioMeterInformation_INTERFACE_DEFINED__
#define __IAudioMeterInformation_INTERFACE_DEFINED__
DEFINE_GUID(IID_IAudioMeterInformation, 0xc02216f6, 0x8c67, 0x4b5b, 0x9d, 0x00, 0xd0, 0x08, 0xe7,
            0x3e, 0x00, 0x64);
struct IAudioMeterInformation : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetPeakValue(float* peak) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMeteringChannelCount(UINT* channelCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChannelsPeakValues(UINT32 channelCount,
                                                            float* peakValues) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD* hardwareSupportMask) = 0;
};
__CRT_UUID_DECL(IAudioMeterInformation, 0xc02216f6, 0x8c67, 0x4b5b, 0x9d, 0x00, 0xd0, 0x08, 0xe7,
                0x3e, 0x00, 0x64)
#endif

#include "platform/win32/policy_config.h"

// The tray record must have the size the 64-bit shell expects (with
// hBalloonIcon, so _WIN32_WINNT must be Vista or later).
static_assert(sizeof(NOTIFYICONDATAW) == 976, "NOTIFYICONDATAW has the wrong size");
