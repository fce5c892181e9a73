// What the Windows audio service's files share, and the seam by which the
// Windows tests put a Core Audio double under the service.
#pragma once

#include <memory>
#include <string>

#include "platform/audio_endpoints.h"
#include "platform/win32/win32_system.h"

// UTF-16 to UTF-8 and back; an id that does not convert comes out empty.
std::string Utf8FromWide(LPCWSTR text);
std::wstring WideFromUtf8(const std::string& text);

// The kind an EndpointFormFactor value stands for; unknown for
// UnknownFormFactor and for any value beyond the enum.
FormFactor FormFactorOf(uint32_t endpointFormFactor);

// The service over an enumerator that the caller made; it takes the caller's
// reference. StartAudioEndpoints makes the system's.
std::unique_ptr<AudioEndpoints> AudioEndpointsOver(IMMDeviceEnumerator* enumerator);

// The IMMNotificationClient that hands the system's notifications to the
// listener, with one reference for the caller. OnDeviceAdded looks the
// endpoint up with the enumerator (which it holds a reference to) and returns
// the lookup's code to the system.
IMMNotificationClient* NewNotificationClient(std::shared_ptr<AudioEndpointListener> listener,
                                             IMMDeviceEnumerator* enumerator);
