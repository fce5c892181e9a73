// The service side of the fake audio system: the listing, the handles, the
// default switch and the listener slot.
#include "support/fake_audio_objects.h"

#include <utility>

#include "platform/volume_range.h"

namespace {

// Matches the order of the flows array in the state: playback first, recording second.
int FlowIndex(Flow flow) {
    return flow == Flow::playback ? 0 : 1;
}

// Shares ownership of both the state and the endpoint, so it stays usable after the service or the
// listing is gone. Whether it has volume and meter is fixed when it is listed, but the faults are
// read afresh on each call, so a test can make a working handle start to fail. A failed read
// leaves the caller's variable untouched.
class FakeHandle : public EndpointHandle {
  public:
    FakeHandle(FakeState system, std::shared_ptr<FakeEndpoint> of, bool volume, bool meter)
        : state(std::move(system)), endpoint(std::move(of)), hasVolume(volume), hasMeter(meter) {
        // Needs no lock because the counter is atomic.
        ++state->liveObjects;
    }
    ~FakeHandle() override {
        // The guard ends with the destructor body, before the members go, so the mutex is still
        // there to unlock even when this handle holds the last reference to the state.
        std::lock_guard<std::mutex> guard(state->mutex);
        state->finalReleases.push_back("endpoint " + endpoint->id);
        --state->liveObjects;
    }

    bool HasVolume() const override { return hasVolume; }
    bool HasMeter() const override { return hasMeter; }

    AudioResult ReadPeak(float& peak) override {
        std::lock_guard<std::mutex> guard(state->mutex);
        if (!hasMeter) return -1;
        if (AudioFailed(endpoint->faults.readPeak)) return endpoint->faults.readPeak;
        peak = endpoint->peak;
        return 0;
    }

    AudioResult ReadVolume(float& level) override {
        std::lock_guard<std::mutex> guard(state->mutex);
        if (!hasVolume) return -1;
        if (AudioFailed(endpoint->faults.readVolume)) return endpoint->faults.readVolume;
        level = endpoint->volume;
        return 0;
    }

    // The write is logged before the fault and range checks, so refused levels appear in
    // volumeWrites too. The range check negates an in-range test, which makes it refuse NaN as
    // well, since NaN fails both comparisons.
    AudioResult WriteVolume(float level) override {
        std::lock_guard<std::mutex> guard(state->mutex);
        if (!hasVolume) return -1;
        state->volumeWrites.push_back({endpoint->id, level});
        if (AudioFailed(endpoint->faults.writeVolume)) return endpoint->faults.writeVolume;
        // As the systems refuse it: beyond what the platform lets a level go.
        if (!(level >= 0.0f && level <= VolumeCeiling())) return static_cast<int32_t>(0x80070057);
        endpoint->volume = level;
        return 0;
    }

    AudioResult ReadMute(bool& muted) override {
        std::lock_guard<std::mutex> guard(state->mutex);
        // Mute belongs to the volume control here: a handle without volume refuses both with -1.
        if (!hasVolume) return -1;
        if (AudioFailed(endpoint->faults.readMute)) return endpoint->faults.readMute;
        muted = endpoint->muted;
        return 0;
    }

    AudioResult WriteMute(bool muted) override {
        std::lock_guard<std::mutex> guard(state->mutex);
        if (!hasVolume) return -1;
        state->muteWrites.push_back({endpoint->id, muted});
        if (AudioFailed(endpoint->faults.writeMute)) return endpoint->faults.writeMute;
        endpoint->muted = muted;
        return 0;
    }

  private:
    FakeState state;
    std::shared_ptr<FakeEndpoint> endpoint;
    bool hasVolume;
    bool hasMeter;
};

// Registers the address of its own listener member as its slot in the state, so a service must
// stay at one address from construction to destruction.
class FakeService : public AudioEndpoints {
  public:
    explicit FakeService(FakeState system) : state(std::move(system)) {
        std::lock_guard<std::mutex> guard(state->mutex);
        state->listeners.push_back(&listener);
        ++state->liveObjects;
    }
    ~FakeService() override {
        std::shared_ptr<AudioEndpointListener> dropped;  // after the lock
        std::lock_guard<std::mutex> guard(state->mutex);
        // The slot must leave the list before the member it points to is destroyed.
        std::erase(state->listeners, &listener);
        dropped.swap(listener);
        --state->liveObjects;
    }

    // Works in two steps: under the lock it copies the endpoints to list along with their faults,
    // then it builds the listings from those copies. A failed enumeration or count returns early,
    // with no endpoints and no defaults.
    EndpointList List(Flow flow) override {
        std::vector<std::pair<std::shared_ptr<FakeEndpoint>, EndpointFaults>> endpoints;
        EndpointList list;
        {
            std::lock_guard<std::mutex> guard(state->mutex);
            state->enumerations.push_back(flow);
            const FakeAudioSystem::State::FlowScript& scripted = state->flows[FlowIndex(flow)];
            list.enumerate = scripted.enumerate;
            if (AudioFailed(list.enumerate)) return list;
            list.count = scripted.count;
            if (AudioFailed(list.count)) return list;
            // A role whose lookup fails and a role without a default look the same in the result:
            // its entry is left as it was.
            for (int role = 0; role < roleCount; ++role) {
                if (!AudioFailed(scripted.defaultLookup[role]) &&
                    !scripted.defaults[role].empty()) {
                    list.defaults[role] = scripted.defaults[role];
                }
            }
            for (const auto& endpoint : scripted.endpoints) {
                // Endpoints that are neither active nor disabled are dropped before numbering, so
                // indexes have no gaps: of three endpoints with the middle one dropped, the others
                // get 0 and 1.
                if ((endpoint->state & (EndpointState::active | EndpointState::disabled)) == 0) {
                    continue;
                }
                endpoints.emplace_back(endpoint, endpoint->faults);
            }
        }
        uint32_t index = 0;
        for (auto& [endpoint, faults] : endpoints) {
            EndpointListing listing;
            listing.index = index++;
            // Records a failed step and tells whether to go on. Chained with &&, it stops at the
            // first failure, so a property store that does not open adds no second failure for the
            // name.
            auto keep = [&](EndpointStep step, AudioResult code) {
                if (AudioFailed(code)) listing.failures.push_back({step, code});
                return !AudioFailed(code);
            };
            // When the item itself fails, the listing still goes into the list with its index and
            // that one failure, but has no handle.
            if (keep(EndpointStep::get, faults.item)) {
                if (keep(EndpointStep::id, faults.getId)) listing.id = endpoint->id;
                // A name that is not text leaves the listing's name unset without counting as a
                // failure.
                if (keep(EndpointStep::properties, faults.openPropertyStore) &&
                    keep(EndpointStep::name, faults.readName) && endpoint->nameIsText) {
                    listing.name = endpoint->name;
                }
                if (keep(EndpointStep::state, faults.readState)) listing.state = endpoint->state;
                // Volume and meter are tried independently, and the handle is made even when both
                // fail; it then reports having neither.
                const bool volume = keep(EndpointStep::volume, faults.activateVolume);
                const bool meter = keep(EndpointStep::meter, faults.activateMeter);
                listing.handle = std::make_unique<FakeHandle>(state, endpoint, volume, meter);
            }
            list.endpoints.push_back(std::move(listing));
        }
        return list;
    }

    DefaultSwitchResult SetDefault(const std::string& id, Role role) override {
        std::lock_guard<std::mutex> guard(state->mutex);
        DefaultSwitchResult result;
        result.create = state->policyCreation;
        if (AudioFailed(result.create)) return result;
        // Logged once the policy object exists, so a failed creation leaves no entry while a
        // refused switch does.
        state->defaultSwitches.push_back({id, role});
        result.set = state->setDefaultEndpoint;
        if (AudioFailed(result.set)) return result;
        int flow = 0;
        // An id that is in neither flow still reports success and changes no default. Find also
        // supplies the flow, which the caller does not pass.
        if (state->Find(id, &flow) == nullptr) return result;
        state->flows[flow].defaults[static_cast<int>(role)] = id;
        return result;
    }

    AudioResult Listen(std::shared_ptr<AudioEndpointListener> to) override {
        // Declared before the guard and so destroyed after it: if this was the last reference, the
        // old listener's destructor runs with the mutex free and may use the state.
        std::shared_ptr<AudioEndpointListener> dropped;
        std::lock_guard<std::mutex> guard(state->mutex);
        dropped = std::exchange(listener, std::move(to));
        return 0;
    }

    void StopListening() override {
        std::shared_ptr<AudioEndpointListener> dropped;
        std::lock_guard<std::mutex> guard(state->mutex);
        dropped.swap(listener);
    }

  private:
    FakeState state;
    std::shared_ptr<AudioEndpointListener> listener;  // guarded by the state's mutex
};

}  // namespace

// Searches playback before recording and writes flowIndex only on a match, so a caller's starting
// value survives a miss.
std::shared_ptr<FakeEndpoint> FakeAudioSystem::State::Find(const std::string& id,
                                                           int* flowIndex) const {
    for (int flow = 0; flow < 2; ++flow) {
        for (const auto& endpoint : flows[flow].endpoints) {
            if (endpoint->id != id) continue;
            if (flowIndex != nullptr) *flowIndex = flow;
            return endpoint;
        }
    }
    return nullptr;
}

std::unique_ptr<AudioEndpoints> NewFakeService(const FakeState& state) {
    return std::make_unique<FakeService>(state);
}
