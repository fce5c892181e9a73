// The application rows under an endpoint's row in a device window: one line
// "N apps" that opens and closes them (closed by default, remembered per
// endpoint), and when open a row per application: its icon and name, a mute
// toggle, its meter under a volume slider, and a chooser of the endpoint it
// plays on. They are table rows of the device window, drawn (and clipped) as
// its endpoint rows are.
#pragma once

#include "audio/audio_device.h"
#include "desktop/application_data.h"

// The side of an application's icon, in pixels, at the fonts' scale.
int ApplicationIconSize();
// Between frames: puts the icons loaded since the last call (or, after a
// change of scale, those of the new size) into the font atlas. True when the
// atlas was set up again, to be built and uploaded.
bool CoverApplicationIcons(ApplicationData& appData, bool scaled);

// How many table rows the endpoint's applications take: 0 with none, 1
// closed, 1 + the number of applications open.
int ApplicationLineCount(const ApplicationData& appData, const AudioDevice& device);
// Draws one of them: line 0 is the "N apps" line, line i the (i-1)th
// application. The caller holds the model's lock.
void DrawApplicationLine(ApplicationData& appData, const AudioDevice& device, Flow flow, int line);
