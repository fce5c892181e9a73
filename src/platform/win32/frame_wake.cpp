// SetFrameWake, IdleFrameWait on Windows: the meters and volumes are read from
// Core Audio as each frame is built and no thread reports their changes, so
// the loop samples them at about the rate a meter is drawn; the notification
// threads' list edits show at the next sample too. The wake is never called.
#include "platform/frame_wake.h"
#include "platform/win32/win32_system.h"

namespace {
constexpr double meterSamplingInterval = 1.0 / 30.0;
}  // namespace

void SetFrameWake(void (*)()) {}

double IdleFrameWait() {
    return meterSamplingInterval;
}
