/*
 * Checks that the interface grows in proportion to its content scale. Measure builds a fresh
 * scene, lets it settle at a scale and reads the font, the menu bar, the table and the drawn
 * shapes back as plain numbers. The tests then compare two such measurements, or one with a fixed
 * size. The last test calls SetInterfaceScale directly, to see when it reports a change.
 */
#include "ui/interface_scale.h"

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include "interface_scene.h"
#include "ui/app_draw.h"

namespace {

const std::string speakers = "{0.0.0.00000000}.{speakers}";
const std::string headphones = "{0.0.0.00000000}.{headphones}";
// Packed with alpha in the top byte, then blue, green and red, ImGui's default order. Vertices are
// matched on the exact value.
constexpr ImU32 blueDot = 0xFFDE3232;
constexpr ImU32 trackColor = 0xFF787878;

// The extent of the vertices along the axis that the member pointer picks: x positions 10, 14 and
// 20 give 10. No vertices give 0.
float Span(const std::vector<ImDrawVert>& vertices, float ImVec2::*axis) {
    if (vertices.empty()) return 0.0f;
    float min = vertices.front().pos.*axis, max = min;
    for (const ImDrawVert& v : vertices) {
        min = std::min(min, v.pos.*axis);
        max = std::max(max, v.pos.*axis);
    }
    return max - min;
}

// What the interface measures at a scale, or as it starts when none is set.
struct Sizes {
    float fontSize, menuHeight, rowHeight, defaultsWidth, dotWidth, trackHeight, height;
};

Sizes Measure(std::optional<float> scale) {
    InterfaceScene scene;
    scene.Add(Flow::playback, speakers, "Speakers");
    scene.Add(Flow::playback, headphones, "Headphones");
    scene.system.SetDefault(Flow::playback, Role::console, speakers);
    scene.Refresh();
    if (scale) scene.drawData.contentScale = *scale;
    scene.ui.Settle();
    ImGuiTable* table = ImGui::TableFindByID(HeadlessUi::Id(playbackWindow, {"DeviceTable"}));
    // The track of one row: the meters of both rows are apart in y.
    std::vector<ImDrawVert> track = HeadlessUi::Vertices(playbackWindow, trackColor);
    // Relies on both rows drawing equally many vertices in this colour, one row after the other.
    // With both kept, the span in y would include the distance between the rows.
    track.resize(track.size() / 2);
    // The values follow the order of the fields in Sizes. They are copied out because the scene
    // takes the ImGui context with it when it goes.
    return {ImGui::GetIO().Fonts->Fonts[0]->FontSize,
            InterfaceScene::Window(menuBarWindow)->Size.y,
            table->RowPosY2 - table->RowPosY1,
            table->Columns[2].WidthGiven,
            Span(HeadlessUi::Vertices(playbackWindow, blueDot), &ImVec2::x),
            Span(track, &ImVec2::y),
            scene.drawData.height};
}

TEST(InterfaceScale, AtOneEverySizeIsExactlyTheUnscaledOne) {
    const Sizes unscaled = Measure(std::nullopt);
    const Sizes one = Measure(1.0f);
    EXPECT_EQ(one.fontSize, 18.0f);
    EXPECT_EQ(one.fontSize, unscaled.fontSize);
    EXPECT_EQ(one.menuHeight, unscaled.menuHeight);
    EXPECT_EQ(one.rowHeight, unscaled.rowHeight);
    EXPECT_EQ(one.defaultsWidth, unscaled.defaultsWidth);
    EXPECT_EQ(one.dotWidth, unscaled.dotWidth);
    EXPECT_EQ(one.trackHeight, unscaled.trackHeight);
    EXPECT_EQ(one.height, unscaled.height);
}

class Scaled : public testing::TestWithParam<float> {};

// Fonts rasterised at the size, style and fixed sizes multiplied; ImGui
// floors its style sizes to whole pixels, and anti-aliasing adds a fringe.
TEST_P(Scaled, FontsStyleAndFixedSizesGrowByTheScale) {
    const float scale = GetParam();
    const Sizes one = Measure(1.0f);
    const Sizes scaled = Measure(scale);
    // Exact, as 27 and 36 have no rounding; the sizes below get a tolerance instead.
    EXPECT_EQ(scaled.fontSize, 18.0f * scale);
    EXPECT_NEAR(scaled.menuHeight, one.menuHeight * scale, 1.0f);
    EXPECT_NEAR(scaled.rowHeight, one.rowHeight * scale, 2.0f);
    EXPECT_NEAR(scaled.defaultsWidth, one.defaultsWidth * scale, 2.0f);
    EXPECT_NEAR(scaled.dotWidth, 2 * 5.0f * scale, 1.5f);        // radius 5, and the fringe
    // At 1.5 the line is 3 thick, so with the fringe the track should measure about 5.
    EXPECT_NEAR(scaled.trackHeight - 2.0f, 2.0f * scale, 0.5f);  // thickness 2, and the fringe
    EXPECT_NEAR(scaled.height, one.height * scale, 0.05f * one.height * scale);
}

INSTANTIATE_TEST_SUITE_P(, Scaled, testing::Values(1.5f, 2.0f),
                         [](const testing::TestParamInfo<float>& info) {
                             // Test names may hold only letters, digits and underscores, so 1.5
                             // cannot stand in one.
                             return info.param == 1.5f ? "OneAndAHalf" : "Two";
                         });

TEST(InterfaceScale, TheSameScaleAgainSetsNothingUp) {
    InterfaceScene scene;
    // Frames at the starting scale come first, so that asking for 1 is no change.
    scene.ui.Settle();
    EXPECT_FALSE(SetInterfaceScale(1.0f));
    EXPECT_TRUE(SetInterfaceScale(1.5f));
    EXPECT_FALSE(SetInterfaceScale(1.5f));
    EXPECT_FALSE(SetInterfaceScale(0.0f));  // none reported
    // The refused 0 must leave the earlier scale in place.
    EXPECT_EQ(InterfaceScale(), 1.5f);
}

}  // namespace
