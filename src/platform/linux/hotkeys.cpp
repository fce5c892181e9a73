// Global hotkeys on X11: a key grab on the root window.
//
// Provides: RegisterHotkey as XGrabKey of the key's code with the binding's
// modifiers, four times, so that NumLock and CapsLock being on do not hide
// the combination; a combination another client grabbed first answers
// BadAccess, which is reported as heldElsewhere and leaves no half grab.
// Presses come on a connection of the layer's own, read only on the
// user-interface thread: a watch thread waits until that connection has
// something to read, queues one read for the user-interface thread (which
// wakes the frame loop) and waits for it before it looks again. A key held
// down repeats nothing: the server reports auto-repeat as presses without
// releases, and only the first press counts.
// IsSystemCombination: Ctrl+Alt+F1 to F12, which the server's keyboard map
// turns into a switch of virtual terminals and never delivers.
// In a Wayland session the X server sees keys only while one of its own
// windows has the focus, so there the hotkeys go through the desktop portal's
// GlobalShortcuts (linux/global_shortcuts_portal.cpp) where it offers them;
// where it does not, StartHotkeys says once that global hotkeys are
// unavailable.
// StartKeyCapture: XGrabKeyboard of the root window on the same connection;
// the presses it brings are read as the hotkeys' are, and while it lasts no
// hotkey acts.
// Cannot: keys the server's keyboard map lacks (unsupported).
#include "platform/hotkeys.h"

#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "platform/linux/global_shortcuts_portal.h"
#include "platform/linux/ui_queue.h"

extern "C" Display* glfwGetX11Display();

namespace {

struct Grab {
    KeyCode code;
    unsigned mask;
};

constexpr unsigned bindingMasks = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

struct Service {
    Display* display = nullptr;
    Window root = None;
    unsigned numLockMask = 0;
    HotkeyHandler handler = nullptr;
    void* user = nullptr;
    std::map<int, Grab> grabs;
    KeyCode heldCode = 0;                 // the grabbed key down now, whose repeats are ignored
    KeyCaptureHandler capture = nullptr;  // while the keyboard is grabbed
    void* captureUser = nullptr;

    std::thread watch;
    int stopPipe[2] = {-1, -1};
    std::mutex mutex;
    std::condition_variable readDone;
    bool readPending = false;  // guarded by mutex
    bool stopping = false;     // guarded by mutex
};

Service* service = nullptr;  // the user-interface thread's; null while stopped
bool throughPortal = false;  // the session's hotkeys are the portal's

KeySym KeySymOf(int key) {
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) return XK_a + (key - GLFW_KEY_A);
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) return XK_0 + (key - GLFW_KEY_0);
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F25) return XK_F1 + (key - GLFW_KEY_F1);
    switch (key) {
        case GLFW_KEY_SPACE:
            return XK_space;
        case GLFW_KEY_INSERT:
            return XK_Insert;
        case GLFW_KEY_DELETE:
            return XK_Delete;
        case GLFW_KEY_HOME:
            return XK_Home;
        case GLFW_KEY_END:
            return XK_End;
        case GLFW_KEY_PAGE_UP:
            return XK_Prior;
        case GLFW_KEY_PAGE_DOWN:
            return XK_Next;
        case GLFW_KEY_LEFT:
            return XK_Left;
        case GLFW_KEY_RIGHT:
            return XK_Right;
        case GLFW_KEY_UP:
            return XK_Up;
        case GLFW_KEY_DOWN:
            return XK_Down;
        case GLFW_KEY_PAUSE:
            return XK_Pause;
        default:
            return NoSymbol;
    }
}

unsigned MaskOf(unsigned modifiers) {
    unsigned mask = 0;
    if ((modifiers & hotkey_modifier::ctrl) != 0) mask |= ControlMask;
    if ((modifiers & hotkey_modifier::alt) != 0) mask |= Mod1Mask;
    if ((modifiers & hotkey_modifier::shift) != 0) mask |= ShiftMask;
    if ((modifiers & hotkey_modifier::super) != 0) mask |= Mod4Mask;
    return mask;
}

unsigned NumLockMask(Display* display) {
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned mask = 0;
    for (int modifier = 0; modifier < 8 && numLock != 0; ++modifier) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                mask = 1u << modifier;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

// Xlib reports errors to one process-wide handler; this one is installed only
// around the grabs, on the user-interface thread, where GLFW's own X calls
// also run, so no other error can reach it meanwhile.
bool grabRefused = false;
int NoteGrabError(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) grabRefused = true;
    return 0;
}

// The variants the lock keys make of one combination.
template <typename Each>
void ForEachLockVariant(unsigned mask, Each each) {
    const unsigned locks[] = {0u, LockMask, service->numLockMask, LockMask | service->numLockMask};
    for (int i = 0; i < 4; ++i) {
        if (i >= 2 && service->numLockMask == 0) break;
        each(mask | locks[i]);
    }
}

void Ungrab(const Grab& grab) {
    ForEachLockVariant(grab.mask, [&](unsigned variant) {
        XUngrabKey(service->display, grab.code, variant, service->root);
    });
}

// The GLFW key of a key's unshifted symbol, among those a binding can
// name and the editor's Escape and Backspace; 0 for any other.
int GlfwKeyOf(KeySym symbol) {
    if (symbol == XK_Escape) return GLFW_KEY_ESCAPE;
    if (symbol == XK_BackSpace) return GLFW_KEY_BACKSPACE;
    for (int key = GLFW_KEY_SPACE; key <= GLFW_KEY_LAST; ++key) {
        if (KeySymOf(key) == symbol) return key;
    }
    return 0;
}

unsigned ModifiersOf(unsigned state) {
    unsigned modifiers = 0;
    if ((state & ControlMask) != 0) modifiers |= hotkey_modifier::ctrl;
    if ((state & Mod1Mask) != 0) modifiers |= hotkey_modifier::alt;
    if ((state & ShiftMask) != 0) modifiers |= hotkey_modifier::shift;
    if ((state & Mod4Mask) != 0) modifiers |= hotkey_modifier::super;
    return modifiers;
}

void HandleEvent(const XEvent& event) {
    if (service->capture != nullptr) {
        if (event.type != KeyPress) return;
        XKeyEvent key = event.xkey;
        const KeySym symbol = XkbKeycodeToKeysym(service->display, key.keycode, 0, 0);
        service->capture({GlfwKeyOf(symbol), ModifiersOf(key.state)}, service->captureUser);
        return;
    }
    if (event.type == KeyRelease) {
        if (event.xkey.keycode == service->heldCode) service->heldCode = 0;
        return;
    }
    if (event.type != KeyPress || event.xkey.keycode == service->heldCode) return;
    for (const auto& [id, grab] : service->grabs) {
        if (grab.code == event.xkey.keycode && (event.xkey.state & bindingMasks) == grab.mask) {
            service->heldCode = grab.code;
            service->handler(id, service->user);
            return;
        }
    }
}

// Takes every event the connection has, then lets the watch look again.
void ReadEvents() {
    if (service == nullptr) return;
    while (XPending(service->display) > 0) {
        XEvent event;
        XNextEvent(service->display, &event);
        HandleEvent(event);
        if (service == nullptr) return;  // the handler stopped the hotkeys
    }
    std::lock_guard<std::mutex> lock(service->mutex);
    service->readPending = false;
    service->readDone.notify_all();
}

void Watch(Service* watched) {
    pollfd fds[2] = {{ConnectionNumber(watched->display), POLLIN, 0},
                     {watched->stopPipe[0], POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) continue;
        if ((fds[1].revents & POLLIN) != 0) return;
        std::unique_lock<std::mutex> lock(watched->mutex);
        if (watched->stopping) return;
        watched->readPending = true;
        PostUiMessage(ReadEvents);
        watched->readDone.wait(lock, [&] { return !watched->readPending || watched->stopping; });
        if (watched->stopping) return;
    }
}

bool WaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (type != nullptr && std::strcmp(type, "wayland") == 0) ||
           (wayland != nullptr && wayland[0] != '\0');
}

}  // namespace

bool IsSystemCombination(KeyCombination combination) {
    return combination.modifiers == (hotkey_modifier::ctrl | hotkey_modifier::alt) &&
           combination.key >= GLFW_KEY_F1 && combination.key <= GLFW_KEY_F12;
}

bool StartHotkeys(GLFWwindow*, HotkeyHandler handler, void* user) {
    if (service != nullptr || throughPortal) return true;
    if (WaylandSession()) {
        if (PortalOffersGlobalShortcuts() && StartPortalShortcuts(handler, user)) {
            throughPortal = true;
            return true;
        }
        std::printf(
            "Global hotkeys are unavailable in this session: a Wayland desktop lends key "
            "combinations only through its portal's global shortcuts, which this one does not "
            "offer.\n");
        std::fflush(stdout);
        return false;
    }
    Display* shared = glfwGetX11Display();
    Display* display = shared != nullptr ? XOpenDisplay(DisplayString(shared)) : nullptr;
    if (display == nullptr) {
        std::printf("Global hotkeys are unavailable in this session: no X display.\n");
        std::fflush(stdout);
        return false;
    }
    service = new Service;
    service->display = display;
    service->root = DefaultRootWindow(display);
    service->numLockMask = NumLockMask(display);
    service->handler = handler;
    service->user = user;
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    if (pipe(service->stopPipe) != 0) {
        XCloseDisplay(display);
        delete std::exchange(service, nullptr);
        return false;
    }
    service->watch = std::thread(Watch, service);
    return true;
}

HotkeyResult RegisterHotkey(int id, KeyCombination combination, const char* description) {
    if (throughPortal) {
        BindPortalShortcut(id, combination, description);
        return HotkeyResult::registered;
    }
    if (service == nullptr) return HotkeyResult::unsupported;
    UnregisterHotkey(id);
    const KeySym symbol = KeySymOf(combination.key);
    const KeyCode code = symbol != NoSymbol ? XKeysymToKeycode(service->display, symbol) : 0;
    if (code == 0) return HotkeyResult::unsupported;
    const Grab grab = {code, MaskOf(combination.modifiers)};

    XSync(service->display, False);
    grabRefused = false;
    const XErrorHandler previous = XSetErrorHandler(NoteGrabError);
    ForEachLockVariant(grab.mask, [&](unsigned variant) {
        XGrabKey(service->display, code, variant, service->root, False, GrabModeAsync,
                 GrabModeAsync);
    });
    XSync(service->display, False);
    const bool refused = grabRefused;
    if (refused) {
        // Whatever variants were granted go again.
        Ungrab(grab);
        XSync(service->display, False);
    }
    XSetErrorHandler(previous);
    // XSync may have read presses into the queue, where the watch cannot see them.
    PostUiMessage(ReadEvents);
    if (refused) return HotkeyResult::heldElsewhere;
    service->grabs[id] = grab;
    return HotkeyResult::registered;
}

void UnregisterHotkey(int id) {
    if (throughPortal) UnbindPortalShortcut(id);
    if (service == nullptr) return;
    const auto found = service->grabs.find(id);
    if (found == service->grabs.end()) return;
    Ungrab(found->second);
    XFlush(service->display);
    service->grabs.erase(found);
}

bool StartKeyCapture(KeyCaptureHandler handler, void* user) {
    if (service == nullptr || throughPortal) return false;
    if (service->capture != nullptr) StopKeyCapture();
    // On the root window, so that the keys come whichever window has the
    // focus; the program's own window sees none meanwhile.
    const int result = XGrabKeyboard(service->display, service->root, False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
    if (result != GrabSuccess) return false;
    service->capture = handler;
    service->captureUser = user;
    return true;
}

void StopKeyCapture() {
    if (service == nullptr || service->capture == nullptr) return;
    XUngrabKeyboard(service->display, CurrentTime);
    XFlush(service->display);
    service->capture = nullptr;
    service->captureUser = nullptr;
}

void StopHotkeys() {
    if (throughPortal) {
        StopPortalShortcuts();
        throughPortal = false;
    }
    if (service == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(service->mutex);
        service->stopping = true;
        service->readDone.notify_all();
    }
    const char stop = 1;
    if (write(service->stopPipe[1], &stop, 1) != 1) std::perror("hotkeys");
    service->watch.join();
    close(service->stopPipe[0]);
    close(service->stopPipe[1]);
    XCloseDisplay(service->display);  // lets go of every grab
    delete std::exchange(service, nullptr);
}
