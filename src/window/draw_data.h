// The record the window host hands to every application callback: its one
// window (its GLFW handle, clear colour, size) and not Dear ImGui's
// ImDrawData, the draw lists of one frame that the host renders.
#pragma once


struct GLFWwindow;

class DrawData {
  public:
    GLFWwindow* window = nullptr;
    float clearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float width = 0.0f;   // framebuffer width before the draw callback, wanted width after it
    float height = 0.0f;  // likewise for the height
    // The window's content scale (its monitor's DPI against 96), as of the
    // prepare callback; it follows the window from monitor to monitor.
    float contentScale = 1.0f;
    // Set by the prepare or draw callback when it wants another pass within
    // this many seconds though nothing else happens (work it put off);
    // negative: none.
    double nextPassWithin = -1.0;
};
