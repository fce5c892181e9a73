// What Dear ImGui needs of the window on every frame, kept from GLFW's events
// instead of asked for.
//
// Dear ImGui's GLFW backend asks the window system for the window's size, its
// framebuffer's size, the focus and the pointer's position on every new frame
// (on X11 four round trips to the server), and sets the pointer's shape on
// every frame. This keeps all of them from the events and feeds them to ImGui
// itself, so that a frame in which nothing happened asks nothing of the
// window system. The backend still installs its event callbacks and handles
// keys, characters, the wheel, focus and the clipboard; its per-frame step
// (ImGui_ImplGlfw_NewFrame) is not called.
//
// Provides: the window and framebuffer sizes, the iconified state, the
// focus, the pointer's position and buttons, the pointer's shape (set only
// when it changes), ImGui's frame time. Not provided: gamepads (the program
// does not enable gamepad navigation).
#pragma once

#include "window/size_request.h"

struct GLFWwindow;
struct GLFWcursor;
struct GLFWmonitor;

// Installs its callbacks on the window after ImGui's GLFW backend has
// installed its own; each calls the callback it took the place of first.
// Callbacks installed later for the same events must do the same. One at a
// time: GLFW's callbacks carry only the window, and they find the record
// that installed them.
class WindowEvents {
  public:
    explicit WindowEvents(GLFWwindow* window);
    ~WindowEvents();
    WindowEvents(const WindowEvents&) = delete;
    WindowEvents& operator=(const WindowEvents&) = delete;

    // In place of ImGui_ImplGlfw_NewFrame, before ImGui::NewFrame.
    void NewFrame();

    WindowSize FramebufferSize() const { return framebuffer; }
    WindowSize Size() const { return size; }
    bool Iconified() const { return iconified; }

    // Counts the events after which where the window stands may have
    // changed: a move, a resize, a monitor connected or gone, the focus
    // gained. What depends on the monitor's work area is looked up again
    // when the count moves, not on every frame. 0 when none is installed.
    static unsigned PlacementChanges();

  private:
    static void OnFramebufferSize(GLFWwindow* window, int width, int height);
    static void OnWindowSize(GLFWwindow* window, int width, int height);
    static void OnWindowPos(GLFWwindow* window, int x, int y);
    static void OnMonitor(GLFWmonitor* monitor, int event);
    static void OnIconify(GLFWwindow* window, int iconified);
    static void OnFocus(GLFWwindow* window, int focused);
    static void OnCursorEnter(GLFWwindow* window, int entered);
    static void OnCursorPos(GLFWwindow* window, double x, double y);
    static void OnMouseButton(GLFWwindow* window, int button, int action, int mods);

    void UpdatePointer();
    void UpdateCursorShape();

    GLFWwindow* window;
    WindowSize framebuffer = {};
    WindowSize size = {};
    bool iconified = false;
    bool focused = false;
    bool pointerInside = false;
    double pointerX = 0.0, pointerY = 0.0;
    bool pressed[5] = {};  // since the last frame, however short the press
    unsigned placementChanges = 1;
    double lastFrameTime = 0.0;

    static constexpr int noShape = -2;  // ImGuiMouseCursor_None is -1
    int appliedShape = noShape;
    GLFWcursor* cursors[9] = {};  // by ImGuiMouseCursor

    // What each callback took the place of.
    void (*previousFramebufferSize)(GLFWwindow*, int, int) = nullptr;
    void (*previousWindowSize)(GLFWwindow*, int, int) = nullptr;
    void (*previousWindowPos)(GLFWwindow*, int, int) = nullptr;
    void (*previousMonitor)(GLFWmonitor*, int) = nullptr;
    void (*previousIconify)(GLFWwindow*, int) = nullptr;
    void (*previousFocus)(GLFWwindow*, int) = nullptr;
    void (*previousCursorEnter)(GLFWwindow*, int) = nullptr;
    void (*previousCursorPos)(GLFWwindow*, double, double) = nullptr;
    void (*previousMouseButton)(GLFWwindow*, int, int, int) = nullptr;
};
