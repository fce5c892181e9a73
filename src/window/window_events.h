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
//
// Keys and characters are queued as they come and handed to the backend at
// the next frames, in order: ImGui 1.86 reads which keys are down once a
// frame, so a press and its release within one frame would never be seen.
// A frame takes events until one would change a key that already changed in
// it; the rest wait for the next frame, which the host starts at once since
// its input changed. The modifiers follow the state each key and button
// event carries, and every key is let go when a grab of another client (or
// the program's own hotkeys) takes the keyboard, whose releases the window
// then never sees.
#pragma once

#include <vector>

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

    // Something else took the keyboard (a global hotkey's grab): what the
    // window saw held is let go at the next frame, after the keys queued so
    // far.
    static void LetGoOfKeys();

    // Counts the events after which where the window stands may have
    // changed: a move, a resize, a monitor connected or gone, the focus
    // gained. What depends on the monitor's work area is looked up again
    // when the count moves, not on every frame. 0 when none is installed.
    static unsigned PlacementChanges();

    // Counts the pointer's and the keyboard's events (not the wheel's, which
    // ImGui's backend takes). 0 when none is installed.
    static unsigned InputEvents();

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
    static void OnKey(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void OnChar(GLFWwindow* window, unsigned int codepoint);

    struct KeyEvent {
        enum class Kind { key, character, modifiers, letGo } kind;
        int key = 0, scancode = 0, action = 0;
        int mods = 0;  // key: the modifiers held; modifiers: those held now
        unsigned codepoint = 0;
    };
    void ApplyKeys();
    void ApplyHeldModifiers(int mods);
    void Release(int key);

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
    std::vector<KeyEvent> keyQueue;
    unsigned placementChanges = 1;
    unsigned inputEvents = 0;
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
    void (*previousKey)(GLFWwindow*, int, int, int, int) = nullptr;
    void (*previousChar)(GLFWwindow*, unsigned int) = nullptr;
};
