#include "ui_program.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <X11/Xutil.h>
#include <stb/stb_image_write.h>

namespace fs = std::filesystem;

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a polling interval
    }
    return true;
}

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

RunningProgram::RunningProgram(const std::string& binDirectory) {
    char pattern[] = "/tmp/oviquel-ui-e2e.XXXXXX";
    directory = mkdtemp(pattern);
    for (const char* file : {"oviquel", "Montserrat-Regular.ttf", "remixicon.ttf"}) {
        fs::copy_file(fs::path(binDirectory) / file, fs::path(directory) / file);
    }
    pid = fork();
    if (pid == 0) {
        const std::string out = directory + "/out";
        freopen(out.c_str(), "w", stdout);
        freopen(out.c_str(), "a", stderr);
        const std::string program = directory + "/oviquel";
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    display = XOpenDisplay(nullptr);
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
    RunCommand("timeout 10 xdotool windowactivate --sync " + std::to_string(window));
}

void RunningProgram::Position(int* x, int* y) const {
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child);
}

bool RunningProgram::Ended(int* status) {
    if (pid <= 0) return true;
    int raw = 0;
    if (waitpid(pid, &raw, WNOHANG) != pid) return false;
    pid = -1;
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return true;
}

std::string RunningProgram::Settings() const {
    std::ifstream in(directory + "/imgui.ini");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

RunningProgram::~RunningProgram() {
    if (pid > 0) {
        kill(pid, SIGKILL);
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
            float* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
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

void RunningProgram::MoveAway() const {
    MovePointer(display, 0, 0);
}

void RunningProgram::Press() const {
    RunCommand("xdotool mousedown 1");
}
void RunningProgram::Release() const {
    RunCommand("xdotool mouseup 1");
}

std::string RunningProgram::Output() const {
    std::ifstream in(directory + "/out");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
