// Which pixels a frame redraws, how the draw commands are narrowed to them,
// and what each swapchain image still lacks.
#include "window/redraw_area.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui_internal.h>  // ImDrawListSharedData

namespace {

ScreenArea Area(ImVec2 min, ImVec2 max) {
    ScreenArea area = ScreenArea::None();
    area.Include(min);
    area.Include(max);
    return area;
}

ImDrawData Display(ImVec2 size, ImVec2 scale = ImVec2(1.0f, 1.0f), ImVec2 pos = ImVec2()) {
    ImDrawData frame;
    frame.Valid = true;
    frame.DisplayPos = pos;
    frame.DisplaySize = size;
    frame.FramebufferScale = scale;
    return frame;
}

struct RectCase {
    const char* name;
    ScreenArea area;
    ImDrawData frame;
    bool partial;
    PixelRect rect;
};

void PrintTo(const RectCase& c, std::ostream* out) {
    *out << c.name;
}

class RedrawRectTest : public testing::TestWithParam<RectCase> {};

TEST_P(RedrawRectTest, CoversEveryPixelTheAreaTouches) {
    PixelRect rect{-7, -7, -7, -7};
    ASSERT_EQ(RedrawRect(GetParam().area, GetParam().frame, rect), GetParam().partial);
    if (GetParam().partial) {
        EXPECT_EQ(rect, GetParam().rect);
    }
}

const ImVec2 window(600.0f, 400.0f);

INSTANTIATE_TEST_SUITE_P(
    Cases, RedrawRectTest,
    testing::Values(
        RectCase{"Whole", ScreenArea::Whole(), Display(window), false, {}},
        RectCase{"Nothing", ScreenArea::None(), Display(window), true, {0, 0, 0, 0}},
        RectCase{"BetweenPixels",
                 Area({10.2f, 10.7f}, {20.5f, 13.0f}),
                 Display(window),
                 true,
                 {9, 9, 22, 14}},
        RectCase{"APoint",
                 Area({30.0f, 40.0f}, {30.0f, 40.0f}),
                 Display(window),
                 true,
                 {29, 39, 31, 41}},
        RectCase{"OverTheEdges",
                 Area({-5.0f, 395.5f}, {3.0f, 420.0f}),
                 Display(window),
                 true,
                 {0, 394, 4, 400}},
        RectCase{"OutsideTheWindow",
                 Area({700.0f, 10.0f}, {720.0f, 20.0f}),
                 Display(window),
                 true,
                 {0, 0, 0, 0}},
        RectCase{"EveryPixel", Area({0.5f, 0.5f}, {599.5f, 399.5f}), Display(window), false, {}},
        RectCase{"FromADisplayOrigin",
                 Area({110.0f, 60.0f}, {120.0f, 70.0f}),
                 Display(window, ImVec2(1.0f, 1.0f), ImVec2(100.0f, 50.0f)),
                 true,
                 {9, 9, 21, 21}},
        // Rounding to pixels cannot be trusted in either.
        RectCase{"ScaledDisplay",
                 Area({10.0f, 10.0f}, {20.0f, 20.0f}),
                 Display(window, ImVec2(2.0f, 2.0f)),
                 false,
                 {}},
        RectCase{"OriginBetweenPixels",
                 Area({10.0f, 10.0f}, {20.0f, 20.0f}),
                 Display(window, ImVec2(1.0f, 1.0f), ImVec2(0.5f, 0.0f)),
                 false,
                 {}}),
    [](const testing::TestParamInfo<RectCase>& info) { return std::string(info.param.name); });

// The scissor the renderer derives from a clip rectangle: clamped to the
// framebuffer, corner and size rounded down; empty when it skips the command.
PixelRect RendererScissor(const ImVec4& clip, const ImDrawData& frame) {
    const float minX = std::max(clip.x - frame.DisplayPos.x, 0.0f);
    const float minY = std::max(clip.y - frame.DisplayPos.y, 0.0f);
    const float maxX = std::min(clip.z - frame.DisplayPos.x, frame.DisplaySize.x);
    const float maxY = std::min(clip.w - frame.DisplayPos.y, frame.DisplaySize.y);
    if (maxX <= minX || maxY <= minY) return {};
    const auto x0 = static_cast<int32_t>(minX), y0 = static_cast<int32_t>(minY);
    return {x0, y0, x0 + static_cast<int32_t>(maxX - minX), y0 + static_cast<int32_t>(maxY - minY)};
}

struct ClipCase {
    const char* name;
    ImVec4 clip;
    PixelRect scissor;  // the renderer's, once narrowed to the redraw rect
};

void PrintTo(const ClipCase& c, std::ostream* out) {
    *out << c.name;
}

class ClipDrawDataTest : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipDrawDataTest, TheRendererScissorsToBothRectangles) {
    ImDrawListSharedData shared;
    ImDrawList list(&shared);
    ImDrawCmd command;
    command.ClipRect = GetParam().clip;
    command.ElemCount = 3;
    list.CmdBuffer.push_back(command);
    ImDrawList* lists[] = {&list};
    ImDrawData frame = Display(window, ImVec2(1.0f, 1.0f), ImVec2(100.0f, 50.0f));
    frame.CmdLists = lists;
    frame.CmdListsCount = 1;

    ClipDrawData(frame, PixelRect{12, 0, 40, 10});
    EXPECT_EQ(RendererScissor(list.CmdBuffer[0].ClipRect, frame), GetParam().scissor);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipDrawDataTest,
    testing::Values(ClipCase{"TheWholeWindow", {100, 50, 700, 450}, {12, 0, 40, 10}},
                    // Its own scissor is [10, 30) x [2, 399): its corner rounded down,
                    // then its size.
                    ClipCase{"BetweenPixels", {110.5f, 52.2f, 130.9f, 450}, {12, 2, 30, 10}},
                    ClipCase{"Beyond", {145, 50, 200, 100}, {0, 0, 0, 0}},
                    ClipCase{"AlreadyEmpty", {120, 55, 120, 80}, {0, 0, 0, 0}}),
    [](const testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

bool SameArea(const ScreenArea& a, const ScreenArea& b) {
    if (a.IsWhole() || b.IsWhole() || a.IsEmpty() || b.IsEmpty()) {
        return a.IsWhole() == b.IsWhole() && a.IsEmpty() == b.IsEmpty();
    }
    return a.Min().x == b.Min().x && a.Min().y == b.Min().y && a.Max().x == b.Max().x &&
           a.Max().y == b.Max().y;
}

TEST(SwapchainDamageTest, EachImageRedrawsWhatChangedSinceItWasLastDrawn) {
    const ScreenArea meter = Area({10, 10}, {20, 12});
    const ScreenArea slider = Area({100, 30}, {110, 40});
    SwapchainDamage images;
    images.Reset(3);
    // New images hold nothing.
    EXPECT_TRUE(images.Take(0).IsWhole());
    EXPECT_TRUE(images.Take(1).IsWhole());

    images.Add(meter);
    EXPECT_TRUE(SameArea(images.Take(0), meter));
    images.Add(slider);
    EXPECT_TRUE(SameArea(images.Take(0), slider));
    EXPECT_TRUE(SameArea(images.Take(1), Area({10, 10}, {110, 40})));
    EXPECT_TRUE(images.Take(2).IsWhole());
    EXPECT_TRUE(images.Take(1).IsEmpty()) << "it holds the newest frame";

    EXPECT_TRUE(images.Take(3).IsWhole()) << "an image it was not told of";
    images.Reset(2);
    EXPECT_TRUE(images.Take(0).IsWhole()) << "a new swapchain";
}

}  // namespace
