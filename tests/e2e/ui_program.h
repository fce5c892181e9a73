// The real program on the private X server and sound server, driven from
// outside as a user would: its own copy of the executable and fonts, its
// window found by its process, screenshots through X, the pointer through
// xdotool, the sound server through pactl.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

#include <X11/Xlib.h>

#include "ui_raster.h"

// Polls condition until it holds or the time is up; true when it held.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(15));

// A command's standard output, without the final line end.
std::string RunCommand(const std::string& command);

class RunningProgram {
  public:
    explicit RunningProgram(const std::string& binDirectory);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool HasWindow() const { return window != 0; }
    int Width() const;
    int Height() const;
    Image Screenshot() const;
    // Saved as PNG, for a person to look at.
    static void Save(const Image& image, const std::string& path);

    void MoveTo(float x, float y) const;  // window coordinates
    void Click(float x, float y) const;
    void MoveAway() const;  // off the window, so nothing shows hovered
    void Press() const;
    void Release() const;
    std::string Output() const;
    std::string Settings() const;  // the "imgui.ini" beside the executable
    void Activate() const;         // gives the window the input focus
    // The window's top-left corner on the screen.
    void Position(int* x, int* y) const;
    // Whether the program has ended, and with which status.
    bool Ended(int* status);

  private:
    std::string directory;
    pid_t pid = -1;
    Display* display = nullptr;
    Window window = 0;
};
