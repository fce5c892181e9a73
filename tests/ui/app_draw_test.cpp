/*
 * Draws the interface frame by frame without a real window and checks window placement, the
 * sharing of limited height, names in other scripts, and keyboard focus. The tests typically add
 * devices to a scene, call Refresh and Settle, and then read ImGui's own windows, tables and
 * vertices. Some also set program-wide flags or count GLFW error reports in a global, so their
 * fixtures reset these between tests.
 */
#include "ui/app_draw.h"

#include <algorithm>

#include <gtest/gtest.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "desktop/window_behaviour.h"
#include "interface_scene.h"
#include "platform/text_lines.h"
#include "ui/fonts.h"

namespace {

const std::string speakers = "{0.0.0.00000000}.{speakers}";
const std::string headphones = "{0.0.0.00000000}.{headphones}";
const std::string microphone = "{0.0.1.00000000}.{microphone}";

struct LayoutCase {
    const char* name;
    const char* collapsed;  // the window collapsed by its title bar, or none
};

// GoogleTest builds a new fixture for each case, so a window collapsed in one case is expanded
// again in the next.
class Layout : public testing::TestWithParam<LayoutCase>, protected InterfaceScene {};

TEST_P(Layout, WindowsStackUnderTheMenuBarAndTheHeightAddsThemUp) {
    Add(Flow::playback, speakers, "Speakers");
    Add(Flow::playback, headphones, "Headphones");
    Add(Flow::recording, microphone, "Microphone");
    Refresh();
    ui.Settle();
    if (const char* title = GetParam().collapsed) {
        // "#COLLAPSE" is the id ImGui gives the collapse button in a title bar.
        ui.ClickItem(title, HeadlessUi::Id(title, {"#COLLAPSE"}));
        ui.Settle();
        EXPECT_TRUE(Window(title)->Collapsed);
        // A collapsed window is as high as its title bar, so the sums below hold for it without a
        // special case.
        EXPECT_EQ(Window(title)->Size.y, Window(title)->TitleBarHeight());
    }

    const float menu = Window(menuBarWindow)->Size.y;
    ImGuiWindow* playback = Window(playbackWindow);
    ImGuiWindow* recording = Window(recordingWindow);
    EXPECT_GT(menu, 0.0f);
    EXPECT_EQ(playback->Pos.x, 0.0f);
    EXPECT_EQ(playback->Pos.y, menu);
    EXPECT_EQ(recording->Pos.x, 0.0f);
    // The 5 is the gap between the two windows: with a menu bar of 20 and a Playback window of
    // 100, Recording starts at 125.
    EXPECT_EQ(recording->Pos.y, menu + playback->Size.y + 5);
    EXPECT_EQ(playback->Size.x, 600.0f);
    EXPECT_EQ(recording->Size.x, 600.0f);
    // The gap counts once, between the windows; nothing is added below Recording.
    EXPECT_EQ(drawData.height, menu + playback->Size.y + 5 + recording->Size.y);
}

INSTANTIATE_TEST_SUITE_P(, Layout,
                         testing::Values(LayoutCase{"Expanded", nullptr},
                                         LayoutCase{"PlaybackCollapsed", playbackWindow},
                                         LayoutCase{"RecordingCollapsed", recordingWindow}),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             return info.param.name;
                         });

TEST(DeviceNames, ArrivingInAnotherScriptAreDrawnOnceTheirFontIsIn) {
    InterfaceScene scene;
    scene.Add(Flow::playback, speakers, "Speakers");
    scene.Refresh();
    scene.ui.Settle();
    // Read after the first Settle, so that the setups for the first name are not counted.
    const int setups = FontAtlasSetups();
    scene.Add(Flow::playback, headphones, "\u0412\u0445\u043E\u0434");  // Вход
    scene.Add(Flow::recording, microphone, "Mikrofon \u0142");          // Mikrofon ł
    scene.Refresh();
    scene.ui.Settle();
    // Both names arrive in one Refresh and have to share a single new setup, not cause one apiece.
    EXPECT_EQ(FontAtlasSetups(), setups + 1);
    if (!TextLinesAvailable()) {
        EXPECT_NE(HeadlessUi::DrawnText(playbackWindow).find("Вход"), std::string::npos);
        // A blank draws no glyph, so the text read back from the vertices has none between the
        // word and the last letter.
        EXPECT_NE(HeadlessUi::DrawnText(recordingWindow).find("Mikrofonł"), std::string::npos);
        return;
    }
    // Where text is shaped, each is its line's picture.
    for (auto [window, name] :
         {std::pair{playbackWindow, "Вход"}, {recordingWindow, "Mikrofon ł"}}) {
        // With shaping, a name is one textured quad and not a run of glyphs, so it is looked up as
        // a line and matched by its picture.
        const ShapedText* line = FindShapedText(name);
        ASSERT_NE(line, nullptr) << name;
        EXPECT_GT(line->size.x, 0.0f) << name;
        EXPECT_TRUE(HeadlessUi::DrawsLine(window, *line)) << name;
    }
}

// Drawn whole at the cell's right edge: the paragraph reads from the right.
TEST(DeviceNames, RightToLeftStandAtTheCellsRightEdge) {
    if (!TextLinesAvailable()) GTEST_SKIP() << "names are drawn from the atlas's glyphs here";
    InterfaceScene scene;
    const std::string hebrew = "רמקולים";
    scene.Add(Flow::playback, speakers, "");
    scene.Add(Flow::playback, headphones, "Headphones");
    scene.Refresh();
    // Written straight into the listed record, with no Refresh after it that could replace it.
    scene.audio.playbackDevices[0].name = hebrew;
    scene.ui.Settle();
    const ShapedText* line = FindShapedText(hebrew);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->rightToLeft);
    const ImGuiTable* table = ImGui::TableFindByID(HeadlessUi::Id(playbackWindow, {"DeviceTable"}));
    float right = 0.0f;
    for (const ImDrawVert& vertex : ImGui::FindWindowByName(playbackWindow)->DrawList->VtxBuffer) {
        // The vertex carrying the picture's lower right texture corner gives its right edge on
        // screen. If the line isn't drawn, right stays 0 and the check below fails.
        if (vertex.uv.x == line->uv1.x && vertex.uv.y == line->uv1.y) right = vertex.pos.x;
    }
    // Where the pen ends, from the picture's right edge.
    const float penEnd = right - line->size.x + line->originX + line->advance;
    // The picture may be wider than the text's advance, so the pen is compared and not the edge.
    // With right 200, width 80, originX 2 and advance 76, the picture starts at 120 and the pen
    // runs from 122 to 198.
    EXPECT_NEAR(penEnd, table->Columns[0].WorkMaxX, 1.0f);

    // A right click on the text opens the row's menu, as on any name.
    ImGuiIO& io = ImGui::GetIO();
    // The slider of the same row supplies the height to click at; the horizontal position comes
    // from the text.
    const ImRect slider = scene.ui.Locate(
        playbackWindow,
        HeadlessUi::Id(HeadlessUi::PointerId(table->ID, scene.audio.playbackDevices[0].endpoint.get()),
                       ""));
    // Five pixels in from the pen's end, which is over the beginning of a right-to-left name.
    io.MousePos = ImVec2(penEnd - 5.0f, slider.GetCenter().y);
    // The move, the press and the release get a frame each, so that ImGui sees the pointer over
    // the row before the button changes.
    scene.ui.Frame();
    io.MouseDown[ImGuiMouseButton_Right] = true;
    scene.ui.Frame();
    io.MouseDown[ImGuiMouseButton_Right] = false;
    scene.ui.Frame();
    EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 1);
}

// Too long for its cell, a right-to-left name keeps its start, at the
// right, and ends in an ellipsis at the left; it shows whole in a tooltip.
TEST(DeviceNames, TooLongEndInAnEllipsisWhereTheyReadToAndShowWholeInATooltip) {
    if (!TextLinesAvailable()) GTEST_SKIP() << "names are drawn from the atlas's glyphs here";
    InterfaceScene scene;
    std::string arabic;
    // Twelve repeats make the line wider than the cell; the assertion on the advance below
    // confirms that before the ellipsis is looked for.
    for (int i = 0; i < 12; ++i) arabic += "\xD8\xB3\xD9\x85\xD8\xA7\xD8\xB9\xD8\xA7\xD8\xAA ";
    scene.Add(Flow::playback, speakers, "");
    scene.Refresh();
    scene.audio.playbackDevices[0].name = arabic;
    scene.ui.Settle();
    const ShapedText* line = FindShapedText(arabic);
    ASSERT_NE(line, nullptr);
    const ImGuiTable* table = ImGui::TableFindByID(HeadlessUi::Id(playbackWindow, {"DeviceTable"}));
    const ImGuiTableColumn& cell = table->Columns[0];
    ASSERT_GT(line->advance, cell.WorkMaxX - cell.WorkMinX);
    EXPECT_TRUE(HeadlessUi::DrawsLine(playbackWindow, *line));
    const std::string drawn = HeadlessUi::DrawnText(playbackWindow);
    // The dots are drawn as glyphs, while the name is a picture, so they can be found in the drawn
    // text.
    ASSERT_NE(drawn.find("..."), std::string::npos) << drawn;
    // The dots' quads, white like the name, stand at the cell's left.
    float dotsRight = 0.0f;
    for (const ImDrawVert& vertex : HeadlessUi::Vertices(playbackWindow, IM_COL32_WHITE)) {
        // Keeps the rightmost white vertex within 30 pixels of the cell's left edge. Without one,
        // dotsRight stays 0.
        if (vertex.pos.x < cell.WorkMinX + 30.0f) dotsRight = std::max(dotsRight, vertex.pos.x);
    }
    EXPECT_GT(dotsRight, cell.WorkMinX);

    // Fifty pixels in is past the 30 searched for the dots, so the pointer rests on the name
    // itself.
    ImVec2 point(cell.WorkMinX + 50.0f, 0);
    for (const ImDrawVert& vertex : HeadlessUi::Vertices(playbackWindow, IM_COL32_WHITE)) {
        // The vertex with the picture's upper left texture corner gives its top; 8 pixels further
        // down lies within the line.
        if (vertex.uv.x == line->uv0.x && vertex.uv.y == line->uv0.y) point.y = vertex.pos.y + 8.0f;
    }
    scene.ui.Hover(point);
    // "##Tooltip_00" is the name ImGui gives its first tooltip window.
    EXPECT_TRUE(HeadlessUi::DrawsLine("##Tooltip_00", *line));
}

// Compares differences, so that the height of a row need not be known: heights of 100, 120 and 140
// would pass, 100, 120 and 145 would not.
TEST(LayoutHeight, GrowsByOneRowPerRecord) {
    InterfaceScene scene;
    scene.Add(Flow::playback, speakers, "Speakers");
    scene.Refresh();
    scene.ui.Settle();
    const float oneRow = scene.drawData.height;
    scene.Add(Flow::playback, headphones, "Headphones");
    scene.Refresh();
    scene.ui.Settle();
    const float twoRows = scene.drawData.height;
    EXPECT_GT(twoRows, oneRow);
    scene.Add(Flow::playback, microphone + "-3", "Third");
    scene.Refresh();
    scene.ui.Settle();
    EXPECT_FLOAT_EQ(scene.drawData.height - twoRows, twoRows - oneRow);
}

struct SplitCase {
    const char* name;
    float room, playbackFit, recordingFit;
    float playback, recording;  // 0: fits its content
};

class Split : public testing::TestWithParam<SplitCase> {};

// The heights must match exactly, with no tolerance, so rounding in the split shows up here.
TEST_P(Split, BothFitWhileTheyCanElseTheRoomIsSharedOut) {
    const SplitCase& c = GetParam();
    const DeviceWindowHeights heights =
        SplitDeviceWindowHeights(c.room, c.playbackFit, c.recordingFit);
    EXPECT_EQ(heights.playback, c.playback);
    EXPECT_EQ(heights.recording, c.recording);
}

// In BothFit 400 + 600 fills the room of 1000 exactly and still counts as fitting, so both are 0.
// In ManySinks Recording keeps its 100 and Playback gets the remaining 900; ManySources is the
// reverse, with 200 and 800. In ManyOfBoth neither fits in half of 1001, so Playback gets 500 and
// Recording 501, which leaves no pixel over.
INSTANTIATE_TEST_SUITE_P(, Split,
                         testing::Values(SplitCase{"BothFit", 1000, 400, 600, 0, 0},
                                         SplitCase{"ManySinks", 1000, 1300, 100, 900, 100},
                                         SplitCase{"ManySources", 1000, 200, 1300, 200, 800},
                                         SplitCase{"ManyOfBoth", 1001, 1300, 1300, 500, 501}),
                         [](const testing::TestParamInfo<SplitCase>& info) {
                             return info.param.name;
                         });

// Sinks named so that they sort in the order added.
std::string SinkId(int i) {
    // Starting at 100 keeps the numbers at three digits, so text order is number order: sink-102
    // comes before sink-110, whereas a plain 10 would sort before 2.
    return "{0.0.0.00000000}.{sink-" + std::to_string(100 + i) + "}";
}

// Adds a microphone too, so that the Recording window has a row and competes for the height.
struct ManySinks : InterfaceScene {
    explicit ManySinks(int count) {
        for (int i = 0; i < count; ++i) {
            Add(Flow::playback, SinkId(i), "Sink " + std::to_string(100 + i));
        }
        Add(Flow::recording, microphone, "Microphone");
        Refresh();
    }
};

TEST(HeightLimit, AtTodaysSizesNothingChanges) {
    ManySinks scene(3);
    scene.ui.Settle();
    const float height = scene.drawData.height;
    const ImVec2 playback = ImGui::FindWindowByName(playbackWindow)->Size;
    // Set after the unlimited height was measured, so the same scene is compared with and without
    // a limit.
    scene.heightLimit = 1040;
    scene.ui.Settle();
    EXPECT_EQ(scene.drawData.height, height);
    EXPECT_EQ(ImGui::FindWindowByName(playbackWindow)->Size.y, playback.y);
    // Three sinks and the header row.
    EXPECT_EQ(HeadlessUi::TableRows(playbackWindow), 4);
}

TEST(HeightLimit, ManySinksScrollInsideTheLimitAndOnlyRowsInViewAreDrawn) {
    ManySinks scene(45);
    scene.heightLimit = 1040;
    scene.ui.Settle();
    EXPECT_LE(scene.drawData.height, 1040.0f);
    // The lower bound makes sure that the room is used: a list cut far shorter than the limit
    // would fail.
    EXPECT_GT(scene.drawData.height, 1000.0f);
    ImGuiWindow* playback = ImGui::FindWindowByName(playbackWindow);
    EXPECT_GT(playback->ScrollMax.y, 0.0f);
    const int drawn = HeadlessUi::TableRows(playbackWindow);
    EXPECT_LT(drawn, 45);
    // Fewer rows than sinks shows that those out of view are skipped; more than 25 shows that the
    // visible part is still filled.
    EXPECT_GT(drawn, 25);
    EXPECT_EQ(HeadlessUi::TableRows(recordingWindow), 2);  // it fits

    // The wheel brings the last sink into view; its button switches it.
    ImGui::GetIO().MousePos = playback->Rect().GetCenter();
    // Far more notches than the list is long, so the scroll position stops at its maximum.
    ImGui::GetIO().MouseWheel = -100.0f;
    scene.ui.Frame();
    scene.ui.Settle();
    EXPECT_EQ(playback->Scroll.y, playback->ScrollMax.y);
    // The sinks are numbered from 0, so 44 is the last of 45. The id follows the nesting used in
    // drawing: the table, the row's button scope, then the button's icon label.
    const std::string last = "bn_d_" + SinkId(44);
    const ImGuiID tableId = HeadlessUi::Id(playbackWindow, {"DeviceTable"});
    scene.ui.ClickItem(playbackWindow,
                       HeadlessUi::Id(HeadlessUi::Id(tableId, last.c_str()), "\xEE\xBE\x82"));
    // Exactly one switch, and for the sink clicked: a row mapped wrongly after scrolling would
    // name another.
    ASSERT_EQ(scene.system.DefaultSwitches().size(), 1u);
    EXPECT_EQ(scene.system.DefaultSwitches()[0].id, SinkId(44));
}

// The parameter says whether the window is iconified. The drawing lambda uses drawData, which is
// therefore declared before ui and outlives it.
class AppDrawFrames : public testing::TestWithParam<bool>, protected AudioScene {
  protected:
    DrawData drawData;
    HeadlessUi ui{[this] { AppDraw(drawData, appData); }};
    // The flag is global and would otherwise keep later tests from drawing.
    void TearDown() override { windowIconified = false; }
};

TEST_P(AppDrawFrames, FocusHideSuppressionLastsUntilTheNextFrameIconifiedOrNot) {
    windowIconified = GetParam();
    suppressFocusHide = true;
    // An arbitrary mark: a drawn frame replaces it with the real height, a skipped one leaves it.
    drawData.height = 123.0f;
    ui.Frame();
    EXPECT_FALSE(suppressFocusHide);
    // Iconified: nothing drawn, and the host's height stays.
    EXPECT_EQ(ImGui::FindWindowByName(playbackWindow) != nullptr, !GetParam());
    // Checks both directions: the mark survives when iconified and must be gone when shown.
    EXPECT_EQ(drawData.height == 123.0f, GetParam());
}

INSTANTIATE_TEST_SUITE_P(, AppDrawFrames, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Iconified" : "Shown";
                         });

// GLFW is not initialised here, so a window call reports GLFW_NOT_INITIALIZED
// instead of acting: the reports count the calls.
int windowCalls = 0;

class Keys : public testing::Test, protected InterfaceScene {
  protected:
    void SetUp() override {
        ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        // Any window will do: GLFW refuses the call before it looks at it.
        drawData.window = reinterpret_cast<GLFWwindow*>(&drawData);
        windowCalls = 0;
        // GLFW takes a plain function pointer, so the lambda can't capture, and the count has to
        // be a global.
        glfwSetErrorCallback([](int error, const char*) {
            if (error == GLFW_NOT_INITIALIZED) windowCalls++;
        });
        Add(Flow::playback, speakers, "Speakers");
        Refresh();
        ui.Settle();
    }
    // Removes the callback, so that later tests don't add to the count.
    void TearDown() override { glfwSetErrorCallback(nullptr); }
};

TEST_F(Keys, PlaybackWindowHasTheKeyboardFocusFromTheStart) {
    ASSERT_NE(ImGui::GetCurrentContext()->NavWindow, nullptr);
    EXPECT_STREQ(ImGui::GetCurrentContext()->NavWindow->Name, playbackWindow);
}

TEST_F(Keys, EscapePutsTheWindowAwayOnceNothingElseTakesIt) {
    OpenMenu("Settings");
    ASSERT_NE(Window(menuWindow), nullptr);
    // Makes sure the menu is open first, or the first Escape would have nothing to close.
    ASSERT_TRUE(Window(menuWindow)->Active);
    ui.PressKey(ImGuiKey_Escape);
    EXPECT_FALSE(Window(menuWindow)->Active) << "Escape did not close the menu";
    EXPECT_EQ(windowCalls, 0) << "the Escape that closed the menu also put the window away";

    // With the menu closed, the same key now reaches the window: the count goes from 0 to 1.
    ui.PressKey(ImGuiKey_Escape);
    EXPECT_EQ(windowCalls, 1);  // glfwIconifyWindow
}

// ImGui's implicit window takes whatever is drawn outside the program's own
// windows: it must never show (an empty panel at (60, 60), a line in the gap
// between the tables), come to the front, or be stored in the settings file.
TEST(ImplicitWindow, IsNeverDrawnFocusedByAClickInTheGapOrStored) {
    InterfaceScene scene;
    scene.Add(Flow::playback, speakers, "Speakers");
    scene.Add(Flow::recording, microphone, "Microphone");
    scene.Refresh();
    scene.ui.Settle();
    // ImGui creates this window itself, so its existence proves nothing; what matters is whether
    // it is active.
    const auto implicitShown = [] {
        const ImGuiWindow* implicit = ImGui::FindWindowByName("Debug##Default");
        return implicit != nullptr && implicit->Active;
    };
    EXPECT_FALSE(implicitShown());

    const ImGuiWindow* playback = InterfaceScene::Window(playbackWindow);
    const ImGuiWindow* recording = InterfaceScene::Window(recordingWindow);
    // There has to be a gap, or the click below would land on one of the two windows.
    ASSERT_LT(playback->Rect().Max.y, recording->Rect().Min.y);
    // Halfway down the gap: if Playback ends at 200 and Recording starts at 205, the click is at
    // 202.5.
    scene.ui.Click(ImVec2(300, (playback->Rect().Max.y + recording->Rect().Min.y) / 2));
    scene.ui.Settle();
    EXPECT_FALSE(implicitShown());
    // ImGui keeps its windows from back to front, so the last one is in front.
    const ImGuiWindow* front = ImGui::GetCurrentContext()->Windows.back();
    EXPECT_NE(std::string(front->Name), "Debug##Default");

    size_t size = 0;
    const std::string saved = ImGui::SaveIniSettingsToMemory(&size);
    EXPECT_EQ(saved.find("Debug"), std::string::npos) << saved;
}

// Stored by an earlier run, it is dropped rather than kept and written again.
TEST(ImplicitWindow, AnEntryOfAnEarlierRunIsNotWrittenBack) {
    InterfaceScene scene;
    const std::string earlier =
        "[Window][Debug##Default]\nPos=60,60\nSize=400,400\nCollapsed=0\n\n";
    ImGui::LoadIniSettingsFromMemory(earlier.c_str(), earlier.size());
    scene.ui.Settle();
    size_t size = 0;
    const std::string saved = ImGui::SaveIniSettingsToMemory(&size);
    EXPECT_EQ(saved.find("Debug"), std::string::npos) << saved;
}

// The window put away (in the tray, minimised) draws nothing; when it comes
// back both device windows appear again. The keyboard is Playback's then, and
// so is the focus ring: not left on an item of the Recording window.
TEST(KeyboardFocus, AfterTheWindowComesBackIsInPlaybackAlone) {
    AudioScene audio;
    audio.Add(Flow::playback, speakers, "Speakers");
    audio.Add(Flow::playback, headphones, "Headphones");
    audio.Add(Flow::recording, microphone, "Microphone");
    audio.Refresh();
    DrawData drawData;
    bool away = false;
    // While away is set the frames go on but submit no window, which is how ImGui sees the window
    // put away.
    HeadlessUi ui([&] {
        if (!away) DrawInterface(drawData, audio.appData, FLT_MAX);
    });
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    ui.Settle();
    // ImGui hides the focus ring until the keyboard is used.
    ui.PressKey(ImGuiKey_Tab);  // the ring shows
    away = true;
    ui.Settle();
    away = false;
    // Both windows appear anew here, and each could claim the focus.
    ui.Settle();

    const ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_NE(g.NavWindow, nullptr);
    EXPECT_STREQ(g.NavWindow->Name, playbackWindow);
    // The id of the header cell in the Recording table, an item the ring could land on.
    const ImGuiID recordingHeader =
        HeadlessUi::Id(HeadlessUi::Id(recordingWindow, {"DeviceTable"}), "Devices");
    EXPECT_NE(g.NavId, recordingHeader) << "the ring is on the Recording table's header";
    // An id of 0 means no focused item. The search below would find nothing for it either and pass
    // for the wrong reason, so the test stops here.
    ASSERT_NE(g.NavId, 0u) << "the ring is gone";
    EXPECT_FALSE(ui.Find(recordingWindow, g.NavId)) << "the ring is in the Recording window";
}

}  // namespace
