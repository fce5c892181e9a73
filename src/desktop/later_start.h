// What a later start of the program asks of the running one: its window,
// shown, restored and focused (a docked window is pinned to its corner by the
// next frame, as always).
#pragma once

#include "window/draw_data.h"

// drawData must outlive the listening, which RemoveLaterStartListener ends.
void ListenForLaterStarts(DrawData& drawData);
void RemoveLaterStartListener(DrawData& drawData);
