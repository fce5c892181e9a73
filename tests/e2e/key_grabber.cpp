// Another X client and a key combination, e.g. "F11 control+shift":
//   key_grabber hold KEYSYM MODIFIERS   grabs it on the root window, as a
//                                       desktop's own shortcut would, prints
//                                       "grabbed" and holds it until killed;
//                                       exits 1 when the server refuses
//   key_grabber held KEYSYM MODIFIERS   exits 0 when another client holds it,
//                                       1 when it is free
// Exits 2 on bad arguments.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <X11/Xlib.h>

namespace {

bool refused = false;

int NoteError(Display*, XErrorEvent* error) {
    refused = refused || error->error_code == BadAccess;
    return 0;
}

unsigned MaskOf(const std::string& names) {
    unsigned mask = 0;
    if (names.find("control") != std::string::npos) mask |= ControlMask;
    if (names.find("shift") != std::string::npos) mask |= ShiftMask;
    if (names.find("alt") != std::string::npos) mask |= Mod1Mask;
    if (names.find("super") != std::string::npos) mask |= Mod4Mask;
    return mask;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string command = argv[1];
    if (command != "hold" && command != "held") return 2;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 1;
    const KeySym symbol = XStringToKeysym(argv[2]);
    const KeyCode code = symbol != NoSymbol ? XKeysymToKeycode(display, symbol) : 0;
    if (code == 0) return 2;
    XSetErrorHandler(NoteError);
    XGrabKey(display, code, MaskOf(argv[3]), DefaultRootWindow(display), False, GrabModeAsync,
             GrabModeAsync);
    XSync(display, False);
    if (command == "held") return refused ? 0 : 1;
    if (refused) {
        std::printf("refused\n");
        return 1;
    }
    std::printf("grabbed\n");
    std::fflush(stdout);
    for (;;) pause();
}
