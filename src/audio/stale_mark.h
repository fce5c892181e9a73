// When the endpoint lists are rebuilt after the system says they are out of
// date: an endpoint added, a default moved to an endpoint no record holds, a
// name changed, a wake from sleep.
//
// The notification threads only mark the lists stale; the user-interface
// thread takes the mark and rebuilds. Bursts (a dock with several devices, a
// sound server coming back, hot-plug storms) coalesce: a rebuild comes at
// once after a quiet spell, then at most one per minimumGap while marks keep
// coming, and a mark set after the last rebuild is always followed by one.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>

class StaleMark {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration minimumGap = std::chrono::milliseconds(250);

    // Any thread, any number of times.
    void Set();

    // The user-interface thread, for each pass: true when a rebuild is due
    // at now, which takes the mark; the caller then rebuilds. A mark set
    // while it rebuilds is kept for a later pass.
    bool TakeIfDue(Clock::time_point now);
    // How long from now until a kept mark falls due; none when unmarked.
    std::optional<Clock::duration> DueIn(Clock::time_point now) const;

  private:
    std::atomic<bool> stale{false};
    std::optional<Clock::time_point> lastRebuild;  // user-interface thread only
};
