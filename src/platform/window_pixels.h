// Putting a picture that the program holds in its own memory on its window,
// one rectangle at a time. A driver that renders on the CPU presents through
// the window system by sending the whole window's image on every frame (Mesa's
// software presentation on an X server without DRI3), where a meter that
// moved changed a few hundred of its pixels.
#pragma once

#include <cstdint>
#include <memory>

struct GLFWwindow;

// Pixels of 32 bits: blue, green and red bytes in that order in memory, then
// one the window ignores (VK_FORMAT_B8G8R8A8_UNORM).
class WindowPixels {
  public:
    virtual ~WindowPixels() = default;

    // Puts the part [x, x + width) × [y, y + height) of picture, which is
    // pictureWidth × pictureHeight pixels with rowPitch bytes to a row, at
    // the same place in the window. The picture may change once this returns.
    virtual void Put(const uint8_t* picture, uint32_t rowPitch, uint32_t pictureWidth,
                     uint32_t pictureHeight, int32_t x, int32_t y, int32_t width,
                     int32_t height) = 0;
};

// Null where the window system cannot take such pixels as they are, or
// where its drivers present the changed part of a frame by themselves
// (Windows).
std::unique_ptr<WindowPixels> OpenWindowPixels(GLFWwindow* window);
