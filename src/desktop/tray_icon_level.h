// What the tray icon shows of the default playback device: a level picture
// (muted, low, medium, high) and a tooltip naming the device and its volume.
// Pure: the caller reads the device and hands the reading over.
#pragma once

#include <optional>
#include <string>

#include "platform/tray_icon.h"

struct PlaybackReading {
    std::string device;   // its name, UTF-8
    float volume = 0.0f;  // 0..1, above 1 where the system boosts
    bool muted = false;
    bool operator==(const PlaybackReading&) const = default;
};

struct TrayIconState {
    TrayIconLevel level = TrayIconLevel::Muted;
    std::string toolTip;
    bool operator==(const TrayIconState&) const = default;
};

// The thresholds the system's own speaker icon uses: above two thirds is
// high, above one third medium, above zero low; zero or muted is muted.
TrayIconLevel TrayIconLevelOf(float volume, bool muted);
// "USB Headset: 40%", "USB Headset: muted"; without a default device
// "No playback device" and the muted picture.
TrayIconState TrayIconStateOf(const std::optional<PlaybackReading>& reading);
