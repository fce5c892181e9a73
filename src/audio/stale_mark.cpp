#include "audio/stale_mark.h"

void StaleMark::Set() {
    stale.store(true, std::memory_order_release);
}

bool StaleMark::TakeIfDue(Clock::time_point now) {
    if (DueIn(now).value_or(Clock::duration::max()) > Clock::duration::zero()) return false;
    // Taken before the rebuild reads the system: a mark set from here on
    // stands for a change the rebuild may have missed.
    stale.store(false, std::memory_order_relaxed);
    lastRebuild = now;
    return true;
}

std::optional<StaleMark::Clock::duration> StaleMark::DueIn(Clock::time_point now) const {
    if (!stale.load(std::memory_order_acquire)) return std::nullopt;
    if (!lastRebuild) return Clock::duration::zero();
    const Clock::duration since = now - *lastRebuild;
    return since >= minimumGap ? Clock::duration::zero() : minimumGap - since;
}
