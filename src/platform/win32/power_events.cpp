// WatchForResume on Windows: the system broadcasts WM_POWERBROADCAST with
// PBT_APMRESUMEAUTOMATIC to every top-level window after any wake; a
// WH_CALLWNDPROC hook of the user-interface thread sees it on its way to our
// window, so GLFW's window procedure is left alone. Suspend and the other
// power notices are ignored.
#include "platform/power_events.h"

#include "platform/win32/win32_system.h"

namespace {

void (*resumeCallback)(void*) = nullptr;
void* resumeContext = nullptr;

LRESULT CALLBACK ResumeHookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (sent->message == WM_POWERBROADCAST && sent->wParam == PBT_APMRESUMEAUTOMATIC) {
            resumeCallback(resumeContext);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

void WatchForResume(void (*onResume)(void*), void* context) {
    resumeCallback = onResume;
    resumeContext = context;
    // A hook that cannot be installed leaves only the wake unseen.
    SetWindowsHookExW(WH_CALLWNDPROC, ResumeHookProc, GetModuleHandleW(nullptr),
                      GetCurrentThreadId());
}
