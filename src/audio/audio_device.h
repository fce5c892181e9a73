// One audio endpoint as the model lists it.
#pragma once

#include <string>

#include "platform/system.h"

class AudioDevice {
  public:
    IMMDevice* device = nullptr;
    IAudioEndpointVolume* endpointVolume = nullptr;
    IAudioMeterInformation* meter = nullptr;
    std::wstring id;
    std::string name;  // UTF-8
    DWORD state = 0;
    bool isDefaultConsole = false;
    bool isDefaultMultimedia = false;
    bool isDefaultCommunications = false;

    AudioDevice() = default;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;
    AudioDevice(AudioDevice&& other) noexcept;
    AudioDevice& operator=(AudioDevice&& other) noexcept;
    ~AudioDevice();

  private:
    void ReleaseInterfaces();
};

// True when id is this record's endpoint id, compared whole and
// case-sensitively. A null id, or a record whose id could not be read (empty),
// matches nothing.
bool MatchesId(const AudioDevice& device, LPCWSTR id);
