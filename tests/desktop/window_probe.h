// The program's window as the X server and the window manager see it, through
// an X connection of the test's own, and the few things a user or a taskbar
// does to it from outside.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <X11/Xlib.h>

// One image of a window's _NET_WM_ICON: pixels as A << 24 | R << 16 | G << 8 | B.
struct WindowIcon {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

class WindowProbe {
  public:
    // Runs while a wait waits, for a program in this process to handle its
    // events; without one the wait sleeps on the X connection.
    using Pump = std::function<void()>;

    WindowProbe();
    ~WindowProbe();
    WindowProbe(const WindowProbe&) = delete;
    WindowProbe& operator=(const WindowProbe&) = delete;

    bool IsMapped(Window window);  // viewable: mapped, and its parents too
    bool IsIconic(Window window);  // WM_STATE IconicState
    bool HasFocus(Window window);
    // The atoms' names in a property of type ATOM, such as _NET_WM_STATE.
    std::vector<std::string> Atoms(Window window, const char* property);
    bool HasAtom(Window window, const char* property, const char* atom);
    // The values of a property of type CARDINAL, such as _NET_FRAME_EXTENTS.
    std::vector<long> Cardinals(Window window, const char* property);
    std::vector<WindowIcon> Icons(Window window);

    // Re-checks condition until it holds or the time is up.
    bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                   const Pump& pump = nullptr);

    // The top-level window of a process, once it has one (_NET_WM_PID).
    Window WaitForWindowOf(int pid, std::chrono::milliseconds timeout);

    // A window of the test's own, mapped and focused: the focus moves to it
    // as it does when the user clicks another window.
    Window OpenOtherWindow(const Pump& pump = nullptr);
    // What a taskbar or pager does when the user picks a window: the window
    // manager restores and focuses it.
    void ActivateFromTaskbar(Window window);
    // What a taskbar's close does: the window manager asks the client to close.
    void RequestClose(Window window);
    // Unmaps the window and tells the window manager, which lets go of it.
    void Withdraw(Window window);
    // True once the window's client has handled every event sent to it before
    // this call (a _NET_WM_PING round trip).
    bool ClientRoundTrip(Window window, const Pump& pump = nullptr);
    // True once the window manager has handled every request made before this
    // call (a _NET_REQUEST_FRAME_EXTENTS round trip).
    bool WindowManagerRoundTrip(const Pump& pump = nullptr);

  private:
    Atom AtomOf(const char* name);

    Display* display = nullptr;
    Window root = None;
    std::vector<Window> ownWindows;
};
