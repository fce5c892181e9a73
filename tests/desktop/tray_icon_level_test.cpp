// What the tray icon shows of the default playback device: the level's
// thresholds at and around their edges, and the tooltip.
#include "desktop/tray_icon_level.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

struct LevelCase {
    float volume;
    bool muted;
    TrayIconLevel level;
};

TEST(TrayIconLevel, FollowsTheVolumeAndTheMute) {
    // Each third belongs to the level below it: exactly 1/3 is still Low, and the next float above
    // it is Medium. The same holds for 2/3 between Medium and High.
    const float third = 1.0f / 3.0f;
    const float twoThirds = 2.0f / 3.0f;
    // The mute wins over the volume, so 1.0 muted is Muted. NaN compares false with everything, so
    // it would slip past plain threshold checks; it has to give Muted too.
    const LevelCase cases[] = {
        {0.0f, false, TrayIconLevel::Muted},
        {0.01f, false, TrayIconLevel::Low},
        {third, false, TrayIconLevel::Low},
        {std::nextafter(third, 1.0f), false, TrayIconLevel::Medium},
        {0.5f, false, TrayIconLevel::Medium},
        {twoThirds, false, TrayIconLevel::Medium},
        {std::nextafter(twoThirds, 1.0f), false, TrayIconLevel::High},
        {1.0f, false, TrayIconLevel::High},
        {1.5f, false, TrayIconLevel::High},  // boosted
        {1.0f, true, TrayIconLevel::Muted},
        {0.2f, true, TrayIconLevel::Muted},
        {std::numeric_limits<float>::quiet_NaN(), false, TrayIconLevel::Muted},
    };
    for (const LevelCase& c : cases) {
        EXPECT_EQ(TrayIconLevelOf(c.volume, c.muted), c.level)
            << "volume " << c.volume << (c.muted ? ", muted" : "");
    }
}

struct StateCase {
    // Empty when there is no playback device.
    std::optional<PlaybackReading> reading;
    TrayIconState state;
};

TEST(TrayIconLevel, TooltipNamesTheDeviceAndItsLevel) {
    // The percentage is rounded while the level follows the unrounded volume: 0.005 shows as 1%
    // and is Low, not Muted. Above full volume the number is not capped, so 1.53 shows as 153%.
    const StateCase cases[] = {
        {PlaybackReading{"USB Headset", 0.4f, false}, {TrayIconLevel::Medium, "USB Headset: 40%"}},
        {PlaybackReading{"USB Headset", 0.4f, true}, {TrayIconLevel::Muted, "USB Headset: muted"}},
        {PlaybackReading{"Speakers", 0.005f, false}, {TrayIconLevel::Low, "Speakers: 1%"}},
        {PlaybackReading{"Speakers", 1.53f, false}, {TrayIconLevel::High, "Speakers: 153%"}},
        {PlaybackReading{"Lautsprecher (Rückseite)", 0.0f, false},
         {TrayIconLevel::Muted, "Lautsprecher (Rückseite): 0%"}},
        {std::nullopt, {TrayIconLevel::Muted, "No playback device"}},
    };
    for (const StateCase& c : cases) {
        EXPECT_EQ(TrayIconStateOf(c.reading), c.state) << c.state.toolTip;
    }
}

}  // namespace
