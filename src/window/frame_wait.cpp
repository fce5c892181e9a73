#include "window/frame_wait.h"

#include <algorithm>
#include <limits>

namespace {

// Nothing on screen moves: only time, or an event, brings a change.
double WaitWithNothingMoving(const PassFindings& pass) {
    double wait = pass.idleWait;
    if (pass.imguiTimes) wait = std::min(wait, animationInterval);
    if (pass.settingsSaveIn > 0.0) wait = std::min(wait, pass.settingsSaveIn);
    return wait;
}

double WaitAfter(const PassFindings& pass) {
    switch (pass.outcome) {
        case PassOutcome::notDrawn:
            // Only an event (a show among them) changes anything.
            return std::numeric_limits<double>::infinity();
        case PassOutcome::minimised:
            // Restored meanwhile: its picture comes with the next pass.
            return pass.iconified ? minimisedInterval : 0.0;
        case PassOutcome::presented:
        case PassOutcome::failed:
            return 0.0;
        case PassOutcome::presentedMoves:
            // ImGui's layout stood still, so only input settles over more
            // frames.
        case PassOutcome::unchanged:
            return pass.inputArrived ? 0.0 : WaitWithNothingMoving(pass);
    }
    return 0.0;
}

}  // namespace

double FrameWait(const PassFindings& pass) {
    double wait = WaitAfter(pass);
    if (pass.nextPassWithin >= 0.0) wait = std::min(wait, pass.nextPassWithin);
    // The window shows nothing until the next pass.
    if (pass.repaintAsked) wait = 0.0;
    return wait;
}

double PresentSpacing(const PassFindings& pass, double refreshInterval) {
    const bool readingsOnly =
        pass.outcome == PassOutcome::presentedMoves || pass.outcome == PassOutcome::unchanged;
    if (!readingsOnly || pass.inputArrived || pass.imguiTimes) return refreshInterval;
    return std::max(refreshInterval, readingsInterval);
}
