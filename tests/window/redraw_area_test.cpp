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
    return ScreenArea::Of(min, max);
}

// The parts go in through Include, so its merging applies here too: the result can hold fewer
// boxes than there were parts, and an empty list gives None.
ScreenArea Areas(std::initializer_list<ScreenArea> parts) {
    ScreenArea area = ScreenArea::None();
    for (const ScreenArea& part : parts) area.Include(part);
    return area;
}

// Carries only the geometry and no draw lists; a test that needs commands attaches its own. The
// defaults give one pixel per unit and an origin at zero, the plain case for rounding to pixels.
ImDrawData Display(ImVec2 size, ImVec2 scale = ImVec2(1.0f, 1.0f), ImVec2 pos = ImVec2()) {
    ImDrawData frame;
    frame.Valid = true;
    frame.DisplayPos = pos;
    frame.DisplaySize = size;
    frame.FramebufferScale = scale;
    return frame;
}

// partial is the expected return value of RedrawRects, false meaning that the whole frame must be
// redrawn. The rects are left, top, right, bottom in framebuffer pixels, with right and bottom
// exclusive, and are compared only when partial is true.
struct RectCase {
    const char* name;
    ScreenArea area;
    ImDrawData frame;
    bool partial;
    std::vector<PixelRect> rects;
};

void PrintTo(const RectCase& c, std::ostream* out) {
    *out << c.name;
}

class RedrawRectTest : public testing::TestWithParam<RectCase> {};

TEST_P(RedrawRectTest, CoversEveryPixelTheAreaTouches) {
    // Starts with a leftover rectangle, so the cases that expect a partial redraw fail if
    // RedrawRects appends to the vector instead of replacing its content.
    std::vector<PixelRect> rects{{-7, -7, -7, -7}};
    ASSERT_EQ(RedrawRects(GetParam().area, GetParam().frame, rects), GetParam().partial);
    if (GetParam().partial) {
        EXPECT_EQ(rects, GetParam().rects);
    }
}

const ImVec2 window(600.0f, 400.0f);

// The expected edges are rounded outwards, widened by one pixel and clamped to the window. In
// BetweenPixels, 10.2 goes down to 10 and then 9, and 20.5 goes up to 21 and then 22. In
// OverlappingOnesMerge the first two become {9, 9, 21, 13} and {20, 9, 41, 31}, which share column
// 20; their union overlaps {9, 27, 16, 51}, giving {9, 9, 41, 51}. A rectangle that grows to all
// 600 by 400 pixels turns the result into a full redraw.
INSTANTIATE_TEST_SUITE_P(
    Cases, RedrawRectTest,
    testing::Values(
        RectCase{"Whole", ScreenArea::Whole(), Display(window), false, {}},
        RectCase{"Nothing", ScreenArea::None(), Display(window), true, {}},
        RectCase{"BetweenPixels",
                 Area({10.2f, 10.7f}, {20.5f, 13.0f}),
                 Display(window),
                 true,
                 {{9, 9, 22, 14}}},
        RectCase{"APoint",
                 Area({30.0f, 40.0f}, {30.0f, 40.0f}),
                 Display(window),
                 true,
                 {{29, 39, 31, 41}}},
        RectCase{"OverTheEdges",
                 Area({-5.0f, 395.5f}, {3.0f, 420.0f}),
                 Display(window),
                 true,
                 {{0, 394, 4, 400}}},
        RectCase{
            "OutsideTheWindow", Area({700.0f, 10.0f}, {720.0f, 20.0f}), Display(window), true, {}},
        RectCase{
            "TwoApart",
            Areas({Area({10.0f, 10.0f}, {20.0f, 12.0f}), Area({10.0f, 300.0f}, {20.0f, 302.0f}),
                   Area({700.0f, 10.0f}, {720.0f, 20.0f})}),
            Display(window),
            true,
            {{9, 9, 21, 13}, {9, 299, 21, 303}}},
        // The first two overlap once rounded out; their union then
        // overlaps the third.
        RectCase{
            "OverlappingOnesMerge",
            Areas({Area({10.0f, 10.0f}, {20.0f, 12.0f}), Area({21.0f, 10.0f}, {40.0f, 30.0f}),
                   Area({10.0f, 28.0f}, {15.0f, 50.0f}), Area({300.0f, 10.0f}, {310.0f, 12.0f})}),
            Display(window),
            true,
            {{9, 9, 41, 51}, {299, 9, 311, 13}}},
        RectCase{"EveryPixel", Area({0.5f, 0.5f}, {599.5f, 399.5f}), Display(window), false, {}},
        RectCase{
            "OneOfThemEveryPixel",
            Areas({Area({10.0f, 10.0f}, {20.0f, 12.0f}), Area({0.5f, 0.5f}, {599.5f, 399.5f})}),
            Display(window),
            false,
            {}},
        RectCase{"FromADisplayOrigin",
                 Area({110.0f, 60.0f}, {120.0f, 70.0f}),
                 Display(window, ImVec2(1.0f, 1.0f), ImVec2(100.0f, 50.0f)),
                 true,
                 {{9, 9, 21, 21}}},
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
    // DisplaySize stands in for the framebuffer size, which holds only because the frames used
    // here have a scale of 1.
    const float maxX = std::min(clip.z - frame.DisplayPos.x, frame.DisplaySize.x);
    const float maxY = std::min(clip.w - frame.DisplayPos.y, frame.DisplaySize.y);
    // An empty clip yields all zeros, the {0, 0, 0, 0} that the cases expect for a skipped
    // command.
    if (maxX <= minX || maxY <= minY) return {};
    // The casts drop the fraction, which equals rounding down because both values were clamped to
    // at least zero.
    const auto x0 = static_cast<int32_t>(minX), y0 = static_cast<int32_t>(minY);
    // The size is truncated apart from the corner, so the far edge can fall a pixel short: from
    // 2.2 to 400 the height 397.8 becomes 397, and 2 + 397 ends at 399. Narrowed clips must
    // therefore use whole pixels to land exactly on a redraw rectangle.
    return {x0, y0, x0 + static_cast<int32_t>(maxX - minX), y0 + static_cast<int32_t>(maxY - minY)};
}

// clip is in display coordinates, whose origin the test puts at (100, 50), while both scissors are
// in framebuffer pixels counted from the window's corner.
struct ClipCase {
    const char* name;
    ImVec4 clip;
    PixelRect scissor;  // the renderer's, once narrowed to the first redraw rect
    PixelRect lower;    // and to the second, lower down
};

void PrintTo(const ClipCase& c, std::ostream* out) {
    *out << c.name;
}

class ClipDrawDataTest : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipDrawDataTest, TheRendererScissorsToBothRectangles) {
    // Declared before the list that is given its address, so that it outlives the list.
    ImDrawListSharedData shared;
    ImDrawList list(&shared);
    ImDrawCmd command;
    command.ClipRect = GetParam().clip;
    command.ElemCount = 3;
    list.CmdBuffer.push_back(command);
    ImDrawList* lists[] = {&list};
    // The origin is off zero so that a clip written back without adding DisplayPos would show:
    // pixel (12, 0) must become display coordinate (112, 50).
    ImDrawData frame = Display(window, ImVec2(1.0f, 1.0f), ImVec2(100.0f, 50.0f));
    frame.CmdLists = lists;
    frame.CmdListsCount = 1;

    // The first touches the top edge and is narrow, the second spans the full width, so each side
    // of a clip gets limited by a rectangle in some case and by the clip itself in another.
    const PixelRect rects[] = {{12, 0, 40, 10}, {0, 300, 600, 320}};
    ClipDrawData(frame, rects);
    // An assertion that stops the test, since the lines below index the second command. The count
    // is two even for clips that end up empty.
    ASSERT_EQ(list.CmdBuffer.Size, 2) << "the command once per rect";
    EXPECT_EQ(RendererScissor(list.CmdBuffer[0].ClipRect, frame), GetParam().scissor);
    // The commands follow the order of the rects, so the second one belongs to the lower
    // rectangle.
    EXPECT_EQ(RendererScissor(list.CmdBuffer[1].ClipRect, frame), GetParam().lower);
    // The repeated command must still draw the same elements; only its clip may differ.
    EXPECT_EQ(list.CmdBuffer[1].ElemCount, 3u);
}

// BetweenPixels meets the first rect in columns 12 to 30 and rows 2 to 10, and the second in
// columns 10 to 30 and rows 300 to 320. Beyond starts at pixel column 45, right of the first
// rect's end at 40, and stops at row 50, above the second's start at 300, so both scissors are
// empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipDrawDataTest,
    testing::Values(
        ClipCase{"TheWholeWindow", {100, 50, 700, 450}, {12, 0, 40, 10}, {0, 300, 600, 320}},
        // Its own scissor is [10, 30) x [2, 399): its corner rounded down,
        // then its size.
        ClipCase{
            "BetweenPixels", {110.5f, 52.2f, 130.9f, 450}, {12, 2, 30, 10}, {10, 300, 30, 320}},
        ClipCase{"Beyond", {145, 50, 200, 100}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        ClipCase{"AlreadyEmpty", {120, 55, 120, 80}, {0, 0, 0, 0}, {0, 0, 0, 0}}),
    [](const testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

// Exact float comparison works because the coordinates in these cases are small whole numbers,
// which float holds without rounding.
bool SameBox(const ScreenArea::Box& a, const ScreenArea::Box& b) {
    return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
}

// The same boxes, in any order.
bool SameArea(const ScreenArea& a, const ScreenArea& b) {
    // Whole and empty areas are told apart by their flags alone; their boxes are not looked at.
    if (a.IsWhole() || b.IsWhole() || a.IsEmpty() || b.IsEmpty()) {
        return a.IsWhole() == b.IsWhole() && a.IsEmpty() == b.IsEmpty();
    }
    // With equal counts, finding each box of a in b is enough as long as a holds no box twice.
    if (a.Boxes().size() != b.Boxes().size()) return false;
    return std::ranges::all_of(a.Boxes(), [&b](const ScreenArea::Box& box) {
        return std::ranges::any_of(
            b.Boxes(), [&box](const ScreenArea::Box& other) { return SameBox(box, other); });
    });
}

struct MergeCase {
    const char* name;
    std::vector<ScreenArea> parts;  // included in turn
    ScreenArea area;
};

void PrintTo(const MergeCase& c, std::ostream* out) {
    *out << c.name;
}

class ScreenAreaTest : public testing::TestWithParam<MergeCase> {};

// The parts are included in the order listed, which matters because merging happens along the way,
// once the limit on boxes is reached.
TEST_P(ScreenAreaTest, KeepsAFewBoxesMergingTheClosest) {
    ScreenArea area = ScreenArea::None();
    for (const ScreenArea& part : GetParam().parts) area.Include(part);
    EXPECT_TRUE(SameArea(area, GetParam().area));
    EXPECT_LE(area.Boxes().size(), ScreenArea::maxBoxes);
}

// Four meters down a column, 2 pixels tall and 100 apart.
const ScreenArea meters[] = {Area({10, 10}, {90, 12}), Area({10, 110}, {90, 112}),
                             Area({10, 210}, {90, 212}), Area({10, 310}, {90, 312})};

// In AFifthMergesWithItsNeighbour the new box spans rows 120 to 122, so joining it to the second
// gives rows 110 to 122, while joining it to the third would cover 120 to 212.
// TrianglesOfOneMeterAreOneBox includes seven parts: columns 10 to 50 and 40 to 90 overlap and
// form the first meter, and two later parts lie inside boxes already held, so four boxes remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenAreaTest,
    testing::Values(
        MergeCase{"Nothing", {}, ScreenArea::None()},
        MergeCase{"FourApartStayApart",
                  {meters[0], meters[1], meters[2], meters[3]},
                  Areas({meters[0], meters[1], meters[2], meters[3]})},
        // The fifth lies next to the second: those two cost least merged.
        MergeCase{"AFifthMergesWithItsNeighbour",
                  {meters[0], meters[1], meters[2], meters[3], Area({10, 120}, {90, 122})},
                  Areas({meters[0], Area({10, 110}, {90, 122}), meters[2], meters[3]})},
        MergeCase{"TrianglesOfOneMeterAreOneBox",
                  {Area({10, 10}, {50, 12}), Area({40, 10}, {90, 12}), meters[1],
                   Area({10, 10}, {90, 11}), meters[2], meters[3], Area({20, 110}, {30, 112})},
                  Areas({meters[0], meters[1], meters[2], meters[3]})},
        MergeCase{"AHeldBoxAddsNothing", {meters[0], Area({20, 10}, {30, 11})}, meters[0]},
        MergeCase{
            "WholeTakesAll", {meters[0], ScreenArea::Whole(), meters[1]}, ScreenArea::Whole()}),
    [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

// Add records a change for all images, and Take returns what one image still lacks and marks it as
// up to date. The order of calls below is therefore part of the test.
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
    // Only the slider is left, because the earlier Take of image 0 already handed out the meter.
    EXPECT_TRUE(SameArea(images.Take(0), slider));
    // Image 1 was last taken before both changes, so it gets both.
    EXPECT_TRUE(SameArea(images.Take(1), Areas({meter, slider})));
    // Image 2 has never been taken, and adding small changes must not shrink its need for a full
    // redraw.
    EXPECT_TRUE(images.Take(2).IsWhole());
    EXPECT_TRUE(images.Take(1).IsEmpty()) << "it holds the newest frame";

    // Only indices 0 to 2 exist after Reset(3); a higher one must give a full redraw rather than
    // fail.
    EXPECT_TRUE(images.Take(3).IsWhole()) << "an image it was not told of";
    // Reset must discard what was known of image 0 as well, although its index is still in use.
    images.Reset(2);
    EXPECT_TRUE(images.Take(0).IsWhole()) << "a new swapchain";
}

}  // namespace
