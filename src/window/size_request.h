// The draw callback asks for a window size through DrawData, in framebuffer
// pixels; the host turns that into a glfwSetWindowSize call only when needed.
#pragma once

#include <cstdint>

struct WindowSize {
    int32_t width;
    int32_t height;

    bool operator==(const WindowSize&) const = default;
};

// True when either wanted dimension differs from the framebuffer's, compared
// as floats. A NaN compares unordered and so counts as a change.
bool SizeChangeRequested(float wantedWidth, float wantedHeight, WindowSize framebuffer);

// The size for glfwSetWindowSize, in window coordinates. Each wanted pixel
// dimension is scaled by window/framebuffer (1 where the two units agree, as
// on Windows and X11) and truncated toward zero. A dimension that cannot be a
// window size (NaN, infinite, below one pixel) keeps the window's current one,
// since a zero or wild size is an X protocol error that ends the process.
WindowSize WindowSizeForRequest(float wantedWidth, float wantedHeight, WindowSize framebuffer,
                                WindowSize window);
