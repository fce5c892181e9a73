// One audio endpoint as the model lists it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio_endpoints.h"

class AudioDevice {
  public:
    // The endpoint's per-frame readings and writes; none for a record that
    // stands for no endpoint.
    std::unique_ptr<EndpointHandle> endpoint;
    std::string id;    // UTF-8, exactly as the system gives it
    std::string name;  // UTF-8
    uint32_t state = 0;
    FormFactor formFactor = FormFactor::unknown;
    bool bluetooth = false;
    bool isDefaultConsole = false;
    bool isDefaultMultimedia = false;
    bool isDefaultCommunications = false;

    AudioDevice() = default;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;
    AudioDevice(AudioDevice&&) noexcept = default;
    AudioDevice& operator=(AudioDevice&&) noexcept = default;
};

// True when id is this record's endpoint id, compared whole and
// case-sensitively. A record whose id could not be read (empty) matches
// nothing.
bool MatchesId(const AudioDevice& device, const std::string& id);
