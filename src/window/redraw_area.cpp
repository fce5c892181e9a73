/*
 * Works out which pixels of a frame need drawing again and cuts ImGui's draw commands down to
 * them. Changed areas enter through SwapchainDamage::Add, which merges them into the backlog of
 * each swapchain image, and Take hands out one image's backlog and empties it. RedrawRects turns
 * such an area into separate pixel rects, or returns false when the full framebuffer has to be
 * drawn. ClipDrawData then rewrites the frame's commands in place for those rects, so it relies on
 * the same origin, unit scale and truncated size that RedrawRects checked.
 */
#include "window/redraw_area.h"

#include <algorithm>
#include <cmath>

namespace {

// Pixels a box's triangles may touch, a pixel more on each side as its rect
// is drawn, so that merging two points or two lines weighs what they cost.
float Pixels(const ScreenArea::Box& box) {
    return (box.max.x - box.min.x + 2.0f) * (box.max.y - box.min.y + 2.0f);
}

ScreenArea::Box Union(const ScreenArea::Box& a, const ScreenArea::Box& b) {
    return {ImVec2(std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)),
            ImVec2(std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y))};
}

// Shared edges count as inside, so a box holds an exact copy of itself and Add drops duplicates.
bool Holds(const ScreenArea::Box& outer, const ScreenArea::Box& inner) {
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && inner.max.x <= outer.max.x &&
           inner.max.y <= outer.max.y;
}

}  // namespace

ScreenArea ScreenArea::Of(const ImVec2& min, const ImVec2& max) {
    ScreenArea area(Extent::part);
    // The corners may come in any order: (10, 5) and (2, 8) give the box (2, 5) to (10, 8).
    area.boxes[0] = {ImVec2(std::min(min.x, max.x), std::min(min.y, max.y)),
                     ImVec2(std::max(min.x, max.x), std::max(min.y, max.y))};
    area.count = 1;
    return area;
}

ImVec2 ScreenArea::Min() const {
    // A whole area stores no boxes either, so it also gives zeros here; ask IsWhole before using
    // the bounds.
    if (count == 0) return ImVec2(0.0f, 0.0f);
    Box bounds = boxes[0];
    for (size_t i = 1; i < count; ++i) bounds = Union(bounds, boxes[i]);
    return bounds.min;
}

ImVec2 ScreenArea::Max() const {
    if (count == 0) return ImVec2(0.0f, 0.0f);
    Box bounds = boxes[0];
    for (size_t i = 1; i < count; ++i) bounds = Union(bounds, boxes[i]);
    return bounds.max;
}

void ScreenArea::Include(const ScreenArea& other) {
    if (IsWhole() || other.IsEmpty()) return;
    // The assignment copies the extent too, which Add leaves alone: an empty area has to become a
    // part or whole one here.
    if (other.IsWhole() || IsEmpty()) {
        *this = other;
        return;
    }
    for (const Box& box : other.Boxes()) Add(box);
}

// Keeps count at maxBoxes or less between calls; the array's extra slot holds the new box only
// until a pair is merged. Older boxes that lie inside the new one stay in the list.
void ScreenArea::Add(const Box& box) {
    for (size_t i = 0; i < count; ++i) {
        if (Holds(boxes[i], box)) return;
    }
    boxes[count++] = box;
    if (count <= maxBoxes) return;
    // One box too many: merge the pair whose union adds the fewest pixels.
    size_t first = 0, second = 1;
    float least = 0.0f;
    bool found = false;
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = i + 1; j < count; ++j) {
            // Negative when the two boxes' pixels overlap: (0, 0)–(8, 8) and (8, 0)–(16, 8) cost
            // 100 each and their union 180, so merging them saves 20.
            const float added =
                Pixels(Union(boxes[i], boxes[j])) - Pixels(boxes[i]) - Pixels(boxes[j]);
            if (!found || added < least) {
                first = i;
                second = j;
                least = added;
                found = true;
            }
        }
    }
    boxes[first] = Union(boxes[first], boxes[second]);
    // The last box fills the freed slot. As second is greater than first, this cannot overwrite
    // the union just stored.
    boxes[second] = boxes[--count];
}

bool RedrawRects(const ScreenArea& area, const ImDrawData& frame, std::vector<PixelRect>& rects) {
    rects.clear();
    if (area.IsWhole()) return false;
    const ImVec2 origin = frame.DisplayPos;
    if (frame.FramebufferScale.x != 1.0f || frame.FramebufferScale.y != 1.0f ||
        origin.x != std::floor(origin.x) || origin.y != std::floor(origin.y)) {
        return false;
    }
    const auto width = static_cast<int32_t>(frame.DisplaySize.x);
    const auto height = static_cast<int32_t>(frame.DisplaySize.y);
    // A triangle covers the pixels whose centres it holds, all of them inside
    // its bounding box; one pixel more on each side spares any doubt.
    const auto low = [](float value, float from) {
        // With the origin at 0, a box from 10.3 to 20.6 gives 9 here and 22 from high, so pixels 9
        // to 21 are drawn.
        return static_cast<int32_t>(std::floor(value - from)) - 1;
    };
    const auto high = [](float value, float from) {
        return static_cast<int32_t>(std::ceil(value - from)) + 1;
    };
    for (const ScreenArea::Box& box : area.Boxes()) {
        PixelRect rect;
        // A box wholly outside has both ends clamped to the same edge, such as 800 and 800 for one
        // at 900 to 950 in a width of 800, and is skipped as empty below.
        rect.x0 = std::clamp(low(box.min.x, origin.x), 0, width);
        rect.y0 = std::clamp(low(box.min.y, origin.y), 0, height);
        rect.x1 = std::clamp(high(box.max.x, origin.x), 0, width);
        rect.y1 = std::clamp(high(box.max.y, origin.y), 0, height);
        if (rect.x1 <= rect.x0 || rect.y1 <= rect.y0) continue;
        rects.push_back(rect);
    }
    // Rects that overlap become one: every rect's commands draw all of it,
    // so a pixel in two would have translucent triangles blended twice.
    for (size_t i = 0; i < rects.size();) {
        bool merged = false;
        for (size_t j = i + 1; j < rects.size(); ++j) {
            const PixelRect& a = rects[i];
            const PixelRect& b = rects[j];
            // The ends are exclusive, so rects that merely touch share no pixel and stay apart.
            if (a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1) {
                // The union is complete before it replaces a, and neither reference is used after
                // the erase, which shifts the elements. Each merge removes one rect, so the
                // restarts come to an end.
                rects[i] = {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                            std::max(a.y1, b.y1)};
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
                break;
            }
        }
        // A grown rect may overlap one it was checked against: start again.
        i = merged ? 0 : i + 1;
    }
    // Checked after merging, since several rects can cover the framebuffer together when none did
    // alone.
    for (const PixelRect& rect : rects) {
        if (rect == PixelRect{0, 0, width, height}) {
            rects.clear();
            return false;
        }
    }
    return true;
}

void ClipDrawData(ImDrawData& frame, std::span<const PixelRect> rects) {
    const ImVec2 origin = frame.DisplayPos;
    const auto width = static_cast<float>(static_cast<int32_t>(frame.DisplaySize.x));
    const auto height = static_cast<float>(static_cast<int32_t>(frame.DisplaySize.y));
    std::vector<ImDrawCmd> own;
    for (int n = 0; n < frame.CmdListsCount; ++n) {
        ImVector<ImDrawCmd>& buffer = frame.CmdLists[n]->CmdBuffer;
        // The originals are copied out because the buffer they came from is overwritten below.
        own.assign(buffer.begin(), buffer.end());
        // Three commands and two rects make six: all three for the first rect, then all three for
        // the second. Drawing order holds within a rect, and between rects it does not matter as
        // they share no pixel. With no rects the list ends up empty.
        buffer.resize(static_cast<int>(own.size() * rects.size()));
        ImDrawCmd* next = buffer.Data;
        for (const PixelRect& rect : rects) {
            for (const ImDrawCmd& original : own) {
                ImDrawCmd& command = *next++;
                command = original;
                // The renderer's scissor: the clip rectangle clamped to the
                // framebuffer, its corner and its size each rounded down.
                const ImVec4 clip = command.ClipRect;
                const float minX = std::max(clip.x - origin.x, 0.0f);
                const float minY = std::max(clip.y - origin.y, 0.0f);
                const float maxX = std::min(clip.z - origin.x, width);
                const float maxY = std::min(clip.w - origin.y, height);
                PixelRect scissor;
                if (maxX > minX && maxY > minY) {
                    scissor.x0 = static_cast<int32_t>(minX);
                    scissor.y0 = static_cast<int32_t>(minY);
                    // A clip from 10.6 to 20.4 starts at 10 and has a width of 9.8 cut to 9, so it
                    // ends at 19; truncating its right edge instead would give 20.
                    scissor.x1 = scissor.x0 + static_cast<int32_t>(maxX - minX);
                    scissor.y1 = scissor.y0 + static_cast<int32_t>(maxY - minY);
                }
                const int32_t x0 = std::max(scissor.x0, rect.x0);
                const int32_t y0 = std::max(scissor.y0, rect.y0);
                const int32_t x1 = std::min(scissor.x1, rect.x1);
                const int32_t y1 = std::min(scissor.y1, rect.y1);
                if (x1 <= x0 || y1 <= y0) {
                    // An empty rectangle: the renderer skips the command.
                    command.ClipRect = ImVec4(origin.x, origin.y, origin.x, origin.y);
                    continue;
                }
                // Whole numbers of pixels round to themselves.
                command.ClipRect =
                    ImVec4(static_cast<float>(x0) + origin.x, static_cast<float>(y0) + origin.y,
                           static_cast<float>(x1) + origin.x, static_cast<float>(y1) + origin.y);
            }
        }
    }
}

// The image about to be rendered is included, so call this before Take for the same frame. If
// three images take turns, each one's Take returns the areas of the last three frames.
void SwapchainDamage::Add(const ScreenArea& area) {
    for (ScreenArea& image : pending) image.Include(area);
}

ScreenArea SwapchainDamage::Take(uint32_t image) {
    // An index Reset did not provide for has no known picture, so everything is redrawn.
    if (image >= pending.size()) return ScreenArea::Whole();
    const ScreenArea area = pending[image];
    pending[image] = ScreenArea::None();
    return area;
}
