// The model's sink for endpoint notices, called on the audio service's own
// threads. The handlers that edit the lists do so in place under the model's
// lock. None adds a record: where a rebuild is needed (an endpoint added, a
// default on an endpoint no record holds, a new name), they set the model's
// stale mark for the user-interface thread. A default switch's answer is
// kept for the user-interface thread too (AudioData::TakeConfirmedSwitches).
#pragma once

#include <memory>

#include "audio/audio_data.h"

class AudioNotificationListener : public AudioEndpointListener {
  public:
    // Holds a share of the model; the model's service holds the listener, so
    // both live until the process ends.
    std::shared_ptr<AudioData> audioData;

    explicit AudioNotificationListener(std::shared_ptr<AudioData> data);

    void OnEndpointAdded(const std::string& id) override;
    void OnEndpointRemoved(const std::string& id) override;
    void OnStateChanged(const std::string& id, uint32_t state) override;
    void OnDefaultChanged(Flow flow, Role role, const std::optional<std::string>& id) override;
    void OnNameChanged(const std::string& id) override;
    void OnVolumeChanged(const std::string& id) override;
    void OnDefaultSwitched(uint64_t ticket, AudioResult result) override;
    void OnDefaultSwitchUnanswered(uint64_t ticket) override;
};
