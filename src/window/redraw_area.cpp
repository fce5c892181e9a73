#include "window/redraw_area.h"

#include <algorithm>
#include <cmath>

void ScreenArea::Include(const ImVec2& point) {
    if (IsWhole()) return;
    if (IsEmpty()) {
        extent = Extent::part;
        min = point;
        max = point;
        return;
    }
    min = ImVec2(std::min(min.x, point.x), std::min(min.y, point.y));
    max = ImVec2(std::max(max.x, point.x), std::max(max.y, point.y));
}

void ScreenArea::Include(const ScreenArea& other) {
    if (IsWhole() || other.IsEmpty()) return;
    if (other.IsWhole() || IsEmpty()) {
        *this = other;
        return;
    }
    min = ImVec2(std::min(min.x, other.min.x), std::min(min.y, other.min.y));
    max = ImVec2(std::max(max.x, other.max.x), std::max(max.y, other.max.y));
}

bool RedrawRect(const ScreenArea& area, const ImDrawData& frame, PixelRect& rect) {
    if (area.IsWhole()) return false;
    const ImVec2 origin = frame.DisplayPos;
    if (frame.FramebufferScale.x != 1.0f || frame.FramebufferScale.y != 1.0f ||
        origin.x != std::floor(origin.x) || origin.y != std::floor(origin.y)) {
        return false;
    }
    const auto width = static_cast<int32_t>(frame.DisplaySize.x);
    const auto height = static_cast<int32_t>(frame.DisplaySize.y);
    if (area.IsEmpty()) {
        rect = PixelRect{};
        return true;
    }
    // A triangle covers the pixels whose centres it holds, all of them inside
    // its bounding box; one pixel more on each side spares any doubt.
    const auto low = [](float value, float from) {
        return static_cast<int32_t>(std::floor(value - from)) - 1;
    };
    const auto high = [](float value, float from) {
        return static_cast<int32_t>(std::ceil(value - from)) + 1;
    };
    rect.x0 = std::clamp(low(area.Min().x, origin.x), 0, width);
    rect.y0 = std::clamp(low(area.Min().y, origin.y), 0, height);
    rect.x1 = std::clamp(high(area.Max().x, origin.x), 0, width);
    rect.y1 = std::clamp(high(area.Max().y, origin.y), 0, height);
    if (rect.x1 <= rect.x0 || rect.y1 <= rect.y0) rect = PixelRect{};
    return !(rect == PixelRect{0, 0, width, height});
}

void ClipDrawData(ImDrawData& frame, const PixelRect& rect) {
    const ImVec2 origin = frame.DisplayPos;
    const auto width = static_cast<float>(static_cast<int32_t>(frame.DisplaySize.x));
    const auto height = static_cast<float>(static_cast<int32_t>(frame.DisplaySize.y));
    for (int n = 0; n < frame.CmdListsCount; ++n) {
        for (ImDrawCmd& command : frame.CmdLists[n]->CmdBuffer) {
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

void SwapchainDamage::Add(const ScreenArea& area) {
    for (ScreenArea& image : pending) image.Include(area);
}

ScreenArea SwapchainDamage::Take(uint32_t image) {
    if (image >= pending.size()) return ScreenArea::Whole();
    const ScreenArea area = pending[image];
    pending[image] = ScreenArea::None();
    return area;
}
