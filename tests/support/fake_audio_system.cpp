// The scripting side of the fake audio system: what tests set up, what they
// read back, and the notifications they fire.
#include "support/fake_audio_system.h"

#include "support/fake_audio_objects.h"

namespace {

int FlowIndex(EDataFlow flow) {
    return flow == eRender ? 0 : 1;
}

}  // namespace

FakeAudioSystem::FakeAudioSystem() : state(std::make_shared<State>()) {
    comJoined = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    policyFactory = NewFakePolicyConfigFactory(state);
    CoRegisterClassObject(CLSID_PolicyConfig, policyFactory, CLSCTX_INPROC_SERVER,
                          REGCLS_MULTIPLEUSE, &policyCookie);
}

FakeAudioSystem::~FakeAudioSystem() {
    CoRevokeClassObject(policyCookie);
    policyFactory->Release();
    if (comJoined) CoUninitialize();
}

IMMDeviceEnumerator* FakeAudioSystem::CreateEnumerator() {
    return NewFakeEnumerator(state);
}

void FakeAudioSystem::AddEndpoint(EDataFlow flow, FakeEndpoint endpoint) {
    std::lock_guard<std::mutex> guard(state->mutex);
    state->flows[FlowIndex(flow)].endpoints.push_back(
        std::make_shared<FakeEndpoint>(std::move(endpoint)));
}

void FakeAudioSystem::RemoveEndpoint(const std::wstring& id) {
    std::lock_guard<std::mutex> guard(state->mutex);
    for (auto& flow : state->flows) {
        std::erase_if(flow.endpoints, [&](const auto& endpoint) { return endpoint->id == id; });
    }
}

void FakeAudioSystem::SetState(const std::wstring& id, DWORD deviceState) {
    std::lock_guard<std::mutex> guard(state->mutex);
    if (auto endpoint = state->Find(id)) endpoint->state = deviceState;
}

void FakeAudioSystem::SetVolume(const std::wstring& id, float volume) {
    std::lock_guard<std::mutex> guard(state->mutex);
    if (auto endpoint = state->Find(id)) endpoint->volume = volume;
}

void FakeAudioSystem::SetPeak(const std::wstring& id, float peak) {
    std::lock_guard<std::mutex> guard(state->mutex);
    if (auto endpoint = state->Find(id)) endpoint->peak = peak;
}

void FakeAudioSystem::SetMute(const std::wstring& id, bool muted) {
    std::lock_guard<std::mutex> guard(state->mutex);
    if (auto endpoint = state->Find(id)) endpoint->muted = muted;
}

bool FakeAudioSystem::Muted(const std::wstring& id) const {
    std::lock_guard<std::mutex> guard(state->mutex);
    auto endpoint = state->Find(id);
    return endpoint != nullptr && endpoint->muted;
}

float FakeAudioSystem::Volume(const std::wstring& id) const {
    std::lock_guard<std::mutex> guard(state->mutex);
    auto endpoint = state->Find(id);
    return endpoint != nullptr ? endpoint->volume : 0.0f;
}

void FakeAudioSystem::SetFaults(const std::wstring& id, const EndpointFaults& faults) {
    std::lock_guard<std::mutex> guard(state->mutex);
    if (auto endpoint = state->Find(id)) endpoint->faults = faults;
}

void FakeAudioSystem::SetDefault(EDataFlow flow, ERole role, const std::wstring& id) {
    std::lock_guard<std::mutex> guard(state->mutex);
    state->flows[FlowIndex(flow)].defaults[role] = id;
}

void FakeAudioSystem::FailEnumeration(EDataFlow flow, HRESULT result) {
    std::lock_guard<std::mutex> guard(state->mutex);
    state->flows[FlowIndex(flow)].enumerate = result;
}

void FakeAudioSystem::FailCount(EDataFlow flow, HRESULT result) {
    std::lock_guard<std::mutex> guard(state->mutex);
    state->flows[FlowIndex(flow)].count = result;
}

void FakeAudioSystem::FailDefaultLookup(EDataFlow flow, ERole role, HRESULT result) {
    std::lock_guard<std::mutex> guard(state->mutex);
    state->flows[FlowIndex(flow)].defaultLookup[role] = result;
}

void FakeAudioSystem::FailGetDevice(HRESULT result) {
    std::lock_guard<std::mutex> guard(state->mutex);
    state->getDevice = result;
}

void FakeAudioSystem::FailPolicyConfigCreation(HRESULT result) {
    std::lock_guard<std::mutex> guard(state->mutex);
    state->policyCreation = result;
}

void FakeAudioSystem::FailSetDefaultEndpoint(HRESULT result) {
    std::lock_guard<std::mutex> guard(state->mutex);
    state->setDefaultEndpoint = result;
}

std::vector<EDataFlow> FakeAudioSystem::Enumerations() const {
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

std::vector<std::wstring> FakeAudioSystem::FinalReleases() const {
    std::lock_guard<std::mutex> guard(state->mutex);
    return state->finalReleases;
}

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

// The client is read under the lock and called without it, so that a client
// waiting for its own lock never holds up a thread that is inside the system.
IMMNotificationClient* Client(const FakeState& state) {
    std::lock_guard<std::mutex> guard(state->mutex);
    return state->client;
}

}  // namespace

HRESULT FakeAudioSystem::NotifyStateChanged(const std::wstring& id, DWORD newState) {
    IMMNotificationClient* client = Client(state);
    return client != nullptr ? client->OnDeviceStateChanged(id.c_str(), newState) : S_OK;
}

HRESULT FakeAudioSystem::NotifyAdded(const std::wstring& id) {
    IMMNotificationClient* client = Client(state);
    return client != nullptr ? client->OnDeviceAdded(id.c_str()) : S_OK;
}

HRESULT FakeAudioSystem::NotifyRemoved(const std::wstring& id) {
    IMMNotificationClient* client = Client(state);
    return client != nullptr ? client->OnDeviceRemoved(id.c_str()) : S_OK;
}

HRESULT FakeAudioSystem::NotifyDefaultChanged(EDataFlow flow, ERole role, LPCWSTR id) {
    IMMNotificationClient* client = Client(state);
    return client != nullptr ? client->OnDefaultDeviceChanged(flow, role, id) : S_OK;
}

HRESULT FakeAudioSystem::NotifyPropertyChanged(const std::wstring& id, const PROPERTYKEY& key) {
    IMMNotificationClient* client = Client(state);
    return client != nullptr ? client->OnPropertyValueChanged(id.c_str(), key) : S_OK;
}
