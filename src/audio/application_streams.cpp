/*
 * Gathers the streams of a sound service into per-endpoint application groups and reads or writes
 * a group as if it were one control. Notices from the service only set an atomic flag;
 * RefreshIfStale takes that flag, lists both flows and replaces the whole map. References from On
 * and pointers from All therefore last only until the next rebuild. The group functions at the end
 * go straight to the stream handles, so they need no rebuild to see a new level.
 */
#include "audio/application_streams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace {

// The prefixes keep the kinds apart: an application named "mpv" gives "name:mpv", while a nameless
// stream of the binary "mpv" gives "binary:mpv", a separate group.
std::string GroupKey(const StreamListing& stream) {
    if (!stream.application.empty()) return "name:" + stream.application;
    if (!stream.binary.empty()) return "binary:" + stream.binary;
    if (stream.processId != 0) return "process:" + std::to_string(stream.processId);
    return "stream:" + stream.id;
}

// On returns a reference, so its empty answer must outlive the call.
const std::vector<ApplicationGroup> none;

}  // namespace

std::string ApplicationName(const StreamListing& stream) {
    if (!stream.application.empty()) return stream.application;
    if (!stream.binary.empty()) return stream.binary;
    if (!stream.title.empty()) return stream.title;
    return "Unknown application";
}

std::map<std::string, std::vector<ApplicationGroup>> GroupStreams(
    std::vector<StreamListing> streams, std::map<std::string, uint64_t>& firstSeen,
    uint64_t& nextSeen) {
    std::stable_sort(
        streams.begin(), streams.end(),
        [](const StreamListing& a, const StreamListing& b) { return a.order < b.order; });
    std::map<std::string, std::vector<ApplicationGroup>> grouped;
    // An index, not a pointer, because adding a group can move the vector's elements.
    std::map<std::string, std::pair<std::string, size_t>> at;  // seen key -> endpoint, index
    std::set<std::string> seenNow;
    for (StreamListing& stream : streams) {
        if (stream.endpointId.empty()) continue;
        const std::string key = GroupKey(stream);
        const std::string seenKey = stream.endpointId + '\n' + key;
        seenNow.insert(seenKey);
        std::vector<ApplicationGroup>& groups = grouped[stream.endpointId];
        auto found = at.find(seenKey);
        if (found == at.end()) {
            // A known key keeps its number. With nextSeen at 5, a new key gets 5 and the next new
            // one 6.
            if (firstSeen.find(seenKey) == firstSeen.end()) firstSeen[seenKey] = nextSeen++;
            ApplicationGroup group;
            group.key = key;
            group.name = ApplicationName(stream);
            group.endpointId = stream.endpointId;
            at[seenKey] = {stream.endpointId, groups.size()};
            groups.push_back(std::move(group));
            found = at.find(seenKey);
        }
        ApplicationGroup& group = groups[found->second.second];
        // The first stream that has a value supplies it. These copies must come before the move
        // below, which gives the stream's strings away.
        if (group.icon.empty()) group.icon = stream.icon;
        if (group.binary.empty()) group.binary = stream.binary;
        if (group.processId == 0) group.processId = stream.processId;
        group.streams.push_back(std::move(stream));
    }
    // An application gone for one listing loses its number, so on return it gets a higher one and
    // sorts last on that endpoint.
    for (auto it = firstSeen.begin(); it != firstSeen.end();) {
        it = seenNow.count(it->first) != 0 ? std::next(it) : firstSeen.erase(it);
    }
    for (auto& [endpoint, groups] : grouped) {
        // Each key looked up here was seen in this pass, so the pruning above kept it and the
        // lookups insert nothing.
        std::stable_sort(groups.begin(), groups.end(),
                         [&](const ApplicationGroup& a, const ApplicationGroup& b) {
                             return firstSeen[endpoint + '\n' + a.key] <
                                    firstSeen[endpoint + '\n' + b.key];
                         });
    }
    return grouped;
}

class ApplicationStreams::Listener : public AudioStreamListener {
  public:
    explicit Listener(std::shared_ptr<std::atomic<bool>> flag) : stale(std::move(flag)) {}
    void OnStreamAdded(const std::string&) override { Mark(); }
    void OnStreamRemoved(const std::string&) override { Mark(); }
    void OnStreamMoved(const std::string&, const std::string&) override { Mark(); }
    // The readings are the handles' own; a rebuild is for a new name or icon,
    // and cheap enough to take for a volume change too.
    void OnStreamChanged(const std::string&) override { Mark(); }

  private:
    // Pairs with the acquiring exchange in RefreshIfStale.
    void Mark() { stale->store(true, std::memory_order_release); }
    std::shared_ptr<std::atomic<bool>> stale;
};

ApplicationStreams::~ApplicationStreams() {
    if (service != nullptr) service->StopListening();
}

void ApplicationStreams::Start(std::unique_ptr<AudioStreams> streams) {
    service = std::move(streams);
    if (service == nullptr) return;
    listener = std::make_shared<Listener>(stale);
    service->Listen(listener);
    // Streams that already existed may bring no notice, so the first listing is asked for here.
    MarkStale();
}

bool ApplicationStreams::RefreshIfStale() {
    // The flag is cleared before listing: a notice that arrives during the listing sets it again
    // and brings another rebuild, where clearing afterwards would lose it.
    if (service == nullptr || !stale->exchange(false, std::memory_order_acq_rel)) return false;
    std::vector<StreamListing> streams = service->List(Flow::playback);
    std::vector<StreamListing> recording = service->List(Flow::recording);
    for (StreamListing& stream : recording) streams.push_back(std::move(stream));
    groups = GroupStreams(std::move(streams), firstSeen, nextSeen);
    return true;
}

const std::vector<ApplicationGroup>& ApplicationStreams::On(const std::string& endpointId) const {
    auto found = groups.find(endpointId);
    return found != groups.end() ? found->second : none;
}

std::vector<const ApplicationGroup*> ApplicationStreams::All() const {
    std::vector<const ApplicationGroup*> all;
    for (const auto& [endpoint, list] : groups) {
        for (const ApplicationGroup& group : list) all.push_back(&group);
    }
    return all;
}

// A failure does not stop the loop; the remaining streams are still moved. Without a service the
// answer is also 0.
AudioResult ApplicationStreams::Move(const ApplicationGroup& group, const std::string& endpointId) {
    if (service == nullptr) return 0;
    AudioResult first = 0;
    for (const StreamListing& stream : group.streams) {
        const AudioResult result = service->Move(stream.id, endpointId);
        if (AudioFailed(result) && !AudioFailed(first)) first = result;
    }
    return first;
}

// Streams whose reading fails are skipped; if none can be read, the peak is 0.
float GroupPeak(const ApplicationGroup& group) {
    float loudest = 0.0f;
    for (const StreamListing& stream : group.streams) {
        float peak = 0.0f;
        if (!AudioFailed(stream.handle->ReadPeak(peak))) loudest = std::max(loudest, peak);
    }
    return loudest;
}

float GroupVolume(const ApplicationGroup& group) {
    float loudest = 0.0f;
    for (const StreamListing& stream : group.streams) {
        float level = 0.0f;
        if (!AudioFailed(stream.handle->ReadVolume(level))) loudest = std::max(loudest, level);
    }
    return loudest;
}

// One readable unmuted stream decides for false. Failed readings do not count, and a group with no
// readable stream is not muted.
bool GroupMuted(const ApplicationGroup& group) {
    bool any = false;
    for (const StreamListing& stream : group.streams) {
        bool muted = false;
        if (AudioFailed(stream.handle->ReadMute(muted))) continue;
        if (!muted) return false;
        any = true;
    }
    return any;
}

// Gives all streams the same level, so differences between them are lost: 0.3 and 0.8 both become
// the new value.
void WriteGroupVolume(const ApplicationGroup& group, float level) {
    for (const StreamListing& stream : group.streams) stream.handle->WriteVolume(level);
}

void WriteGroupMute(const ApplicationGroup& group, bool muted) {
    for (const StreamListing& stream : group.streams) stream.handle->WriteMute(muted);
}

void StepGroupVolume(const ApplicationGroup& group, float step) {
    const float level = GroupVolume(group);
    // The upper bound rises to a boosted level, so from 1.3 a step of +0.1 gives 1.3 again and
    // nothing is written, while -0.1 gives 1.2, written as 1.0.
    const float stepped = std::clamp(level + step, 0.0f, std::max(level, 1.0f));
    // A NaN step passes through the clamp and never compares equal, hence its own test.
    if (std::isnan(stepped) || stepped == level) return;
    WriteGroupVolume(group, std::min(stepped, 1.0f));
}

void StartApplicationStreams(ApplicationStreams& streams) {
    AudioStreamsStart start = StartAudioStreams();
    if (!start.refusal.empty()) {
        std::printf("%s\n", start.refusal.c_str());
    } else if (AudioFailed(start.create)) {
        std::printf("Failed to list the applications' sound: %08X\n",
                    static_cast<unsigned>(start.create));
    }
    std::fflush(stdout);
    // Runs after a failure too; a null service leaves the groups empty.
    streams.Start(std::move(start.streams));
}
