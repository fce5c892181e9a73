// The draw callback, and the parts of it that need no window of their own,
// so that they can be driven headless.
#pragma once

#include <cfloat>

#include "desktop/application_data.h"
#include "window/draw_data.h"

// The window host runs this once per frame.
void AppDraw(DrawData& drawData, ApplicationData& appData);

// The window host runs this between frames: the fonts when the atlas has none
// yet (the first time the window is to be drawn), the rebuild of lists the
// listener marked stale, when due, then the fonts for the names listed. True
// when the font atlas was set up anew.
bool AppPrepare(DrawData& drawData, ApplicationData& appData);

// The window host runs this instead while nothing can be drawn (started in
// the tray, the window not shown yet): the rebuild of stale lists, a pending
// settings save, the tray menu's checkmarks.
void AppIdle(DrawData& drawData, ApplicationData& appData);

// The menu bar and both device windows stacked under it; sets drawData.height
// to what they need, at most heightLimit: taller device windows scroll.
void DrawInterface(DrawData& drawData, ApplicationData& appData, float heightLimit = FLT_MAX);

// The heights of the two device windows, 0 for one that fits its content:
// both fit while their content does (playbackFit and recordingFit tall)
// within room, which is otherwise shared out among them.
struct DeviceWindowHeights {
    float playback;
    float recording;
};
DeviceWindowHeights SplitDeviceWindowHeights(float room, float playbackFit, float recordingFit);
