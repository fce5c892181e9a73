// How the interface looks where nothing is being done with it: menus,
// tooltips and the Hotkeys dialog hide what is under them, the device
// windows' title bars and table headers are labels, the menu's switches
// light up under the pointer as its items do, and the default dots say what
// they mean.
#include <string>

#include <gtest/gtest.h>

#include "interface_scene.h"

namespace {

const std::string speakers = "{0.0.0.00000000}.{speakers}";
const std::string headphones = "{0.0.0.00000000}.{headphones}";
const std::string microphone = "{0.0.1.00000000}.{microphone}";

// The speakers hold both default roles, so their row has the dots that say so, while the
// headphones' row has a button for taking a role over. The tests hover, click and then judge the
// colours and text of the last frame.
class Look : public testing::Test, protected InterfaceScene {
  protected:
    void SetUp() override {
        Add(Flow::playback, speakers, "Speakers");
        Add(Flow::playback, headphones, "Headphones");
        Add(Flow::recording, microphone, "Microphone");
        system.SetDefault(Flow::playback, Role::console, speakers);
        system.SetDefault(Flow::playback, Role::communications, speakers);
        Refresh();
        ui.Settle();
    }

    static ImGuiID TableId(const char* window) { return HeadlessUi::Id(window, {"DeviceTable"}); }

    // Whether a window drew anything in the style's colour last frame.
    static bool Draws(const char* window, ImGuiCol color) {
        // One vertex of exactly this colour is enough. The colour comes from the current style, so
        // a changed theme needs no change here.
        return !HeadlessUi::Vertices(window, ImGui::GetColorU32(color)).empty();
    }

    // The alpha of the background a window drew first.
    static int BackgroundAlpha(const char* window) {
        const ImGuiWindow* found = Window(window);
        // ImGui draws a window's background before its content, so the first vertex carries its
        // colour. A missing or empty window gives -1, which no real alpha can equal.
        if (found == nullptr || found->DrawList->VtxBuffer.Size == 0) return -1;
        // The alpha sits in the top byte: 0xF0000000 gives 240, 0xFF000000 gives 255.
        return static_cast<int>(found->DrawList->VtxBuffer[0].col >> IM_COL32_A_SHIFT);
    }
};

TEST_F(Look, MenusTooltipsAndTheHotkeysDialogAreOpaque) {
    const std::string idText = "bn_d_" + headphones;
    const ImRect button = ui.Locate(
        playbackWindow,
        HeadlessUi::Id(HeadlessUi::Id(TableId(playbackWindow), idText.c_str()), "\xEE\xBE\x82"));
    // The tooltip is a window of its own, named by ImGui, and exists only once the button has been
    // hovered.
    ui.Hover(button.GetCenter());
    EXPECT_EQ(BackgroundAlpha("##Tooltip_00"), 255);

    OpenMenu("Settings");
    EXPECT_EQ(BackgroundAlpha(menuWindow), 255);
    ClickMenuItem("Hotkeys...");
    ui.Settle();
    EXPECT_EQ(BackgroundAlpha("Hotkeys"), 255);
}

TEST_F(Look, TitleBarsLookTheSameWhicheverWindowHasTheKeyboard) {
    // The check means something only while Playback has the focus, since that is the title bar
    // ImGui would draw as active.
    ASSERT_STREQ(ImGui::GetCurrentContext()->NavWindow->Name, playbackWindow);
    // The active colour is taken from a fresh stock dark style, because the live style may use one
    // colour for both states and could not tell them apart.
    ImGuiStyle dark;
    ImGui::StyleColorsDark(&dark);
    const ImU32 selected = ImGui::ColorConvertFloat4ToU32(dark.Colors[ImGuiCol_TitleBgActive]);
    EXPECT_TRUE(HeadlessUi::Vertices(playbackWindow, selected).empty())
        << "the Playback title bar is drawn selected";
    EXPECT_TRUE(Draws(playbackWindow, ImGuiCol_TitleBg));
    EXPECT_TRUE(Draws(recordingWindow, ImGuiCol_TitleBg));
}

TEST_F(Look, TableHeadersAreLabelsWithoutHoverOrMenu) {
    const ImGuiTable* table = ImGui::TableFindByID(TableId(playbackWindow));
    ASSERT_NE(table, nullptr);
    // The middle of the first column, half a frame height below the table's top edge, which falls
    // inside the header row.
    const ImVec2 header((table->Columns[0].MinX + table->Columns[0].MaxX) / 2,
                        table->OuterRect.Min.y + ImGui::GetFrameHeight() / 2);
    ui.Hover(header);
    EXPECT_FALSE(Draws(playbackWindow, ImGuiCol_HeaderHovered)) << "the header lights up";

    ImGuiIO& io = ImGui::GetIO();
    // A right click, with the pointer still on the header from the hover above. The press gets a
    // frame of its own so that ImGui sees both it and the release.
    io.MouseDown[1] = true;
    ui.Frame();
    io.MouseDown[1] = false;
    ui.Settle();
    // AnyPopupId accepts a popup of whatever ID, so the test need not know what the header's menu
    // would be called.
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) << "the header has a menu";
    // Without a header row the checks above would pass for nothing, so its background and its
    // three titles are looked for too. The titles are drawn one after the other and so read as one
    // word.
    EXPECT_TRUE(Draws(playbackWindow, ImGuiCol_TableHeaderBg)) << "no header row";
    EXPECT_NE(HeadlessUi::DrawnText(playbackWindow).find("DevicesVolumeDefaults"),
              std::string::npos)
        << HeadlessUi::DrawnText(playbackWindow);
}

struct SwitchCase {
    const char* label;
};

// Look already derives from testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class Switch : public Look, public testing::WithParamInterface<SwitchCase> {};

TEST_P(Switch, LightsUpUnderThePointerAsTheMenuItemsDo) {
    OpenMenu("Settings");
    const ImRect item = ui.Locate(menuWindow, HeadlessUi::Id(menuWindow, {GetParam().label}));
    // Four pixels inside the right edge, well away from where the label starts, so the highlight
    // must answer to the item's full width and not just to its text.
    ui.Hover(ImVec2(item.Max.x - 4, item.GetCenter().y));
    EXPECT_TRUE(Draws(menuWindow, ImGuiCol_HeaderHovered));
}

INSTANTIATE_TEST_SUITE_P(, Switch,
                         testing::Values(SwitchCase{"Docked"}, SwitchCase{"Show Disabled Devices"},
                                         SwitchCase{"Autostart"},
                                         SwitchCase{"Communications Role Follows"},
                                         SwitchCase{"Notify on Switch"}),
                         [](const testing::TestParamInfo<SwitchCase>& info) {
                             std::string name = info.param.label;
                             // Test names cannot hold blanks: "Notify on Switch" becomes
                             // "NotifyonSwitch".
                             std::erase(name, ' ');
                             return name;
                         });

struct DotCase {
    const char* prefix;
    const char* tooltip;  // without blanks, as drawn
};

class DefaultDot : public Look, public testing::WithParamInterface<DotCase> {};

TEST_P(DefaultDot, SaysWhatItMeans) {
    // A dot's ID lies directly below the table's, made of the prefix and the device's ID. The
    // speakers have both roles, so both prefixes find a dot in the same row.
    const std::string idText = GetParam().prefix + speakers;
    const ImRect placeholder =
        ui.Locate(playbackWindow, HeadlessUi::Id(TableId(playbackWindow), idText.c_str()));
    ui.Hover(placeholder.GetCenter());
    // Compared whole, so the tooltip may hold nothing besides this text.
    EXPECT_EQ(HeadlessUi::DrawnText("##Tooltip_00"), GetParam().tooltip);
}

INSTANTIATE_TEST_SUITE_P(, DefaultDot,
                         testing::Values(DotCase{"bn_d_", "Defaultdevice"},
                                         DotCase{"bn_c_", "Defaultcommunicationsdevice"}),
                         [](const testing::TestParamInfo<DotCase>& info) {
                             // Picks the one letter in which the prefixes differ: "bn_d_" gives
                             // "d" and "bn_c_" gives "c".
                             return std::string(info.param.prefix).substr(3, 1);
                         });

}  // namespace
