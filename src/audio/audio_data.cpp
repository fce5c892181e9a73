// The model's list rebuild, default switching and per-record readings.
#include "audio/audio_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

#include "audio/audio_notification_listener.h"
#include "platform/power_events.h"
#include "util/check_result.h"

namespace {

// A failure message for the endpoint at index: text, the index, then tail.
std::ostringstream IndexMessage(const char* text, uint32_t index, const char* tail = ": ") {
    std::ostringstream message;
    message << text << index << tail;
    return message;
}

// The line of a failed step of reading the endpoint at index.
void ReportFailure(const EndpointFailure& failure, uint32_t index) {
    switch (failure.step) {
        case EndpointStep::get:
            CheckResult(failure.code, IndexMessage("Failed to get device ", index));
            break;
        case EndpointStep::id:
            CheckResult(failure.code, IndexMessage("Failed to get device id ", index));
            break;
        case EndpointStep::properties:
            CheckResult(failure.code,
                        IndexMessage("Failed to open device ", index, "prop store: "));
            break;
        case EndpointStep::name:
            CheckResult(failure.code, IndexMessage("Failed to read name of device ", index));
            break;
        case EndpointStep::state:
            CheckResult(failure.code, IndexMessage("Failed to reat state of device ", index));
            break;
        case EndpointStep::volume:
            CheckResult(failure.code, "Failed to get audio endpoint volume interface: ");
            break;
        case EndpointStep::meter:
            CheckResult(failure.code, "Failed to get audio meter interface: ");
            break;
    }
}

// The record of one listed endpoint, after its failures are reported; none
// when the endpoint itself could not be had. A name that could not be read
// is "Unknown".
std::optional<AudioDevice> RecordOf(EndpointListing& listing, const EndpointList& list) {
    bool obtained = listing.handle != nullptr;
    for (const EndpointFailure& failure : listing.failures) {
        ReportFailure(failure, listing.index);
        if (failure.step == EndpointStep::get) obtained = false;
    }
    if (!obtained) return std::nullopt;
    AudioDevice record;
    record.endpoint = std::move(listing.handle);
    record.id = std::move(listing.id);
    record.name = listing.name ? std::move(*listing.name) : std::string("Unknown");
    record.state = listing.state;
    record.formFactor = listing.formFactor;
    record.bluetooth = listing.bluetooth;
    auto holdsRole = [&](Role role) {
        const std::optional<std::string>& id = list.defaults[static_cast<int>(role)];
        return id && MatchesId(record, *id);
    };
    record.isDefaultConsole = holdsRole(Role::console);
    record.isDefaultMultimedia = holdsRole(Role::multimedia);
    record.isDefaultCommunications = holdsRole(Role::communications);
    return record;
}

}  // namespace

AudioData::~AudioData() {
    endpoints.reset();
    listener.reset();
    recordingDevices.clear();
    playbackDevices.clear();
}

void AudioData::RefreshDevices(std::vector<AudioDevice>& list, Flow flow) {
    DeviceLockGuard guard(lock);
    list.clear();
    // Without a service (it could not be had) the list stays empty; start-up
    // has already reported why.
    if (endpoints == nullptr) return;

    EndpointList listed = endpoints->List(flow);
    if (CheckResult(listed.enumerate, "Failed to enumerate audio devices: ")) return;
    if (CheckResult(listed.count, "Failed to count audio devices: ")) return;
    for (EndpointListing& listing : listed.endpoints) {
        if (std::optional<AudioDevice> record = RecordOf(listing, listed)) {
            list.push_back(std::move(*record));
        }
    }

    // Active (1) before disabled (2); records of equal state keep the
    // system's order, so a rebuild does not reshuffle rows that did not change.
    std::stable_sort(list.begin(), list.end(),
                     [](const AudioDevice& a, const AudioDevice& b) { return a.state < b.state; });
}

void AudioData::RefreshBothLists() {
    DeviceLockGuard guard(lock);
    RefreshDevices(playbackDevices, Flow::playback);
    RefreshDevices(recordingDevices, Flow::recording);
}

bool AudioData::RebuildIfStale(StaleMark::Clock::time_point now) {
    if (!stale.TakeIfDue(now)) return false;
    RefreshBothLists();
    return true;
}

uint64_t AudioData::SetDefaultDevice(const std::string& id, Role role) {
    // Taken before id is used: it may be a record's, which a removal notice
    // would otherwise free under us. It is not used after the rebuild.
    DeviceLockGuard guard(lock);
    if (endpoints == nullptr) return 0;
    SentSwitch sent{0, 0, Flow::playback, id, id};
    for (Flow flow : {Flow::playback, Flow::recording}) {
        for (const AudioDevice& device :
             flow == Flow::playback ? playbackDevices : recordingDevices) {
            if (!MatchesId(device, id)) continue;
            sent.flow = flow;
            sent.name = device.name;
        }
    }
    const DefaultSwitchResult result = endpoints->SetDefault(sent.id, role);
    if (CheckResult(result.create, "Failed to set default audio device: ")) return 0;
    sent.request = ++lastRequest;
    if (result.pending) {
        sent.ticket = result.ticket;
        sentSwitches.push_back(std::move(sent));
        return lastRequest;
    }
    // The switch's own result is not examined: the rebuilt flags show
    // whichever default the system has. Only a switch made is confirmed.
    if (!AudioFailed(result.set)) confirmedSwitches.push_back(lastRequest);
    RefreshBothLists();
    return lastRequest;
}

void AudioData::SwitchAnswered(uint64_t ticket, AudioResult result) {
    DeviceLockGuard guard(lock);
    unansweredTold = false;
    auto sent = std::find_if(sentSwitches.begin(), sentSwitches.end(),
                             [&](const SentSwitch& s) { return s.ticket == ticket; });
    if (sent == sentSwitches.end()) return;
    if (!AudioFailed(result)) confirmedSwitches.push_back(sent->request);
    sentSwitches.erase(sent);
}

void AudioData::SwitchUnanswered(uint64_t ticket) {
    DeviceLockGuard guard(lock);
    auto sent = std::find_if(sentSwitches.begin(), sentSwitches.end(),
                             [&](const SentSwitch& s) { return s.ticket == ticket; });
    if (sent == sentSwitches.end() || unansweredTold) return;
    unansweredTold = true;
    // The one the user asked for last, where several wait.
    unansweredNames.push_back(sentSwitches.back().name);
}

std::vector<uint64_t> AudioData::TakeConfirmedSwitches() {
    std::vector<uint64_t> confirmed;
    std::vector<std::string> unanswered;
    {
        DeviceLockGuard guard(lock);
        confirmed.swap(confirmedSwitches);
        unanswered.swap(unansweredNames);
    }
    for (const std::string& name : unanswered) {
        std::printf(
            "The sound system has not confirmed the switch to \"%s\" within %d seconds; it is "
            "shown once it does.\n",
            name.c_str(), defaultSwitchAnswerSeconds);
    }
    if (!unanswered.empty()) std::fflush(stdout);
    return confirmed;
}

std::optional<std::string> AudioData::RequestedDefault(Flow flow) {
    DeviceLockGuard guard(lock);
    for (auto sent = sentSwitches.rbegin(); sent != sentSwitches.rend(); ++sent) {
        if (sent->flow == flow) return sent->id;
    }
    return std::nullopt;
}

void StartAudio(const std::shared_ptr<AudioData>& audio) {
    AudioEndpointsStart start = StartAudioEndpoints();
    CheckResult(start.join, "Failed to initialize COM: ");
    CheckResult(start.create, "Failed to set up audio device enumerator: ");
    audio->endpoints = std::move(start.endpoints);
    audio->listener = std::make_shared<AudioNotificationListener>(audio);
    // After a wake from sleep the endpoints are read again, as after a change.
    WatchForResume([](void* model) { static_cast<AudioData*>(model)->stale.Set(); }, audio.get());
    if (audio->endpoints == nullptr) return;  // no service: run with empty lists
    CheckResult(audio->endpoints->Listen(audio->listener),
                "Failed to register audio notification listener: ");
    audio->RefreshBothLists();
}

float ReadPeak(const AudioDevice& device) {
    float peak = 0.0f;
    if (!HasMeter(device) || AudioFailed(device.endpoint->ReadPeak(peak))) return 0.0f;
    return peak;
}

float ReadVolume(const AudioDevice& device) {
    float level = 0.0f;
    if (!HasVolume(device) || AudioFailed(device.endpoint->ReadVolume(level))) return 0.0f;
    return level;
}

bool ReadMute(const AudioDevice& device) {
    bool muted = false;
    if (!HasVolume(device) || AudioFailed(device.endpoint->ReadMute(muted))) return false;
    return muted;
}

bool VolumeChanged(float readLevel, float sliderLevel) {
    return !(sliderLevel == readLevel);
}

void WriteVolume(const AudioDevice& device, float level) {
    if (!HasVolume(device)) return;
    CheckResult(device.endpoint->WriteVolume(level), "Failed to set volume level: ");
}

void WriteMute(const AudioDevice& device, bool muted) {
    if (!HasVolume(device)) return;
    CheckResult(device.endpoint->WriteMute(muted), "Failed to set mute: ");
}

bool HasVolume(const AudioDevice& device) {
    return device.endpoint != nullptr && device.endpoint->HasVolume();
}

bool HasMeter(const AudioDevice& device) {
    return device.endpoint != nullptr && device.endpoint->HasMeter();
}

float ShownVolume(float level) {
    return std::min(level, 1.0f);
}

void StepVolume(const AudioDevice& device, float step) {
    const float level = ReadVolume(device);
    // From the real level: a boosted device steps down within its boost.
    const float stepped = std::clamp(level + step, 0.0f, std::max(level, 1.0f));
    // An unreadable level (NaN) gives nothing to step from.
    if (std::isnan(stepped) || stepped == level) return;
    WriteVolume(device, stepped);
}

const AudioDevice* DefaultPlaybackDevice(const AudioData& audio) {
    for (const AudioDevice& device : audio.playbackDevices) {
        if (device.isDefaultConsole && device.state == EndpointState::active) return &device;
    }
    return nullptr;
}

void StepDefaultPlaybackVolume(AudioData& audio, float step) {
    DeviceLockGuard guard(audio.lock);
    if (const AudioDevice* device = DefaultPlaybackDevice(audio)) StepVolume(*device, step);
}
