#include "audio/device_cycle.h"

const AudioDevice* NextInCycle(const std::vector<AudioDevice>& devices,
                               const std::set<std::string>& leftOut,
                               const std::optional<std::string>& from) {
    const size_t count = devices.size();
    size_t current = count;  // none
    for (size_t i = 0; i < count && from; ++i) {
        if (MatchesId(devices[i], *from)) {
            current = i;
            break;
        }
    }
    for (size_t i = 0; i < count && current == count; ++i) {
        if (devices[i].isDefaultConsole) current = i;
    }
    // From the one after the default round to the one before it; from the
    // first when there is no default.
    const size_t start = current == count ? 0 : current + 1;
    for (size_t step = 0; step < count; ++step) {
        const AudioDevice& candidate = devices[(start + step) % count];
        if (&candidate == (current == count ? nullptr : &devices[current])) continue;
        if (candidate.state != EndpointState::active || candidate.id.empty()) continue;
        if (leftOut.count(candidate.id) != 0) continue;
        return &candidate;
    }
    return nullptr;
}
