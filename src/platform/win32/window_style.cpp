// The window's kind and icon on Windows.
//
// Provides: RestyleWindow as ShowWindow SW_HIDE, SetWindowLongPtrW with
// GWL_EXSTYLE (WS_EX_TOOLWINDOW alone for a tool window, 0 for a normal one:
// the whole extended style is replaced), ShowWindow SW_SHOW, which shows the
// window with the focus; the focus events come inside these calls.
// SetWindowKind: the SetWindowLongPtrW alone. SetProgramWindowIcon: icon
// group 109 loaded by LoadImageW at 64 and at 32 pixels, sent as WM_SETICON
// ICON_BIG (64), ICON_SMALL and ICON_SMALL2 (32); the icons are never freed,
// the window uses them until the process ends.
// Cannot: a taskbar button that comes or goes without the window being shown
// again (the shell decides as it shows a window).
#include "platform/window_style.h"

#include "platform/win32/win32_system.h"

#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

namespace {

constexpr WORD programIconId = 109;

LONG_PTR ExtendedStyle(WindowKind kind) {
    return kind == WindowKind::tool ? WS_EX_TOOLWINDOW : 0;
}

}  // namespace

void RestyleWindow(GLFWwindow* window, WindowKind kind) {
    const HWND native = glfwGetWin32Window(window);
    ShowWindow(native, SW_HIDE);
    SetWindowLongPtrW(native, GWL_EXSTYLE, ExtendedStyle(kind));
    ShowWindow(native, SW_SHOW);
}

void SetWindowKind(GLFWwindow* window, WindowKind kind) {
    SetWindowLongPtrW(glfwGetWin32Window(window), GWL_EXSTYLE, ExtendedStyle(kind));
}

void SetProgramWindowIcon(GLFWwindow* window) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const HWND native = glfwGetWin32Window(window);
    const HANDLE bigIcon =
        LoadImageW(instance, MAKEINTRESOURCEW(programIconId), IMAGE_ICON, 64, 64, LR_DEFAULTCOLOR);
    const HANDLE smallIcon =
        LoadImageW(instance, MAKEINTRESOURCEW(programIconId), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR);
    SendMessageW(native, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
    SendMessageW(native, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
    SendMessageW(native, WM_SETICON, ICON_SMALL2, reinterpret_cast<LPARAM>(smallIcon));
}
