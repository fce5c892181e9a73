// The application's state: its settings flags, its share of the model, and
// what the window callbacks act on. One for the whole run, made by the
// program entry and handed to whatever needs it.
#pragma once

#include <memory>

#include "audio/audio_data.h"
#include "desktop/window_behaviour.h"

class ApplicationData {
  public:
    bool autostart = false;
    bool docked = false;
    bool showDisabledDevices = false;
    std::shared_ptr<AudioData> audioData = std::make_shared<AudioData>();
    WindowCallbacks windowCallbacks;
};
