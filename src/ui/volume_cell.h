// The volume cell of a device window's row, an endpoint's or an
// application's: a mute toggle, then the meter under a volume slider with the
// level in percent beside it, all dimmed while muted. The slider takes a
// typed percentage (Enter on the focused slider, or Ctrl+click), steps with
// the wheel under the pointer and with Left/Right while focused, and leaves a
// boost (a level above 1.0) alone until it is moved.
#pragma once

#include <functional>

#include <imgui.h>

#include "platform/audio_endpoints.h"

// What one cell shows, read for this frame, and how it changes it.
struct VolumeCell {
    float level = 0.0f;  // above 1.0 when boosted
    bool muted = false;
    float peak = 0.0f;
    float ceiling = 1.0f;  // the highest level that can be typed
    std::function<void(float level)> writeLevel;
    std::function<void(bool muted)> writeMute;
    std::function<void(float step)> step;  // the wheel's and the keys'
    // The ID scopes the mute toggle and the slider are made in, which keep
    // them (and a drag under way) theirs while the rows around them change.
    ImGuiID muteScope = 0;
    ImGuiID sliderScope = 0;
};

void DrawVolumeCell(const VolumeCell& cell, Flow flow);
