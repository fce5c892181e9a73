// The coalescing rule of the stale mark, on a clock the test moves.
#include <gtest/gtest.h>

#include <vector>

#include "audio/stale_mark.h"

namespace {

using namespace std::chrono_literals;
using Clock = StaleMark::Clock;

const Clock::time_point start{};

TEST(StaleMarkTest, UnmarkedListsAreNeverRebuilt) {
    StaleMark mark;
    EXPECT_FALSE(mark.DueIn(start));
    EXPECT_FALSE(mark.TakeIfDue(start));
    EXPECT_FALSE(mark.TakeIfDue(start + 1h));
}

TEST(StaleMarkTest, AMarkAfterAQuietSpellIsDueAtOnceAndTakenOnce) {
    StaleMark mark;
    mark.Set();
    mark.Set();
    EXPECT_EQ(mark.DueIn(start), Clock::duration::zero());
    EXPECT_TRUE(mark.TakeIfDue(start));
    EXPECT_FALSE(mark.TakeIfDue(start));
    EXPECT_FALSE(mark.DueIn(start + 1s));

    mark.Set();  // long after the last rebuild
    EXPECT_TRUE(mark.TakeIfDue(start + 1s));
}

// A mark set while the rebuild runs (after the take) stands for a change the
// rebuild may have missed: it is kept and falls due a gap later.
TEST(StaleMarkTest, AMarkSetAfterTheTakeIsKeptForTheNextGap) {
    StaleMark mark;
    mark.Set();
    ASSERT_TRUE(mark.TakeIfDue(start));
    mark.Set();
    EXPECT_EQ(mark.DueIn(start + 100ms), StaleMark::minimumGap - 100ms);
    EXPECT_FALSE(mark.TakeIfDue(start + StaleMark::minimumGap - 1ms));
    EXPECT_TRUE(mark.TakeIfDue(start + StaleMark::minimumGap));
}

struct StormCase {
    const char* label;
    Clock::duration markEvery;
    Clock::duration passEvery;  // how often the user-interface thread looks
};

class StormTest : public testing::TestWithParam<StormCase> {};

// Marks keep coming for two seconds; the passes come as often as the case
// says, and each pass that finds the mark not yet due waits no longer than
// DueIn says. No two rebuilds less than the gap apart, and the last mark is
// followed by a rebuild within the gap.
TEST_P(StormTest, AtMostOneRebuildPerGapAndTheLastMarkIsFollowedByOne) {
    const StormCase& c = GetParam();
    StaleMark mark;
    std::vector<Clock::time_point> rebuilds;
    Clock::time_point lastMark;
    Clock::time_point nextMark = start;
    const Clock::time_point stormEnd = start + 2s;
    for (Clock::time_point now = start; now < stormEnd + 1s;) {
        if (now >= nextMark && now < stormEnd) {
            mark.Set();
            lastMark = now;
            nextMark = now + c.markEvery;
        }
        if (mark.TakeIfDue(now)) rebuilds.push_back(now);
        Clock::time_point next = now + c.passEvery;
        if (auto dueIn = mark.DueIn(now)) next = std::min(next, now + *dueIn);
        if (nextMark < stormEnd) next = std::min(next, nextMark);
        now = std::max(next, now + 1ms);
    }
    ASSERT_FALSE(rebuilds.empty());
    EXPECT_EQ(rebuilds.front(), start) << "the first mark waits for nothing";
    for (size_t i = 1; i < rebuilds.size(); ++i) {
        EXPECT_GE(rebuilds[i] - rebuilds[i - 1], StaleMark::minimumGap) << "rebuild " << i;
    }
    EXPECT_GE(rebuilds.back(), lastMark);
    EXPECT_LE(rebuilds.back() - lastMark, StaleMark::minimumGap);
    EXPECT_LE(rebuilds.size(), 2s / StaleMark::minimumGap + 1);
}

INSTANTIATE_TEST_SUITE_P(Storms, StormTest,
                         testing::Values(StormCase{"every_millisecond", 1ms, 500ms},
                                         StormCase{"every_100ms_frames_at_30hz", 100ms, 33ms},
                                         StormCase{"every_249ms", 249ms, 500ms}),
                         [](const auto& info) { return info.param.label; });

}  // namespace
