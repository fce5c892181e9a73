// How long the frame loop waits after a pass, from what the pass found.
#include "window/frame_wait.h"

#include <limits>
#include <ostream>

#include <gtest/gtest.h>

namespace {

// The cases choose their other times around this value: a save due in 0.2 cuts the wait short, one
// due in 3.0 leaves it at 0.5.
constexpr double idle = 0.5;
constexpr double infinity =
    std::numeric_limits<double>::infinity();  // the Linux layer's wait while nothing moves

// One row for either FrameWait or PresentSpacing; expected is the result of whichever function the
// suite calls. The name becomes part of the test's name, so it must be unique within its suite and
// hold only letters, digits and underscores.
struct WaitCase {
    const char* name;
    PassFindings pass;
    double expected;
};

// GoogleTest prints a failing parameter through this operator; without it the report would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const WaitCase& c) {
    return out << c.name;
}

// Sets just the outcome and the idle wait. Everything else keeps the defaults of PassFindings, so
// a default that shortened the wait would break StillFrameWaitsTheIdleWait.
PassFindings After(PassOutcome outcome) {
    PassFindings pass;
    pass.outcome = outcome;
    pass.idleWait = idle;
    return pass;
}

// The change runs after the base values are set, so a case can also replace the idle wait, as
// ShortIdleWaitStandsWhileImGuiMeasuresTime does.
template <typename Change>
PassFindings After(PassOutcome outcome, Change change) {
    PassFindings pass = After(outcome);
    change(pass);
    return pass;
}

class FrameWaitTest : public testing::TestWithParam<WaitCase> {};

// EXPECT_DOUBLE_EQ tolerates rounding in the last places and treats two equal infinities as equal,
// which the NeverShown case needs.
TEST_P(FrameWaitTest, Waits) {
    EXPECT_DOUBLE_EQ(FrameWait(GetParam().pass), GetParam().expected);
}

// Zero means different things in two fields: settingsSaveIn at 0.0 is no save pending and leaves
// the wait at 0.5, while nextPassWithin at 0.0 is work due now and gives 0.0. Otherwise the
// earlier time wins: 0.1 against 0.5 gives 0.1, and 2.0 against 0.5 gives 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameWaitTest,
    testing::Values(
        WaitCase{"StillFrameWaitsTheIdleWait", After(PassOutcome::unchanged), idle},
        WaitCase{"MovedMeterWaitsTheIdleWait", After(PassOutcome::presentedMoves), idle},
        WaitCase{"NewLayoutIsFollowedAtOnce", After(PassOutcome::presented), 0.0},
        WaitCase{"StaleSwapchainIsFollowedAtOnce", After(PassOutcome::failed), 0.0},
        WaitCase{"InputIsFollowedAtOnce",
                 After(PassOutcome::unchanged, [](auto& p) { p.inputArrived = true; }), 0.0},
        WaitCase{"InputAfterMovedMeterIsFollowedAtOnce",
                 After(PassOutcome::presentedMoves, [](auto& p) { p.inputArrived = true; }), 0.0},
        WaitCase{"ImGuiMeasuringTimeGetsAnimationFrames",
                 After(PassOutcome::unchanged, [](auto& p) { p.imguiTimes = true; }),
                 animationInterval},
        WaitCase{"ShortIdleWaitStandsWhileImGuiMeasuresTime",
                 After(PassOutcome::unchanged,
                       [](auto& p) {
                           // ImGui's need for animation frames is an upper limit on the wait, so
                           // an idle wait that is already shorter must not be stretched to
                           // animationInterval.
                           p.imguiTimes = true;
                           p.idleWait = 0.01;
                       }),
                 0.01},
        WaitCase{"PendingSaveGetsItsFrameOnTime",
                 After(PassOutcome::unchanged, [](auto& p) { p.settingsSaveIn = 0.2; }), 0.2},
        WaitCase{"LateSaveWaitsNoLongerThanIdle",
                 After(PassOutcome::unchanged, [](auto& p) { p.settingsSaveIn = 3.0; }), idle},
        WaitCase{"NoSavePendingAtZero",
                 After(PassOutcome::unchanged, [](auto& p) { p.settingsSaveIn = 0.0; }), idle},
        WaitCase{"PutOffWorkShortensTheWait",
                 After(PassOutcome::unchanged, [](auto& p) { p.nextPassWithin = 0.1; }), 0.1},
        WaitCase{"PutOffWorkDueNowPolls",
                 After(PassOutcome::unchanged, [](auto& p) { p.nextPassWithin = 0.0; }), 0.0},
        WaitCase{"PutOffWorkNeverLengthensTheWait",
                 After(PassOutcome::unchanged, [](auto& p) { p.nextPassWithin = 2.0; }), idle},
        WaitCase{"IconifiedWaitsTheMinimisedInterval",
                 After(PassOutcome::minimised, [](auto& p) { p.iconified = true; }),
                 minimisedInterval},
        WaitCase{"RestoredDuringThePassIsFollowedAtOnce", After(PassOutcome::minimised), 0.0},
        WaitCase{"IconifiedIgnoresImGuiAndTheSave",
                 After(PassOutcome::minimised,
                       [](auto& p) {
                           // The save time of 0.001 would give a very short wait if it counted, so
                           // getting minimisedInterval shows that it is passed over while
                           // iconified.
                           p.iconified = true;
                           p.imguiTimes = true;
                           p.settingsSaveIn = 0.001;
                       }),
                 minimisedInterval},
        WaitCase{"IconifiedStillRunsPutOffWork",
                 After(PassOutcome::minimised,
                       [](auto& p) {
                           // Unlike the save, put-off work still counts here, and its 0.01
                           // replaces the minimised interval.
                           p.iconified = true;
                           p.nextPassWithin = 0.01;
                       }),
                 0.01},
        WaitCase{"NeverShownWaitsForAnEvent", After(PassOutcome::notDrawn), infinity},
        WaitCase{"NeverShownStillRunsPutOffWork",
                 After(PassOutcome::notDrawn, [](auto& p) { p.nextPassWithin = 0.25; }), 0.25},
        WaitCase{"RepaintAskedDuringThePassPolls",
                 After(PassOutcome::unchanged, [](auto& p) { p.repaintAsked = true; }), 0.0},
        WaitCase{"RepaintAskedWhileIconifiedPolls",
                 After(PassOutcome::minimised,
                       [](auto& p) {
                           // A repaint request outranks the minimised interval, so the wait is
                           // zero even though the window is iconified.
                           p.iconified = true;
                           p.repaintAsked = true;
                       }),
                 0.0}),
    [](const testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// The refresh interval of a 60 Hz display, in seconds, handed to PresentSpacing as its second
// argument.
constexpr double refresh = 1.0 / 60.0;

class PresentSpacingTest : public testing::TestWithParam<WaitCase> {};

TEST_P(PresentSpacingTest, Spaces) {
    EXPECT_DOUBLE_EQ(PresentSpacing(GetParam().pass, refresh), GetParam().expected);
}

// Only passes that changed nothing but readings, or nothing at all, are held back to
// readingsInterval. Input or ImGui measuring time lifts that limit even when the outcome is
// presentedMoves, and the spacing falls back to one refresh.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresentSpacingTest,
    testing::Values(
        WaitCase{"MovedReadingsWaitForTheReadingsBeat", After(PassOutcome::presentedMoves),
                 readingsInterval},
        WaitCase{"UnchangedWaitsForTheReadingsBeat", After(PassOutcome::unchanged),
                 readingsInterval},
        WaitCase{"NewLayoutGetsTheNextRefresh", After(PassOutcome::presented), refresh},
        WaitCase{"StaleSwapchainGetsTheNextRefresh", After(PassOutcome::failed), refresh},
        WaitCase{"InputGetsTheNextRefresh",
                 After(PassOutcome::presentedMoves, [](auto& p) { p.inputArrived = true; }),
                 refresh},
        WaitCase{"ImGuiMeasuringTimeGetsTheNextRefresh",
                 After(PassOutcome::presentedMoves, [](auto& p) { p.imguiTimes = true; }),
                 refresh}),
    [](const testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// With a refresh of 0.1 the spacing is 0.1 rather than readingsInterval: the readings' beat may
// slow presenting down but never asks for frames faster than the display shows them.
TEST(PresentSpacingTest, SlowDisplayKeepsItsRefresh) {
    EXPECT_DOUBLE_EQ(PresentSpacing(After(PassOutcome::presentedMoves), 0.1), 0.1);
}

}  // namespace
