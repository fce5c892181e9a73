/*
 * Turns one reading of the playback device into the tray icon's picture and tooltip, keeping
 * nothing between calls.
 */
#include "desktop/tray_icon_level.h"

#include <cmath>

TrayIconLevel TrayIconLevelOf(float volume, bool muted) {
    // NaN compares false everywhere and so lands on muted, as nothing heard.
    if (muted || !(volume > 0.0f)) return TrayIconLevel::Muted;
    // The bounds are strict and tested from the top: 0.5 fails here and becomes Medium.
    if (volume > 2.0f / 3.0f) return TrayIconLevel::High;
    if (volume > 1.0f / 3.0f) return TrayIconLevel::Medium;
    return TrayIconLevel::Low;
}

TrayIconState TrayIconStateOf(const std::optional<PlaybackReading>& reading) {
    if (!reading) return {TrayIconLevel::Muted, "No playback device"};
    TrayIconState state;
    state.level = TrayIconLevelOf(reading->volume, reading->muted);
    if (reading->muted) {
        state.toolTip = reading->device + ": muted";
    } else {
        // lround has no defined result for NaN or infinity, so these read 0%.
        const float percent = std::isfinite(reading->volume) ? reading->volume * 100.0f : 0.0f;
        state.toolTip = reading->device + ": " + std::to_string(std::lround(percent)) + "%";
    }
    return state;
}
