// Core Audio (MMDevice API) interfaces, declared with the documented Windows
// method order, so that a test double written against them builds on both
// platforms. Implemented over the sound server in platform/linux/pulse/.
#pragma once

#include "platform/linux/com.h"

// Abstract COM interfaces through which the program finds audio endpoints and controls them.
// IMMDeviceEnumerator is the way in: it hands out single devices or a collection, and takes a
// client that is then called back about changes. From an IMMDevice, Activate leads to the volume
// or meter interface and OpenPropertyStore to the device's properties. Every method returns an
// HRESULT and gives its results through pointers, so a caller checks the code before reading them.
// The order of the virtual methods sets their places in the vtable, so moving or inserting one
// changes the binary interface.
enum EDataFlow { eRender = 0, eCapture = 1, eAll = 2, EDataFlow_enum_count = 3 };
enum ERole { eConsole = 0, eMultimedia = 1, eCommunications = 2, ERole_enum_count = 3 };

// Each state is a bit of its own, so one DWORD can hold a single state or a filter of several:
// active or unplugged is 0x1 | 0x8 = 0x9.
constexpr DWORD DEVICE_STATE_ACTIVE = 0x1;
constexpr DWORD DEVICE_STATE_DISABLED = 0x2;
constexpr DWORD DEVICE_STATE_NOTPRESENT = 0x4;
constexpr DWORD DEVICE_STATE_UNPLUGGED = 0x8;
// The sum of the four bits above (1 + 2 + 4 + 8 = 15), so a filter with it leaves out none of
// them.
constexpr DWORD DEVICE_STATEMASK_ALL = 0xF;

// Declarations alone: each id needs exactly one definition in the program, or the link fails.
extern const CLSID CLSID_MMDeviceEnumerator;
extern const IID IID_IMMDeviceEnumerator;
extern const IID IID_IMMNotificationClient;
extern const IID IID_IMMDevice;
extern const IID IID_IMMDeviceCollection;
extern const IID IID_IPropertyStore;
extern const IID IID_IAudioEndpointVolume;
extern const IID IID_IAudioMeterInformation;

struct IPropertyStore : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAt(DWORD index, PROPERTYKEY* key) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Commit() = 0;

  protected:
    // Protected and not virtual, as in the interfaces below: deleting through an interface pointer
    // does not compile, so an object's life is ended by Release, and the destructor takes no place
    // in the vtable.
    ~IPropertyStore() = default;
};

struct IMMDevice : IUnknown {
    // The result comes back as void**, so the compiler cannot check it: the pointer passed has to
    // be of the interface that iid names.
    virtual HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD context,
                                               PROPVARIANT* activationParams,
                                               void** interfacePointer) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD access,
                                                        IPropertyStore** properties) = 0;
    // In the Windows contract the string is allocated for the caller, who frees it with
    // CoTaskMemFree.
    virtual HRESULT STDMETHODCALLTYPE GetId(LPWSTR* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetState(DWORD* state) = 0;

  protected:
    ~IMMDevice() = default;
};

struct IMMDeviceCollection : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetCount(UINT* count) = 0;
    // Indexes run from 0 to GetCount's result minus 1.
    virtual HRESULT STDMETHODCALLTYPE Item(UINT index, IMMDevice** device) = 0;

  protected:
    ~IMMDeviceCollection() = default;
};

// Calls go the other way here: the program implements this interface and the audio layer calls it.
// In the Windows contract the calls come on a thread that is not the program's own, so shared
// state needs a lock.
struct IMMNotificationClient : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR deviceId, DWORD newState) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR deviceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR deviceId) = 0;
    // The id can be null in the Windows contract, when no device is left for the role, so check it
    // before reading it.
    virtual HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role,
                                                             LPCWSTR defaultDeviceId) = 0;
    // The key is passed by value, unlike IPropertyStore's references; an override that takes a
    // reference would not match.
    virtual HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR deviceId,
                                                             const PROPERTYKEY key) = 0;

  protected:
    ~IMMNotificationClient() = default;
};

struct IMMDeviceEnumerator : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD stateMask,
                                                         IMMDeviceCollection** devices) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole role,
                                                              IMMDevice** endpoint) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR id, IMMDevice** device) = 0;
    // The client is known by its pointer: unregister with the same one, and keep the object alive
    // until then.
    virtual HRESULT STDMETHODCALLTYPE
    RegisterEndpointNotificationCallback(IMMNotificationClient* client) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    UnregisterEndpointNotificationCallback(IMMNotificationClient* client) = 0;

  protected:
    ~IMMDeviceEnumerator() = default;
};

// Declared but not defined, which is enough to pass pointers to it but not to implement or call
// it.
struct IAudioEndpointVolumeCallback;

struct IAudioEndpointVolume : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE
    RegisterControlChangeNotify(IAudioEndpointVolumeCallback* notify) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    UnregisterControlChangeNotify(IAudioEndpointVolumeCallback* notify) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChannelCount(UINT* channelCount) = 0;
    // Levels come in two scales: decibels here, and 0.0 to 1.0 in the Scalar methods. The two are
    // not interchangeable.
    virtual HRESULT STDMETHODCALLTYPE SetMasterVolumeLevel(float levelDB, LPCGUID eventContext) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMasterVolumeLevelScalar(float level,
                                                                 LPCGUID eventContext) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMasterVolumeLevel(float* levelDB) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMasterVolumeLevelScalar(float* level) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetChannelVolumeLevel(UINT channel, float levelDB,
                                                            LPCGUID eventContext) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetChannelVolumeLevelScalar(UINT channel, float level,
                                                                  LPCGUID eventContext) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChannelVolumeLevel(UINT channel, float* levelDB) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChannelVolumeLevelScalar(UINT channel, float* level) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMute(BOOL mute, LPCGUID eventContext) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMute(BOOL* mute) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVolumeStepInfo(UINT* step, UINT* stepCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE VolumeStepUp(LPCGUID eventContext) = 0;
    virtual HRESULT STDMETHODCALLTYPE VolumeStepDown(LPCGUID eventContext) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD* hardwareSupportMask) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVolumeRange(float* minDB, float* maxDB,
                                                     float* incrementDB) = 0;

  protected:
    ~IAudioEndpointVolume() = default;
};

struct IAudioMeterInformation : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetPeakValue(float* peak) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMeteringChannelCount(UINT* channelCount) = 0;
    // channelCount is the length of the caller's peakValues array. The meter in
    // pulse/audio_meter.cpp takes 1 and answers E_INVALIDARG to other counts.
    virtual HRESULT STDMETHODCALLTYPE GetChannelsPeakValues(UINT32 channelCount,
                                                            float* peakValues) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD* hardwareSupportMask) = 0;

  protected:
    ~IAudioMeterInformation() = default;
};
