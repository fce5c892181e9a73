// Whether a newly built frame would look different from the one on the
// screen: what counts as a change, and what is left on the screen.
#include "window/frame_snapshot.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui_internal.h>  // ImDrawListSharedData

namespace {

// A frame as ImGui hands it over: one list with a quad, one command.
struct Frame {
    ImDrawListSharedData shared;
    std::vector<std::unique_ptr<ImDrawList>> lists;
    std::vector<ImDrawList*> pointers;
    ImDrawData data;
    ImVec4 clear{0.0f, 0.0f, 0.0f, 0.0f};

    Frame() {
        AddList();
        data.Valid = true;
        data.DisplayPos = ImVec2(0.0f, 0.0f);
        data.DisplaySize = ImVec2(600.0f, 400.0f);
        data.FramebufferScale = ImVec2(1.0f, 1.0f);
    }
    ImDrawList& AddList() {
        lists.push_back(std::make_unique<ImDrawList>(&shared));
        ImDrawList& list = *lists.back();
        for (const ImVec2 pos :
             {ImVec2(10, 10), ImVec2(110, 10), ImVec2(110, 13), ImVec2(10, 13)}) {
            list.VtxBuffer.push_back({pos, ImVec2(0.5f, 0.5f), IM_COL32(200, 200, 255, 255)});
        }
        for (const ImDrawIdx index : {0, 1, 2, 0, 2, 3}) list.IdxBuffer.push_back(index);
        ImDrawCmd command;
        command.ClipRect = ImVec4(0, 0, 600, 400);
        command.TextureId = reinterpret_cast<ImTextureID>(1);
        command.ElemCount = 6;
        list.CmdBuffer.push_back(command);
        pointers.push_back(&list);
        data.CmdLists = pointers.data();
        data.CmdListsCount = static_cast<int>(pointers.size());
        return list;
    }
    ImDrawList& List() { return *lists.front(); }
    ImDrawVert& LineEnd() { return List().VtxBuffer[1]; }
};

struct ChangeCase {
    const char* name;
    std::function<void(Frame&)> change;
    bool differs;
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

class FrameSnapshotChangeTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(FrameSnapshotChangeTest, ComparesTheNewFrameWithTheOneOnTheScreen) {
    Frame shown;
    FrameSnapshot screen;
    screen.Keep(shown.data, shown.clear);

    Frame next;
    GetParam().change(next);
    EXPECT_EQ(screen.Differs(next.data, next.clear), GetParam().differs);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FrameSnapshotChangeTest,
    testing::Values(
        ChangeCase{"Nothing", [](Frame&) {}, false},
        // A meter's end jittering between two peaks of a steady tone.
        ChangeCase{"VertexMovedUnderHalfAPixel", [](Frame& f) { f.LineEnd().pos.x += 0.49f; },
                   false},
        ChangeCase{"VertexMovedHalfAPixel", [](Frame& f) { f.LineEnd().pos.x += 0.5f; }, true},
        ChangeCase{"VertexMovedDown", [](Frame& f) { f.LineEnd().pos.y -= 1.0f; }, true},
        ChangeCase{"Colour", [](Frame& f) { f.LineEnd().col = IM_COL32(120, 120, 120, 255); },
                   true},
        ChangeCase{"TextureCoordinate", [](Frame& f) { f.LineEnd().uv.x = 0.25f; }, true},
        ChangeCase{"Index", [](Frame& f) { f.List().IdxBuffer[5] = 1; }, true},
        ChangeCase{"OneMoreVertex",
                   [](Frame& f) { f.List().VtxBuffer.push_back(f.List().VtxBuffer[0]); }, true},
        ChangeCase{"ClipRect", [](Frame& f) { f.List().CmdBuffer[0].ClipRect.w = 300; }, true},
        ChangeCase{
            "Texture",
            [](Frame& f) { f.List().CmdBuffer[0].TextureId = reinterpret_cast<ImTextureID>(2); },
            true},
        ChangeCase{"Callback",
                   [](Frame& f) {
                       f.List().CmdBuffer[0].UserCallback = [](const ImDrawList*,
                                                               const ImDrawCmd*) {};
                   },
                   true},
        ChangeCase{"OneMoreList", [](Frame& f) { f.AddList(); }, true},
        ChangeCase{"DisplaySize", [](Frame& f) { f.data.DisplaySize.y = 250.0f; }, true},
        ChangeCase{"ClearColour", [](Frame& f) { f.clear.w = 1.0f; }, true}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

struct AreaCase {
    const char* name;
    std::function<void(Frame&)> change;
    bool whole;
    ImVec2 min, max;
};

void PrintTo(const AreaCase& c, std::ostream* out) {
    *out << c.name;
}

class FrameSnapshotAreaTest : public testing::TestWithParam<AreaCase> {};

// Two lists of one quad each, of two triangles: (0, 1, 2) and (0, 2, 3).
TEST_P(FrameSnapshotAreaTest, CoversTheTrianglesThatChangedWhereTheyWereAndAre) {
    Frame shown;
    shown.AddList();
    FrameSnapshot screen;
    screen.Keep(shown.data, shown.clear);

    Frame next;
    next.AddList();
    GetParam().change(next);
    const FrameChange change = screen.Compare(next.data, next.clear);
    ASSERT_TRUE(change.visible);
    ASSERT_EQ(change.area.IsWhole(), GetParam().whole);
    if (GetParam().whole) return;
    EXPECT_EQ(change.area.Min().x, GetParam().min.x);
    EXPECT_EQ(change.area.Min().y, GetParam().min.y);
    EXPECT_EQ(change.area.Max().x, GetParam().max.x);
    EXPECT_EQ(change.area.Max().y, GetParam().max.y);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FrameSnapshotAreaTest,
    testing::Values(
        // Only the first triangle holds vertex 1.
        AreaCase{"LineEndMoved", [](Frame& f) { f.LineEnd().pos.x += 5.0f; }, false, ImVec2(10, 10),
                 ImVec2(115, 13)},
        // The second list's vertex 3, pulled down, in its second triangle.
        AreaCase{"SecondListOnly", [](Frame& f) { f.lists[1]->VtxBuffer[3].pos.y += 20.0f; }, false,
                 ImVec2(10, 10), ImVec2(110, 33)},
        // Once the frame is drawn, a move too small to show is drawn too:
        // what is kept must match the frame exactly.
        AreaCase{"SmallMoveBesideAColour",
                 [](Frame& f) {
                     f.LineEnd().pos.x -= 0.25f;
                     f.List().VtxBuffer[3].col = IM_COL32(0, 0, 0, 255);
                 },
                 false, ImVec2(10, 10), ImVec2(110, 13)},
        AreaCase{"Index", [](Frame& f) { f.List().IdxBuffer[5] = 1; }, true, {}, {}},
        AreaCase{
            "ClipRect", [](Frame& f) { f.List().CmdBuffer[0].ClipRect.w = 300; }, true, {}, {}},
        AreaCase{"ClearColour", [](Frame& f) { f.clear.x = 1.0f; }, true, {}, {}}),
    [](const testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

// Two meters far apart that both moved are two boxes, not one over all that
// lies between them.
TEST(FrameSnapshotTest, ChangesFarApartAreSeparateBoxes) {
    const auto twoMeters = [](Frame& f) {
        for (ImDrawVert& vertex : f.AddList().VtxBuffer) vertex.pos.y += 200.0f;
    };
    Frame shown;
    twoMeters(shown);
    FrameSnapshot screen;
    screen.Keep(shown.data, shown.clear);

    Frame next;
    twoMeters(next);
    next.LineEnd().pos.x += 5.0f;
    next.lists[1]->VtxBuffer[1].pos.x += 5.0f;
    const FrameChange change = screen.Compare(next.data, next.clear);
    ASSERT_TRUE(change.visible);
    ASSERT_EQ(change.area.Boxes().size(), 2u);
    // Only the first triangle of each holds vertex 1.
    const ScreenArea::Box& upper = change.area.Boxes()[0];
    const ScreenArea::Box& lower = change.area.Boxes()[1];
    EXPECT_EQ(upper.min.x, 10.0f);
    EXPECT_EQ(upper.min.y, 10.0f);
    EXPECT_EQ(upper.max.x, 115.0f);
    EXPECT_EQ(upper.max.y, 13.0f);
    EXPECT_EQ(lower.min.y, 210.0f);
    EXPECT_EQ(lower.max.y, 213.0f);
}

// What stays on the screen is the last presented frame, so small moves that
// were not presented add up until one is.
TEST(FrameSnapshotTest, MovesAddUpAgainstThePresentedFrame) {
    Frame shown;
    FrameSnapshot screen;
    screen.Keep(shown.data, shown.clear);

    Frame next;
    next.LineEnd().pos.x += 0.3f;
    ASSERT_FALSE(screen.Differs(next.data, next.clear));
    next.LineEnd().pos.x += 0.3f;
    EXPECT_TRUE(screen.Differs(next.data, next.clear));
}

TEST(FrameSnapshotTest, AnyFrameDiffersFromAScreenWhoseContentIsUnknown) {
    Frame frame;
    FrameSnapshot screen;
    EXPECT_TRUE(screen.Differs(frame.data, frame.clear)) << "nothing kept yet";
    screen.Keep(frame.data, frame.clear);
    screen.Forget();
    EXPECT_TRUE(screen.Differs(frame.data, frame.clear)) << "forgotten";
}

}  // namespace
