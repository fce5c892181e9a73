// How long the frame loop waits for events after a pass: decided from what
// the pass found alone, with no window, clock or ImGui behind it. An event
// (input, the window, a wake from the platform layer) ends any wait early.
#pragma once

// What became of a pass's frame.
enum class PassOutcome {
    notDrawn,   // nothing can be drawn yet: the window has never been shown
    minimised,  // nothing to draw into: iconified or without area
    unchanged,  // it would have looked as the screen does: not presented
    presented,  // presented, with a layout that ImGui may settle over more frames
    // Presented, and only vertices moved or changed colour (a meter, a value
    // from outside): the same lists, commands and clip rectangles as before.
    presentedMoves,
    failed,  // the swapchain went stale: a new one, and the frame again
};

struct PassFindings {
    PassOutcome outcome = PassOutcome::unchanged;
    // The window is iconified as the pass ends (it may have been restored
    // while the draw callback waited).
    bool iconified = false;
    // ImGui was told of input since the pass before.
    bool inputArrived = false;
    // ImGui measures time itself: an item is active, a key or button is held.
    bool imguiTimes = false;
    // Seconds until ImGui saves changed settings, which only a frame sees;
    // 0 or less: no save pending.
    double settingsSaveIn = 0.0;
    // The longest wait while nothing on screen moves (IdleFrameWait).
    double idleWait = 0.0;
    // Asked for by a callback (work it put off); negative: nothing asked.
    double nextPassWithin = -1.0;
    // The window system asked for the picture again during the pass.
    bool repaintAsked = false;
};

// While ImGui measures time itself (a held key repeating, a text cursor
// blinking, a drag), it is given frames at the meters' rate.
inline constexpr double animationInterval = 1.0 / 30.0;

// A minimised window waits in the draw callback until the next event; this
// only keeps the loop from spinning should the callback not wait.
inline constexpr double minimisedInterval = 1.0 / 30.0;

// The meters' streams bring a peak about 30 times a second, each on a beat of
// its own; with several meters moving, a frame for every peak would present
// at the display's rate and show no peak sooner than at this rate.
inline constexpr double readingsInterval = 1.0 / 30.0;

// Seconds from a present to the earliest pass after it: the display's refresh
// interval, or after a pass that presented only moved readings (or nothing)
// with no input and nothing ImGui measures, readingsInterval. Input that
// comes meanwhile needs no more than the refresh interval.
double PresentSpacing(const PassFindings& pass, double refreshInterval);

// Seconds to wait for events before the next pass; 0: poll, and begin it at
// once; infinite: until the next event.
double FrameWait(const PassFindings& pass);
