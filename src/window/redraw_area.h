// Which part of the window a frame has to redraw. A meter that moves changes
// a few hundred pixels of a window of hundreds of thousands; a software
// driver rasterises every pixel of every frame it is given, so only the part
// that changed is drawn again and the rest of the image is kept.
#pragma once

#include <cstdint>
#include <vector>

#include <imgui.h>

// Part of the display, in ImGui's coordinates, or all of it.
class ScreenArea {
  public:
    static ScreenArea Whole() { return ScreenArea(Extent::whole); }
    static ScreenArea None() { return ScreenArea(Extent::none); }

    bool IsWhole() const { return extent == Extent::whole; }
    bool IsEmpty() const { return extent == Extent::none; }
    ImVec2 Min() const { return min; }
    ImVec2 Max() const { return max; }

    void Include(const ImVec2& point);
    void Include(const ScreenArea& other);

  private:
    enum class Extent { none, part, whole };
    explicit ScreenArea(Extent e) : extent(e) {}

    Extent extent;
    ImVec2 min{0.0f, 0.0f}, max{0.0f, 0.0f};
};

// Framebuffer pixels [x0, x1) × [y0, y1).
struct PixelRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const PixelRect&) const = default;
};

// The framebuffer pixels the area's triangles can touch, clamped to the
// framebuffer. False when the whole framebuffer is to be drawn: the area is
// whole or covers it, or ImGui's coordinates are scaled or start between
// pixels, where a rounded rectangle could miss one. An empty area gives an
// empty rect: nothing to draw.
bool RedrawRect(const ScreenArea& area, const ImDrawData& frame, PixelRect& rect);

// Narrows every draw command's clip rectangle to rect, so that the renderer's
// scissor is the intersection of the two in whole pixels, exactly as it would
// have rounded the command's own. Only for frames RedrawRect gave a rect for.
void ClipDrawData(ImDrawData& frame, const PixelRect& rect);

// What each swapchain image lacks of the newest frame. An image holds the
// frame last rendered into it, so it has to redraw everything presented
// since, and a new swapchain's images hold nothing.
class SwapchainDamage {
  public:
    void Reset(uint32_t imageCount) { pending.assign(imageCount, ScreenArea::Whole()); }
    // A frame about to be rendered changed area.
    void Add(const ScreenArea& area);
    // What image must redraw for the newest frame; it then holds that frame.
    ScreenArea Take(uint32_t image);

  private:
    std::vector<ScreenArea> pending;
};
