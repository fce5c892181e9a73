// WatchForResume on Windows: which power notices sent to a window of the
// thread count as a wake.
#include <gtest/gtest.h>

#include "platform/power_events.h"
#include "platform/win32/win32_system.h"

namespace {

// One row of the table: the notice sent as WM_POWERBROADCAST's wParam, and how many times the
// callback must have run afterwards.
struct NoticeCase {
    const char* label;
    WPARAM event;
    int wakes;
};

class PowerEventsTest : public testing::TestWithParam<NoticeCase> {
  protected:
    static void SetUpTestSuite() {
        WNDCLASSW windowClass = {};
        // The window's own procedure counts nothing, so a wake can only come from the callback
        // given to WatchForResume.
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"PowerEventsTest";
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, L"PowerEventsTest", L"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        WatchForResume([](void*) { ++wakes; }, nullptr);
    }
    static void TearDownTestSuite() { DestroyWindow(window); }

    static inline HWND window = nullptr;
    // Static because the callback captures nothing and one window and one watch serve all the
    // cases.
    static inline int wakes = 0;
};

TEST_P(PowerEventsTest, OnlyTheResumeNoticeCountsAsAWake) {
    // The suite's set-up checks no result, so a failed registration or creation shows here.
    ASSERT_NE(window, nullptr);
    // Without this the 1 from "resume" would carry over into the cases expecting 0.
    wakes = 0;
    SendMessageW(window, WM_POWERBROADCAST, GetParam().event, 0);
    EXPECT_EQ(wakes, GetParam().wakes);
}

// Windows follows the automatic notice with PBT_APMRESUMESUSPEND when a user is present; expecting
// 1 and 0 keeps that wake from counting twice. Labels become test names, so they must be unique,
// with only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Notices, PowerEventsTest,
                         testing::Values(NoticeCase{"resume", PBT_APMRESUMEAUTOMATIC, 1},
                                         NoticeCase{"resume_by_the_user", PBT_APMRESUMESUSPEND, 0},
                                         NoticeCase{"suspend", PBT_APMSUSPEND, 0},
                                         NoticeCase{"power_source", PBT_APMPOWERSTATUSCHANGE, 0}),
                         [](const auto& info) { return info.param.label; });

}  // namespace
