// The scripting side of the fake audio system: what tests set up, what they
// read back, and the notifications they fire.
#include "support/fake_audio_system.h"

#include "support/fake_audio_objects.h"

namespace {

// Scripts and reads back one State that is shared, through a shared_ptr, with the services
// NewService makes. Setters change its endpoints, defaults and result codes under the state's
// mutex, and the log readers copy its vectors out under the same mutex. Notify* leaves that data
// alone: a test that wants an endpoint to change and the listener to hear of it calls the setter
// first and then the matching Notify*. FlowIndex gives the place in state->flows, 0 for playback
// and 1 for anything else.
int FlowIndex(Flow flow) {
    return flow == Flow::playback ? 0 : 1;
}

}  // namespace

FakeAudioSystem::FakeAudioSystem() : state(std::make_shared<State>()) {}

FakeAudioSystem::~FakeAudioSystem() = default;

std::unique_ptr<AudioEndpoints> FakeAudioSystem::NewService() {
    return NewFakeService(state);
}

// Ids are not checked for duplicates, and no listener is called here; that takes NotifyAdded.
void FakeAudioSystem::AddEndpoint(Flow flow, FakeEndpoint endpoint) {
    std::lock_guard<std::mutex> guard(state->mutex);
    state->flows[FlowIndex(flow)].endpoints.push_back(
        std::make_shared<FakeEndpoint>(std::move(endpoint)));
}

// Searches both flows and erases every endpoint with the id; an unknown id changes nothing. A
// default that names the id stays set, so a test that wants it gone calls SetDefault too.
void FakeAudioSystem::RemoveEndpoint(const std::string& id) {
    std::lock_guard<std::mutex> guard(state->mutex);
    for (auto& flow : state->flows) {
        std::erase_if(flow.endpoints, [&](const auto& endpoint) { return endpoint->id == id; });
    }
}

// An id that Find does not know is ignored silently, here and in the other per-endpoint setters.
void FakeAudioSystem::SetState(const std::string& id, uint32_t deviceState) {
    std::lock_guard<std::mutex> guard(state->mutex);
    if (auto endpoint = state->Find(id)) endpoint->state = deviceState;
}

// Stores the level as given, without clamping, and adds nothing to volumeWrites, so a test's own
// setup does not show up in VolumeWrites().
void FakeAudioSystem::SetVolume(const std::string& id, float volume) {
    std::lock_guard<std::mutex> guard(state->mutex);
    if (auto endpoint = state->Find(id)) endpoint->volume = volume;
}

void FakeAudioSystem::SetPeak(const std::string& id, float peak) {
    std::lock_guard<std::mutex> guard(state->mutex);
    if (auto endpoint = state->Find(id)) endpoint->peak = peak;
}

void FakeAudioSystem::SetMute(const std::string& id, bool muted) {
    std::lock_guard<std::mutex> guard(state->mutex);
    if (auto endpoint = state->Find(id)) endpoint->muted = muted;
}

// An unknown id reads as not muted, so false alone does not prove that the endpoint exists.
bool FakeAudioSystem::Muted(const std::string& id) const {
    std::lock_guard<std::mutex> guard(state->mutex);
    auto endpoint = state->Find(id);
    return endpoint != nullptr && endpoint->muted;
}

float FakeAudioSystem::Volume(const std::string& id) const {
    std::lock_guard<std::mutex> guard(state->mutex);
    auto endpoint = state->Find(id);
    return endpoint != nullptr ? endpoint->volume : 0.0f;
}

// Replaces the whole set: codes from an earlier call do not add up, and a default EndpointFaults
// clears them all.
void FakeAudioSystem::SetFaults(const std::string& id, const EndpointFaults& faults) {
    std::lock_guard<std::mutex> guard(state->mutex);
    if (auto endpoint = state->Find(id)) endpoint->faults = faults;
}

void FakeAudioSystem::SetDefault(Flow flow, Role role, const std::string& id) {
    std::lock_guard<std::mutex> guard(state->mutex);
    state->flows[FlowIndex(flow)].defaults[static_cast<int>(role)] = id;
}

void FakeAudioSystem::FailEnumeration(Flow flow, AudioResult result) {
    std::lock_guard<std::mutex> guard(state->mutex);
    state->flows[FlowIndex(flow)].enumerate = result;
}

void FakeAudioSystem::FailCount(Flow flow, AudioResult result) {
    std::lock_guard<std::mutex> guard(state->mutex);
    state->flows[FlowIndex(flow)].count = result;
}

void FakeAudioSystem::FailDefaultLookup(Flow flow, Role role, AudioResult result) {
    std::lock_guard<std::mutex> guard(state->mutex);
    state->flows[FlowIndex(flow)].defaultLookup[static_cast<int>(role)] = result;
}

void FakeAudioSystem::FailSwitchCreation(AudioResult result) {
    std::lock_guard<std::mutex> guard(state->mutex);
    state->policyCreation = result;
}

void FakeAudioSystem::FailSwitch(AudioResult result) {
    std::lock_guard<std::mutex> guard(state->mutex);
    state->setDefaultEndpoint = result;
}

// The copy is made before the guard lets go, so the caller can walk it while other threads go on
// using the system.
std::vector<Flow> FakeAudioSystem::Enumerations() const {
    std::lock_guard<std::mutex> guard(state->mutex);
    return state->enumerations;
}

std::vector<VolumeWrite> FakeAudioSystem::VolumeWrites() const {
    std::lock_guard<std::mutex> guard(state->mutex);
    return state->volumeWrites;
}

std::vector<MuteWrite> FakeAudioSystem::MuteWrites() const {
    std::lock_guard<std::mutex> guard(state->mutex);
    return state->muteWrites;
}

std::vector<DefaultSwitch> FakeAudioSystem::DefaultSwitches() const {
    std::lock_guard<std::mutex> guard(state->mutex);
    return state->defaultSwitches;
}

std::vector<std::string> FakeAudioSystem::FinalReleases() const {
    std::lock_guard<std::mutex> guard(state->mutex);
    return state->finalReleases;
}

// Empties the five logs under one lock, so no other locked call lands between two of them.
// Endpoints, defaults, failure codes and the live object count stay.
void FakeAudioSystem::ClearLog() {
    std::lock_guard<std::mutex> guard(state->mutex);
    state->enumerations.clear();
    state->volumeWrites.clear();
    state->muteWrites.clear();
    state->defaultSwitches.clear();
    state->finalReleases.clear();
}

int FakeAudioSystem::LiveObjects() const {
    return state->liveObjects;
}

namespace {

// The listeners are read under the lock and called without it, so that a
// listener waiting for its own lock never holds up a thread that is inside
// the system.
std::vector<std::shared_ptr<AudioEndpointListener>> Listeners(const FakeState& state) {
    std::lock_guard<std::mutex> guard(state->mutex);
    std::vector<std::shared_ptr<AudioEndpointListener>> listeners;
    for (auto* slot : state->listeners) {
        // An empty slot has no listener to call. Copying the shared_ptr keeps the listener alive
        // through its call, even if its owner drops it meanwhile.
        if (*slot != nullptr) listeners.push_back(*slot);
    }
    return listeners;
}

}  // namespace

void FakeAudioSystem::NotifyStateChanged(const std::string& id, uint32_t newState) {
    for (auto& listener : Listeners(state)) listener->OnStateChanged(id, newState);
}

void FakeAudioSystem::NotifyAdded(const std::string& id) {
    for (auto& listener : Listeners(state)) listener->OnEndpointAdded(id);
}

void FakeAudioSystem::NotifyRemoved(const std::string& id) {
    for (auto& listener : Listeners(state)) listener->OnEndpointRemoved(id);
}

void FakeAudioSystem::NotifyDefaultChanged(Flow flow, Role role, std::optional<std::string> id) {
    for (auto& listener : Listeners(state)) listener->OnDefaultChanged(flow, role, id);
}

void FakeAudioSystem::NotifyNameChanged(const std::string& id) {
    for (auto& listener : Listeners(state)) listener->OnNameChanged(id);
}
