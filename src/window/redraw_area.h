// Which part of the window a frame has to redraw. A meter that moves changes
// a few hundred pixels of a window of hundreds of thousands; a software
// driver rasterises every pixel of every frame it is given, so only the part
// that changed is drawn again and the rest of the image is kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <imgui.h>

// Part of the display, in ImGui's coordinates, or all of it: a few boxes.
// Two meters far apart are two small boxes, not one tall box over all that
// lies between them, whose every pixel a software driver would rasterise
// and the window system would be sent.
class ScreenArea {
  public:
    // More boxes than this merge, the two that grow least by it first.
    static constexpr size_t maxBoxes = 4;

    struct Box {
        ImVec2 min, max;
    };

    static ScreenArea Whole() { return ScreenArea(Extent::whole); }
    static ScreenArea None() { return ScreenArea(Extent::none); }
    static ScreenArea Of(const ImVec2& min, const ImVec2& max);

    bool IsWhole() const { return extent == Extent::whole; }
    bool IsEmpty() const { return extent == Extent::none; }
    // The bounds of all its boxes.
    ImVec2 Min() const;
    ImVec2 Max() const;
    std::span<const Box> Boxes() const { return {boxes.data(), count}; }

    void Include(const ScreenArea& other);

  private:
    enum class Extent { none, part, whole };
    explicit ScreenArea(Extent e) : extent(e) {}
    void Add(const Box& box);

    Extent extent;
    std::array<Box, maxBoxes + 1> boxes{};
    size_t count = 0;
};

// Framebuffer pixels [x0, x1) × [y0, y1).
struct PixelRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const PixelRect&) const = default;
};

// The framebuffer pixels the area's triangles can touch, a rect per box,
// clamped to the framebuffer; boxes wholly outside it give none, and rects
// that overlap are merged, so that no pixel is in two. False when
// the whole framebuffer is to be drawn: the area is whole or a rect covers
// it, or ImGui's coordinates are scaled or start between pixels, where a
// rounded rectangle could miss one. An empty area gives no rect: nothing to
// draw.
bool RedrawRects(const ScreenArea& area, const ImDrawData& frame, std::vector<PixelRect>& rects);

// Narrows the draw commands to rects: each list's commands are repeated
// once per rect, each copy's clip rectangle narrowed to that rect, so that
// the renderer's scissor is the intersection of the two in whole pixels,
// exactly as it would have rounded the command's own. Only for frames
// RedrawRects gave rects for.
void ClipDrawData(ImDrawData& frame, std::span<const PixelRect> rects);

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
