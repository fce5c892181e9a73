// Placeholder until this part is built.
#include "audio/audio_notification_listener.h"
AudioNotificationListener::AudioNotificationListener(std::shared_ptr<AudioData> d) : audioData(std::move(d)) {}
HRESULT AudioNotificationListener::QueryInterface(REFIID, void**) { return E_NOINTERFACE; }
ULONG AudioNotificationListener::AddRef() { return 1; }
ULONG AudioNotificationListener::Release() { return 1; }
HRESULT AudioNotificationListener::OnDeviceStateChanged(LPCWSTR, DWORD) { return S_OK; }
HRESULT AudioNotificationListener::OnDeviceAdded(LPCWSTR) { return S_OK; }
HRESULT AudioNotificationListener::OnDeviceRemoved(LPCWSTR) { return S_OK; }
HRESULT AudioNotificationListener::OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR) { return S_OK; }
HRESULT AudioNotificationListener::OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) { return S_OK; }
