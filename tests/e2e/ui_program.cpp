/*
 * Drives a real program through its X11 window for end-to-end tests. A run copies the program and
 * its fonts into a temporary directory, forks it there, finds its window with xdotool, then sends
 * pointer and key input through shell commands and reads back pixels, settings and output files.
 * Waits poll through WaitUntil, and shell commands go through RunCommand. Separately, one class
 * listens on its own X connection and thread for how windows look when first shown, and another
 * runs a notification server whose log lines are read back.
 */
#include "ui_program.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <X11/Xutil.h>
#include <stb/stb_image_write.h>

namespace fs = std::filesystem;

namespace {

// Xlib's default handler ends the process on a protocol error; returning from this one lets the
// failed request pass.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The condition is checked before the deadline, so it runs at least once even with a zero timeout.
// A slow condition can overrun the timeout, as time is only looked at between checks.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a polling interval
    }
    return true;
}

// Blocks until every holder of the pipe's write end has closed it, so a background process must
// have its output redirected. The exit status is dropped: a failed command shows only as missing
// output.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[512];
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr) out += buffer;
    pclose(pipe);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

RunningProgram::RunningProgram(const std::string& binDirectory, const std::string& settings,
                               const std::vector<std::string>& environment)
    : environment(environment) {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/oviquel-ui-e2e.XXXXXX";
    directory = mkdtemp(pattern);
    for (const char* file : {"oviquel", "Montserrat-Regular.ttf", "remixicon.ttf"}) {
        fs::copy_file(fs::path(binDirectory) / file, fs::path(directory) / file);
    }
    if (!settings.empty()) std::ofstream(directory + "/imgui.ini") << settings;
    // First, so that the caller's own entries win.
    this->environment.insert(this->environment.begin(), "XDG_CONFIG_HOME=" + directory + "/config");
    Start();
}

// pid is cleared only when Ended sees the exit, so a program that has quit still counts as running
// here until Ended has been called.
void RunningProgram::StartAgain() {
    if (pid > 0) return;  // still running
    Start();
}

// Returns once a visible window is found or WaitUntil gives up; in the latter case window stays 0.
// The directory is kept between starts, so a second start sees the settings the first one left.
void RunningProgram::Start() {
    window = 0;
    pid = fork();
    if (pid == 0) {
        for (const std::string& variable : environment) {
            // Splits at the first '=', so "A=b=c" sets A to "b=c". An entry without '=' removes
            // the variable instead.
            const size_t equals = variable.find('=');
            if (equals == std::string::npos) {
                unsetenv(variable.c_str());
            } else {
                setenv(variable.substr(0, equals).c_str(), variable.c_str() + equals + 1, 1);
            }
        }
        // Mode "w" empties the files, so after a restart they hold only the latest run's output.
        freopen((directory + "/out").c_str(), "w", stdout);
        freopen((directory + "/err").c_str(), "w", stderr);
        const std::string program = directory + "/oviquel";
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and stdio buffers copied from
        // the test process, and Ended then reports 127.
        _exit(127);
    }
    if (display == nullptr) display = XOpenDisplay(nullptr);
    const std::string search = "xdotool search --onlyvisible --pid " + std::to_string(pid);
    WaitUntil([&] {
        const std::string found = RunCommand(search + " 2>/dev/null | head -n 1");
        if (!found.empty()) window = std::stoul(found);
        return window != 0;
    });
    if (window == 0) return;
    Activate();
}

// ImGui's GLFW backend reads the pointer only while the window has the focus.
void RunningProgram::Activate() const {
    // The time limit keeps a window that never becomes active from blocking the test for good.
    RunCommand("timeout 10 xdotool windowactivate --sync " + std::to_string(window));
}

void RunningProgram::Position(int* x, int* y) const {
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child);
}

// Reaps the child without blocking. An exit code of 3 gives 3, while death by a signal gives -1.
// Once the end has been seen, later calls return true and leave *status untouched.
bool RunningProgram::Ended(int* status) {
    if (pid <= 0) return true;
    int raw = 0;
    if (waitpid(pid, &raw, WNOHANG) != pid) return false;
    pid = -1;
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return true;
}

std::string RunningProgram::Settings() const {
    return ReadFile(directory + "/imgui.ini");
}

RunningProgram::~RunningProgram() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        // Reaped before the directory is removed, so the program can no longer write into it.
        waitpid(pid, nullptr, 0);
    }
    if (display != nullptr) XCloseDisplay(display);
    fs::remove_all(directory);
}

int RunningProgram::Width() const {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    return attributes.width;
}

int RunningProgram::Height() const {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    return attributes.height;
}

// Pixels are stored row by row from the top, three floats from 0 to 1 each. If the capture fails,
// the image still has its full size but is all black.
Image RunningProgram::Screenshot() const {
    Image image;
    image.width = Width();
    image.height = Height();
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    XImage* shot = XGetImage(display, window, 0, 0, image.width, image.height, AllPlanes, ZPixmap);
    if (shot == nullptr) return image;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            // In an image 100 wide, x = 5 and y = 2 start at (2 * 100 + 5) * 3 = 615.
            float* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0xFF8000
            // becomes 1.0, about 0.502 and 0.0.
            p[0] = ((pixel >> 16) & 0xFF) / 255.0f;
            p[1] = ((pixel >> 8) & 0xFF) / 255.0f;
            p[2] = (pixel & 0xFF) / 255.0f;
        }
    }
    XDestroyImage(shot);
    return image;
}

void RunningProgram::Save(const Image& image, const std::string& path) {
    std::vector<unsigned char> bytes(image.rgb.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Rounding undoes Screenshot's division exactly, where cutting off could turn 128 into
        // 127. Values must lie between 0 and 1.
        bytes[i] = static_cast<unsigned char>(std::lround(image.rgb[i] * 255.0f));
    }
    fs::create_directories(fs::path(path).parent_path());
    stbi_write_png(path.c_str(), image.width, image.height, 3, bytes.data(), image.width * 3);
}

// xdotool's --sync waits for the pointer to move, so a move to where it
// already is would wait for nothing.
void MovePointer(Display* display, int rootX, int rootY) {
    Window root = 0, child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY,
                  &mask);
    if (x == rootX && y == rootY) return;
    RunCommand("xdotool mousemove --sync " + std::to_string(rootX) + " " + std::to_string(rootY));
}

// Takes window coordinates and drops fractions: with the window at (200, 100), the point (10.9,
// 20.2) becomes (210, 120) on the screen.
void RunningProgram::MoveTo(float x, float y) const {
    Window child = 0;
    int rootX = 0, rootY = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), static_cast<int>(x),
                          static_cast<int>(y), &rootX, &rootY, &child);
    MovePointer(display, rootX, rootY);
}

void RunningProgram::Click(float x, float y) const {
    MoveTo(x, y);
    RunCommand("xdotool click 1");
}

void RunningProgram::RightClick(float x, float y) const {
    MoveTo(x, y);
    RunCommand("xdotool click 3");
}

// X reports the wheel as buttons, 4 for up and 5 for down, with one click for each notch.
void RunningProgram::WheelDown(float x, float y, int notches) const {
    MoveTo(x, y);
    RunCommand("xdotool click --repeat " + std::to_string(notches) + " --delay 20 5");
}

void RunningProgram::MoveAway() const {
    MovePointer(display, 0, 0);
}

// The button stays down until Release, so MoveTo calls in between drag.
void RunningProgram::Press() const {
    RunCommand("xdotool mousedown 1");
}
void RunningProgram::Release() const {
    RunCommand("xdotool mouseup 1");
}
void RunningProgram::Wheel(bool up) const {
    RunCommand(up ? "xdotool click 4" : "xdotool click 5");
}
// The key is released whether or not the condition came true, so a failed wait leaves no key held
// for later steps.
bool RunningProgram::PressKeyUntil(const std::string& name,
                                   const std::function<bool()>& seen) const {
    RunCommand("xdotool keydown " + name);
    const bool held = WaitUntil(seen);
    RunCommand("xdotool keyup " + name);
    return held;
}

std::string RunningProgram::StandardOutput() const {
    return ReadFile(directory + "/out");
}

std::string RunningProgram::Output() const {
    const std::string errors = ReadFile(directory + "/err");
    return StandardOutput() + (errors.empty() ? "" : "--- standard error:\n" + errors);
}

// Lies under the XDG_CONFIG_HOME set in the constructor. Only the path is built; the file need not
// exist.
std::string RunningProgram::AutostartEntry() const {
    return directory + "/config/autostart/VireloTool.desktop";
}

FirstShowWatch::FirstShowWatch() {
    display = XOpenDisplay(nullptr);
    // Other programs' windows may be gone by the time they are looked at.
    XSetErrorHandler(IgnoreXError);
    decorations = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    state = XInternAtom(display, "_NET_WM_STATE", False);
    skipTaskbar = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // Makes the server process the selection before the constructor returns, so windows created
    // afterwards are reported. From here on only the thread uses this connection until the
    // destructor has joined it.
    XSync(display, False);
    thread = std::thread([this] { Run(); });
}

FirstShowWatch::~FirstShowWatch() {
    stop = true;
    thread.join();
    XCloseDisplay(display);
}

std::string FirstShowWatch::Of(Window window) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = windows.find(window);
    if (found == windows.end() || !found->second.shown) return "not seen shown";
    return found->second.restyled ? "restyled once shown" : "styled before it was shown";
}

// Reads at most 64 items; a missing property gives an empty list. Xlib hands out format 32 data as
// an array of long, even where long has 64 bits.
std::vector<long> FirstShowWatch::Values(Window window, Atom property) {
    std::vector<long> values;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 64, False, AnyPropertyType, &actual,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32)
            values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        XFree(data);
    }
    return values;
}

// Decorations, type, and whether the window skips the taskbar; the window
// manager keeps the rest of its state to itself.
std::vector<long> FirstShowWatch::Style(Window window) {
    std::vector<long> style = Values(window, decorations);
    // The -1 keeps neighbouring lists apart: a lone value 5 gives 5, -1, -1, 0 as decorations but
    // -1, 5, -1, 0 as type.
    style.push_back(-1);
    for (long value : Values(window, type)) style.push_back(value);
    style.push_back(-1);
    const std::vector<long> states = Values(window, state);
    style.push_back(std::find(states.begin(), states.end(), static_cast<long>(skipTaskbar)) !=
                    states.end());
    return style;
}

// The style is read as each event comes, right after its change: a program
// that first shows its window with another style keeps it for as long as
// the window manager takes to show the window, and is seen with it.
void FirstShowWatch::Run() {
    const Window root = DefaultRootWindow(display);
    while (!stop) {
        pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 20);  // a slice, to see the stop
        // Style's requests can pull events into Xlib's own queue, where poll can't see them, so
        // the queue is drained before polling again.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            std::lock_guard<std::mutex> lock(mutex);
            if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
                // Programs take long from creating their window to showing it.
                XSelectInput(display, event.xcreatewindow.window,
                             StructureNotifyMask | PropertyChangeMask);
                // Creates the entry that the branches below look up; windows without one are
                // ignored.
                windows[event.xcreatewindow.window];
            } else if (event.type == MapNotify && event.xmap.event == event.xmap.window) {
                // The root selection reports the same map with the root as event window; only the
                // window's own report gets here. Later maps are skipped, so the first showing
                // stays the baseline.
                const auto found = windows.find(event.xmap.window);
                if (found == windows.end() || found->second.shown) continue;
                found->second.shown = true;
                found->second.style = Style(event.xmap.window);
            } else if (event.type == PropertyNotify &&
                       (event.xproperty.atom == decorations || event.xproperty.atom == type ||
                        event.xproperty.atom == state)) {
                const auto found = windows.find(event.xproperty.window);
                if (found == windows.end() || !found->second.shown) continue;
                // Compares values, so rewriting a property with the same content doesn't count.
                // Changes made before the window was shown were skipped above.
                if (Style(event.xproperty.window) != found->second.style) {
                    found->second.restyled = true;
                }
            }
        }
    }
}

NotificationServer::NotificationServer(const std::string& server)
    : log((fs::temp_directory_path() / ("oviquel-notify-" + std::to_string(getpid()))).string()) {
    // The redirection frees RunCommand's pipe, which the background server would otherwise hold
    // open; the only output left is its process id.
    pid = RunCommand(server + " >" + log + " 2>&1 & echo $!");
    ready = WaitUntil([&] { return Lines().size() >= 1; });
}

NotificationServer::~NotificationServer() {
    RunCommand("kill " + pid);
    fs::remove(log);
}

std::vector<std::string> NotificationServer::Notifications() const {
    std::vector<std::string> lines = Lines();
    if (!lines.empty()) lines.erase(lines.begin());  // "ready"
    return lines;
}

// Reads the log afresh on each call. A log that doesn't exist yet gives no lines, which lets the
// constructor poll for the first one.
std::vector<std::string> NotificationServer::Lines() const {
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
