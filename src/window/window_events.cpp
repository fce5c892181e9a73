#include "window/window_events.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <iterator>

#include <imgui.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace {

WindowEvents* installed = nullptr;

static_assert(sizeof(ImGuiIO::MouseDown) == 5 * sizeof(bool));
static_assert(ImGuiMouseCursor_COUNT == 9);

// GLFW 3.3 has these five shapes; the rest fall back to the arrow.
int GlfwShape(ImGuiMouseCursor shape) {
    switch (shape) {
        case ImGuiMouseCursor_TextInput:
            return GLFW_IBEAM_CURSOR;
        case ImGuiMouseCursor_ResizeNS:
            return GLFW_VRESIZE_CURSOR;
        case ImGuiMouseCursor_ResizeEW:
            return GLFW_HRESIZE_CURSOR;
        case ImGuiMouseCursor_Hand:
            return GLFW_HAND_CURSOR;
        default:
            return GLFW_ARROW_CURSOR;
    }
}

}  // namespace

WindowEvents::WindowEvents(GLFWwindow* glfwWindow) : window(glfwWindow) {
    installed = this;
    // The state as it is now, asked once; events keep it from here on.
    glfwGetFramebufferSize(window, &framebuffer.width, &framebuffer.height);
    glfwGetWindowSize(window, &size.width, &size.height);
    iconified = glfwGetWindowAttrib(window, GLFW_ICONIFIED) == GLFW_TRUE;
    focused = glfwGetWindowAttrib(window, GLFW_FOCUSED) == GLFW_TRUE;

    // A cursor theme may lack a shape; GLFW would report that as an error,
    // and the arrow serves instead.
    GLFWerrorfun errorCallback = glfwSetErrorCallback(nullptr);
    for (int shape = 0; shape < ImGuiMouseCursor_COUNT; shape++) {
        cursors[shape] = glfwCreateStandardCursor(GlfwShape(shape));
    }
    glfwSetErrorCallback(errorCallback);

    previousFramebufferSize = glfwSetFramebufferSizeCallback(window, OnFramebufferSize);
    previousWindowSize = glfwSetWindowSizeCallback(window, OnWindowSize);
    previousWindowPos = glfwSetWindowPosCallback(window, OnWindowPos);
    previousMonitor = glfwSetMonitorCallback(OnMonitor);
    previousIconify = glfwSetWindowIconifyCallback(window, OnIconify);
    previousFocus = glfwSetWindowFocusCallback(window, OnFocus);
    previousCursorEnter = glfwSetCursorEnterCallback(window, OnCursorEnter);
    previousCursorPos = glfwSetCursorPosCallback(window, OnCursorPos);
    previousMouseButton = glfwSetMouseButtonCallback(window, OnMouseButton);
    previousKey = glfwSetKeyCallback(window, OnKey);
    previousChar = glfwSetCharCallback(window, OnChar);
}

// The window's callbacks are left as they are: the window is destroyed next,
// and no events are handled before that. The monitor callback is GLFW's own.
WindowEvents::~WindowEvents() {
    glfwSetMonitorCallback(previousMonitor);
    for (GLFWcursor* cursor : cursors) glfwDestroyCursor(cursor);
    installed = nullptr;
}

void WindowEvents::OnFramebufferSize(GLFWwindow* window, int width, int height) {
    if (installed == nullptr) return;
    if (installed->previousFramebufferSize)
        installed->previousFramebufferSize(window, width, height);
    installed->framebuffer = {width, height};
}

void WindowEvents::OnWindowSize(GLFWwindow* window, int width, int height) {
    if (installed == nullptr) return;
    if (installed->previousWindowSize) installed->previousWindowSize(window, width, height);
    installed->size = {width, height};
    installed->placementChanges++;
}

void WindowEvents::OnWindowPos(GLFWwindow* window, int x, int y) {
    if (installed == nullptr) return;
    if (installed->previousWindowPos) installed->previousWindowPos(window, x, y);
    installed->placementChanges++;
}

void WindowEvents::OnMonitor(GLFWmonitor* monitor, int event) {
    if (installed == nullptr) return;
    if (installed->previousMonitor) installed->previousMonitor(monitor, event);
    installed->placementChanges++;
}

unsigned WindowEvents::PlacementChanges() {
    return installed != nullptr ? installed->placementChanges : 0;
}

unsigned WindowEvents::InputEvents() {
    return installed != nullptr ? installed->inputEvents : 0;
}

void WindowEvents::OnIconify(GLFWwindow* window, int iconified) {
    if (installed == nullptr) return;
    if (installed->previousIconify) installed->previousIconify(window, iconified);
    installed->iconified = iconified == GLFW_TRUE;
}

void WindowEvents::OnFocus(GLFWwindow* window, int focused) {
    if (installed == nullptr) return;
    if (installed->previousFocus) installed->previousFocus(window, focused);
    installed->focused = focused == GLFW_TRUE;
    if (installed->focused) installed->placementChanges++;
}

void WindowEvents::OnCursorEnter(GLFWwindow* window, int entered) {
    if (installed == nullptr) return;
    if (installed->previousCursorEnter) installed->previousCursorEnter(window, entered);
    installed->pointerInside = entered == GLFW_TRUE;
    installed->inputEvents++;
}

void WindowEvents::OnCursorPos(GLFWwindow* window, double x, double y) {
    if (installed == nullptr) return;
    if (installed->previousCursorPos) installed->previousCursorPos(window, x, y);
    installed->pointerX = x;
    installed->pointerY = y;
    installed->inputEvents++;
}

void WindowEvents::OnMouseButton(GLFWwindow* window, int button, int action, int mods) {
    if (installed == nullptr) return;
    if (installed->previousMouseButton)
        installed->previousMouseButton(window, button, action, mods);
    if (action == GLFW_PRESS && button >= 0 &&
        button < static_cast<int>(std::size(installed->pressed))) {
        installed->pressed[button] = true;
    }
    // A Ctrl+click only while Ctrl is held now.
    installed->keyQueue.push_back({KeyEvent::Kind::modifiers, 0, 0, 0, mods, 0});
    installed->inputEvents++;
}

// Queued, and handed to the callbacks taken over when a frame applies them.
void WindowEvents::OnKey(GLFWwindow*, int key, int scancode, int action, int mods) {
    if (installed == nullptr) return;
    installed->keyQueue.push_back({KeyEvent::Kind::key, key, scancode, action, mods, 0});
    installed->inputEvents++;
}

void WindowEvents::OnChar(GLFWwindow*, unsigned int codepoint) {
    if (installed == nullptr) return;
    installed->keyQueue.push_back({KeyEvent::Kind::character, 0, 0, 0, 0, codepoint});
    installed->inputEvents++;
}

void WindowEvents::LetGoOfKeys() {
    if (installed == nullptr) return;
    installed->keyQueue.push_back({KeyEvent::Kind::letGo, 0, 0, 0, 0, 0});
}

namespace {

bool IsModifierKey(int key) {
    return (key >= GLFW_KEY_LEFT_SHIFT && key <= GLFW_KEY_RIGHT_SUPER);
}

}  // namespace

// Through the backend's own callback, which keeps ImGui's modifiers in step
// with the keys it has down.
void WindowEvents::Release(int key) {
    const ImGuiIO& io = ImGui::GetIO();
    if (key < 0 || key >= static_cast<int>(std::size(io.KeysDown)) || !io.KeysDown[key]) return;
    if (previousKey) previousKey(window, key, 0, GLFW_RELEASE, 0);
}

// A modifier the event says is not held is let go of, whatever ImGui saw of
// its keys: their release may have gone to a grab.
void WindowEvents::ApplyHeldModifiers(int mods) {
    struct Modifier {
        int mod, left, right;
    };
    constexpr Modifier modifiers[] = {
        {GLFW_MOD_CONTROL, GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL},
        {GLFW_MOD_SHIFT, GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT},
        {GLFW_MOD_ALT, GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT},
        {GLFW_MOD_SUPER, GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER},
    };
    for (const Modifier& modifier : modifiers) {
        if ((mods & modifier.mod) != 0) continue;
        Release(modifier.left);
        Release(modifier.right);
    }
}

// In order, until an event would change a key a second time in this frame.
void WindowEvents::ApplyKeys() {
    const ImGuiIO& io = ImGui::GetIO();
    std::vector<int> changed;
    size_t applied = 0;
    for (; applied < keyQueue.size(); ++applied) {
        const KeyEvent& event = keyQueue[applied];
        if (event.kind == KeyEvent::Kind::key) {
            const bool inRange =
                event.key >= 0 && event.key < static_cast<int>(std::size(io.KeysDown));
            const bool changes = inRange && event.action != GLFW_REPEAT &&
                                 io.KeysDown[event.key] != (event.action == GLFW_PRESS);
            if (changes && std::find(changed.begin(), changed.end(), event.key) != changed.end())
                break;
            // The state before the event: the modifier pressed or released
            // itself is not in it on every platform.
            if (!IsModifierKey(event.key)) ApplyHeldModifiers(event.mods);
            if (changes) changed.push_back(event.key);
            if (previousKey)
                previousKey(window, event.key, event.scancode, event.action, event.mods);
        } else if (event.kind == KeyEvent::Kind::character) {
            if (previousChar) previousChar(window, event.codepoint);
        } else if (event.kind == KeyEvent::Kind::modifiers) {
            ApplyHeldModifiers(event.mods);
        } else {
            for (int key = 0; key < static_cast<int>(std::size(io.KeysDown)); ++key) Release(key);
        }
    }
    keyQueue.erase(keyQueue.begin(), keyQueue.begin() + static_cast<std::ptrdiff_t>(applied));
}

void WindowEvents::NewFrame() {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(size.width), static_cast<float>(size.height));
    if (size.width > 0 && size.height > 0) {
        io.DisplayFramebufferScale =
            ImVec2(static_cast<float>(framebuffer.width) / static_cast<float>(size.width),
                   static_cast<float>(framebuffer.height) / static_cast<float>(size.height));
    }

    const double now = glfwGetTime();
    io.DeltaTime = lastFrameTime > 0.0 ? static_cast<float>(now - lastFrameTime) : 1.0f / 60.0f;
    lastFrameTime = now;

    ApplyKeys();
    UpdatePointer();
    UpdateCursorShape();
    // ImGui fills these from the keyboard each frame and expects them
    // cleared; no gamepad adds to them.
    std::memset(io.NavInputs, 0, sizeof(io.NavInputs));
}

// GLFW keeps the buttons' state from its events. A press held for less than
// a frame still counts as held in that frame, so that its click is not lost.
void WindowEvents::UpdatePointer() {
    ImGuiIO& io = ImGui::GetIO();
    bool held = false;
    for (int button = 0; button < static_cast<int>(std::size(pressed)); button++) {
        io.MouseDown[button] = pressed[button] || glfwGetMouseButton(window, button) == GLFW_PRESS;
        pressed[button] = false;
        held = held || io.MouseDown[button];
    }

    if (io.WantSetMousePos && focused) {
        pointerX = io.MousePos.x;
        pointerY = io.MousePos.y;
        glfwSetCursorPos(window, pointerX, pointerY);
    }
    // Outside the window the pointer is ImGui's only while a button is held:
    // the window system then reports its moves to the window that took the
    // press, and a drag goes on.
    io.MousePos = pointerInside || held
                      ? ImVec2(static_cast<float>(pointerX), static_cast<float>(pointerY))
                      : ImVec2(-FLT_MAX, -FLT_MAX);
}

// The shape ImGui chose in the last frame, set only when it changed: on X11
// each setting is a request to the server.
void WindowEvents::UpdateCursorShape() {
    const ImGuiIO& io = ImGui::GetIO();
    if ((io.ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange) != 0 ||
        glfwGetInputMode(window, GLFW_CURSOR) == GLFW_CURSOR_DISABLED) {
        return;
    }
    const ImGuiMouseCursor shape =
        io.MouseDrawCursor ? ImGuiMouseCursor_None : ImGui::GetMouseCursor();
    if (shape == appliedShape) return;
    appliedShape = shape;
    if (shape == ImGuiMouseCursor_None) {
        glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
        return;
    }
    GLFWcursor* cursor =
        cursors[shape] != nullptr ? cursors[shape] : cursors[ImGuiMouseCursor_Arrow];
    glfwSetCursor(window, cursor);
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
}
