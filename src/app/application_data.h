// The application's state: its settings flags and its share of the model.
#pragma once

#include <memory>

#include "audio/audio_data.h"

class ApplicationData {
  public:
    bool autostart = false;
    bool docked = false;
    bool showDisabledDevices = false;
    std::shared_ptr<AudioData> audioData = std::make_shared<AudioData>();
};
