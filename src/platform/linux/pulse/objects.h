// The COM objects of the sound server layer: the two that CoCreateInstance
// makes (the endpoint enumerator, the policy-configuration object) and those
// they hand out. Each holds a share of the connection and, where it stands
// for an endpoint, that endpoint's record.
#pragma once

#include <memory>

#include "platform/linux/pulse/pulse_server.h"

HRESULT CreateDeviceEnumerator(REFIID riid, void** object);
HRESULT CreatePolicyConfig(REFIID riid, void** object);

IMMDevice* NewDevice(std::shared_ptr<PulseServer> server, std::shared_ptr<Endpoint> endpoint);
IAudioEndpointVolume* NewEndpointVolume(std::shared_ptr<PulseServer> server,
                                        std::shared_ptr<Endpoint> endpoint);
IAudioMeterInformation* NewAudioMeter(std::shared_ptr<PulseServer> server,
                                      std::shared_ptr<Endpoint> endpoint);

// Hands a new object out through QueryInterface, dropping the creator's reference.
template <class Object>
HRESULT HandOut(Object* created, REFIID riid, void** object) {
    const HRESULT result = created->QueryInterface(riid, object);
    created->Release();
    return result;
}
