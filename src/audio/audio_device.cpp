#include "audio/audio_device.h"

#include <utility>

AudioDevice::AudioDevice(AudioDevice&& other) noexcept
    : device(std::exchange(other.device, nullptr)),
      endpointVolume(std::exchange(other.endpointVolume, nullptr)),
      meter(std::exchange(other.meter, nullptr)),
      id(std::move(other.id)),
      name(std::move(other.name)),
      state(other.state),
      isDefaultConsole(other.isDefaultConsole),
      isDefaultMultimedia(other.isDefaultMultimedia),
      isDefaultCommunications(other.isDefaultCommunications) {}

AudioDevice& AudioDevice::operator=(AudioDevice&& other) noexcept {
    if (this == &other) return *this;
    ReleaseInterfaces();
    device = std::exchange(other.device, nullptr);
    endpointVolume = std::exchange(other.endpointVolume, nullptr);
    meter = std::exchange(other.meter, nullptr);
    id = std::move(other.id);
    name = std::move(other.name);
    state = other.state;
    isDefaultConsole = other.isDefaultConsole;
    isDefaultMultimedia = other.isDefaultMultimedia;
    isDefaultCommunications = other.isDefaultCommunications;
    return *this;
}

AudioDevice::~AudioDevice() {
    ReleaseInterfaces();
}

// The interfaces activated on the endpoint go before the endpoint itself.
void AudioDevice::ReleaseInterfaces() {
    if (endpointVolume != nullptr) {
        endpointVolume->Release();
        endpointVolume = nullptr;
    }
    if (meter != nullptr) {
        meter->Release();
        meter = nullptr;
    }
    if (device != nullptr) {
        device->Release();
        device = nullptr;
    }
}

bool MatchesId(const AudioDevice& device, LPCWSTR id) {
    return id != nullptr && !device.id.empty() && device.id == id;
}
