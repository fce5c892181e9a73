// For the layer's own threads: WakeFrameLoop says that a reading or a list the
// window shows has changed; it may be called from any thread, as often as
// changes come, and wakes the loop once until the loop takes its messages.
// DispatchPlatformMessages calls FrameWakeTaken before it runs them.
#pragma once

void WakeFrameLoop();
void FrameWakeTaken();
