#include "audio/audio_notification_listener.h"

#include <algorithm>
#include <vector>

namespace {

// The list that a notice's flow names: every flow but playback goes with the
// recording list.
std::vector<AudioDevice>& ListOfFlow(AudioData& data, Flow flow) {
    return flow == Flow::playback ? data.playbackDevices : data.recordingDevices;
}

bool HoldsId(const std::vector<AudioDevice>& list, const std::string& id) {
    return std::any_of(list.begin(), list.end(),
                       [&id](const AudioDevice& device) { return MatchesId(device, id); });
}

// Erases every record with id, keeping the others in their order.
void RemoveRecords(std::vector<AudioDevice>& list, const std::string& id) {
    std::erase_if(list, [&id](const AudioDevice& device) { return MatchesId(device, id); });
}

}  // namespace

AudioNotificationListener::AudioNotificationListener(std::shared_ptr<AudioData> data)
    : audioData(std::move(data)) {}

// A listed endpoint changes in place. One that no record holds and that a
// rebuild would list (headphones into a jack that was empty at the last
// rebuild) is a new row: the lists are stale.
void AudioNotificationListener::OnStateChanged(const std::string& id, uint32_t state) {
    DeviceLockGuard guard(audioData->lock);
    bool held = false;
    for (auto* list : {&audioData->playbackDevices, &audioData->recordingDevices}) {
        for (AudioDevice& device : *list) {
            if (!MatchesId(device, id)) continue;
            device.state = state;
            held = true;
        }
    }
    if (!held && (state & (EndpointState::active | EndpointState::disabled)) != 0) {
        audioData->stale.Set();
    }
}

// An added endpoint is listed by the rebuild that the stale mark brings.
void AudioNotificationListener::OnEndpointAdded(const std::string&) {
    audioData->stale.Set();
}

void AudioNotificationListener::OnEndpointRemoved(const std::string& id) {
    DeviceLockGuard guard(audioData->lock);
    RemoveRecords(audioData->playbackDevices, id);
    RemoveRecords(audioData->recordingDevices, id);
}

void AudioNotificationListener::OnDefaultChanged(Flow flow, Role role,
                                                 const std::optional<std::string>& id) {
    bool AudioDevice::*flag = nullptr;
    switch (role) {
        case Role::console:
            flag = &AudioDevice::isDefaultConsole;
            break;
        case Role::multimedia:
            flag = &AudioDevice::isDefaultMultimedia;
            break;
        case Role::communications:
            flag = &AudioDevice::isDefaultCommunications;
            break;
        default:
            return;
    }
    DeviceLockGuard guard(audioData->lock);
    std::vector<AudioDevice>& list = ListOfFlow(*audioData, flow);
    // No id matches no record: nobody holds the role any more.
    for (AudioDevice& device : list) device.*flag = id && MatchesId(device, *id);
    // A default moved to an endpoint not listed yet (often one just plugged
    // in, its addition still on its way): its row and dot come with a rebuild.
    if (id && !HoldsId(list, *id)) audioData->stale.Set();
}

// A renamed endpoint gets its new name from a rebuild.
void AudioNotificationListener::OnNameChanged(const std::string&) {
    audioData->stale.Set();
}

// The readings are read anew every frame; nothing is kept to update.
void AudioNotificationListener::OnVolumeChanged(const std::string&) {}

void AudioNotificationListener::OnDefaultSwitched(uint64_t ticket, AudioResult result) {
    audioData->SwitchAnswered(ticket, result);
}

void AudioNotificationListener::OnDefaultSwitchUnanswered(uint64_t ticket) {
    audioData->SwitchUnanswered(ticket);
}
