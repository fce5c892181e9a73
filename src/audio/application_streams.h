// The applications that play on each endpoint or record from it: the stream
// service's streams grouped by application and endpoint, in the order the
// applications were first seen there.
//
// The service's notices only mark the groups stale (on the service's
// thread); the user-interface thread rebuilds them at most once a frame, so a
// storm of streams costs one listing per frame, and nothing while nothing
// changes.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_streams.h"

struct ApplicationGroup {
    // What makes streams one application's: its name, else its executable,
    // else its process, else the stream's own title.
    std::string key;
    std::string name;  // as shown; never empty
    std::string icon;
    std::string binary;
    uint32_t processId = 0;
    std::string endpointId;
    std::vector<StreamListing> streams;  // first seen first
};

// The streams of one endpoint list (one flow) grouped per endpoint, each
// endpoint's groups ordered by their first stream. firstSeen keeps, per
// endpoint and key, when the group was first made, so that a group keeps
// its place while its streams come and go; keys no longer seen are dropped
// from it. Streams on no endpoint (not yet linked) are left out.
std::map<std::string, std::vector<ApplicationGroup>> GroupStreams(
    std::vector<StreamListing> streams, std::map<std::string, uint64_t>& firstSeen,
    uint64_t& nextSeen);

// The name an application row shows for a stream.
std::string ApplicationName(const StreamListing& stream);

class ApplicationStreams {
  public:
    ApplicationStreams() = default;
    ApplicationStreams(const ApplicationStreams&) = delete;
    ApplicationStreams& operator=(const ApplicationStreams&) = delete;
    ~ApplicationStreams();

    // Takes the service (null: none; no rows ever show) and listens to it.
    void Start(std::unique_ptr<AudioStreams> service);

    // The user-interface thread, once a frame: true when the groups were
    // rebuilt, so no reference into them from before is valid.
    bool RefreshIfStale();
    // The groups of an endpoint; empty when none plays there.
    const std::vector<ApplicationGroup>& On(const std::string& endpointId) const;
    bool CanMove() const { return service != nullptr && service->CanMove(); }
    // Moves every stream of the group; what the system answered for the first
    // one that failed, else 0.
    AudioResult Move(const ApplicationGroup& group, const std::string& endpointId);
    // Marks the groups stale (any thread).
    void MarkStale() { stale->store(true, std::memory_order_release); }

    // Every group of both flows, for a look across endpoints (the hotkey).
    std::vector<const ApplicationGroup*> All() const;

  private:
    class Listener;
    std::unique_ptr<AudioStreams> service;
    std::shared_ptr<Listener> listener;
    // Shared with the listener, which a notice under way may hold past this.
    std::shared_ptr<std::atomic<bool>> stale = std::make_shared<std::atomic<bool>>(true);
    std::map<std::string, std::vector<ApplicationGroup>> groups;
    std::map<std::string, uint64_t> firstSeen;
    uint64_t nextSeen = 0;
};

// Application start's last audio step: the stream service, after the
// endpoints'. A system that cannot list the applications' sound says so in
// one line, and no application rows show.
void StartApplicationStreams(ApplicationStreams& streams);

// One application group's readings and writes, over all its streams: the
// loudest peak and volume, muted when every stream is, writes to each.
float GroupPeak(const ApplicationGroup& group);
float GroupVolume(const ApplicationGroup& group);
bool GroupMuted(const ApplicationGroup& group);
void WriteGroupVolume(const ApplicationGroup& group, float level);
void WriteGroupMute(const ApplicationGroup& group, bool muted);
// One step of the wheel or the arrow keys, as StepVolume does for an
// endpoint but never past full, which a stream's volume cannot go: a step
// down from a boost set elsewhere gives 100 %.
void StepGroupVolume(const ApplicationGroup& group, float step);
