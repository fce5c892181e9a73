#include "ui/app_draw.h"

#include <gtest/gtest.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "desktop/window_behaviour.h"
#include "interface_scene.h"
#include "ui/fonts.h"

namespace {

const std::wstring speakers = L"{0.0.0.00000000}.{speakers}";
const std::wstring headphones = L"{0.0.0.00000000}.{headphones}";
const std::wstring microphone = L"{0.0.1.00000000}.{microphone}";

struct LayoutCase {
    const char* name;
    const char* collapsed;  // the window collapsed by its title bar, or none
};

class Layout : public testing::TestWithParam<LayoutCase>, protected InterfaceScene {};

TEST_P(Layout, WindowsStackUnderTheMenuBarAndTheHeightAddsThemUp) {
    Add(eRender, speakers, L"Speakers");
    Add(eRender, headphones, L"Headphones");
    Add(eCapture, microphone, L"Microphone");
    Refresh();
    ui.Settle();
    if (const char* title = GetParam().collapsed) {
        ui.ClickItem(title, HeadlessUi::Id(title, {"#COLLAPSE"}));
        ui.Settle();
        EXPECT_TRUE(Window(title)->Collapsed);
        EXPECT_EQ(Window(title)->Size.y, Window(title)->TitleBarHeight());
    }

    const float menu = Window(menuBarWindow)->Size.y;
    ImGuiWindow* playback = Window(playbackWindow);
    ImGuiWindow* recording = Window(recordingWindow);
    EXPECT_GT(menu, 0.0f);
    EXPECT_EQ(playback->Pos.x, 0.0f);
    EXPECT_EQ(playback->Pos.y, menu);
    EXPECT_EQ(recording->Pos.x, 0.0f);
    EXPECT_EQ(recording->Pos.y, menu + playback->Size.y + 5);
    EXPECT_EQ(playback->Size.x, 600.0f);
    EXPECT_EQ(recording->Size.x, 600.0f);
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
    scene.Add(eRender, speakers, L"Speakers");
    scene.Refresh();
    scene.ui.Settle();
    const int setups = FontAtlasSetups();
    scene.Add(eRender, headphones, L"\x0412\x0445\x043E\x0434");  // Вход
    scene.Add(eCapture, microphone, L"Mikrofon \x0142");          // Mikrofon ł
    scene.Refresh();
    scene.ui.Settle();
    EXPECT_EQ(FontAtlasSetups(), setups + 1);
    EXPECT_NE(HeadlessUi::DrawnText(playbackWindow).find("Вход"), std::string::npos);
    EXPECT_NE(HeadlessUi::DrawnText(recordingWindow).find("Mikrofonł"), std::string::npos);
}

TEST(LayoutHeight, GrowsByOneRowPerRecord) {
    InterfaceScene scene;
    scene.Add(eRender, speakers, L"Speakers");
    scene.Refresh();
    scene.ui.Settle();
    const float oneRow = scene.drawData.height;
    scene.Add(eRender, headphones, L"Headphones");
    scene.Refresh();
    scene.ui.Settle();
    const float twoRows = scene.drawData.height;
    EXPECT_GT(twoRows, oneRow);
    scene.Add(eRender, microphone + L"-3", L"Third");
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

TEST_P(Split, BothFitWhileTheyCanElseTheRoomIsSharedOut) {
    const SplitCase& c = GetParam();
    const DeviceWindowHeights heights =
        SplitDeviceWindowHeights(c.room, c.playbackFit, c.recordingFit);
    EXPECT_EQ(heights.playback, c.playback);
    EXPECT_EQ(heights.recording, c.recording);
}

INSTANTIATE_TEST_SUITE_P(, Split,
                         testing::Values(SplitCase{"BothFit", 1000, 400, 600, 0, 0},
                                         SplitCase{"ManySinks", 1000, 1300, 100, 900, 100},
                                         SplitCase{"ManySources", 1000, 200, 1300, 200, 800},
                                         SplitCase{"ManyOfBoth", 1001, 1300, 1300, 500, 501}),
                         [](const testing::TestParamInfo<SplitCase>& info) {
                             return info.param.name;
                         });

// Sinks named so that they sort in the order added.
std::wstring SinkId(int i) {
    return L"{0.0.0.00000000}.{sink-" + std::to_wstring(100 + i) + L"}";
}

struct ManySinks : InterfaceScene {
    explicit ManySinks(int count) {
        for (int i = 0; i < count; ++i) {
            Add(eRender, SinkId(i), L"Sink " + std::to_wstring(100 + i));
        }
        Add(eCapture, microphone, L"Microphone");
        Refresh();
    }
};

TEST(HeightLimit, AtTodaysSizesNothingChanges) {
    ManySinks scene(3);
    scene.ui.Settle();
    const float height = scene.drawData.height;
    const ImVec2 playback = ImGui::FindWindowByName(playbackWindow)->Size;
    scene.heightLimit = 1040;
    scene.ui.Settle();
    EXPECT_EQ(scene.drawData.height, height);
    EXPECT_EQ(ImGui::FindWindowByName(playbackWindow)->Size.y, playback.y);
    EXPECT_EQ(HeadlessUi::TableRows(playbackWindow), 4);
}

TEST(HeightLimit, ManySinksScrollInsideTheLimitAndOnlyRowsInViewAreDrawn) {
    ManySinks scene(45);
    scene.heightLimit = 1040;
    scene.ui.Settle();
    EXPECT_LE(scene.drawData.height, 1040.0f);
    EXPECT_GT(scene.drawData.height, 1000.0f);
    ImGuiWindow* playback = ImGui::FindWindowByName(playbackWindow);
    EXPECT_GT(playback->ScrollMax.y, 0.0f);
    const int drawn = HeadlessUi::TableRows(playbackWindow);
    EXPECT_LT(drawn, 45);
    EXPECT_GT(drawn, 25);
    EXPECT_EQ(HeadlessUi::TableRows(recordingWindow), 2);  // it fits

    // The wheel brings the last sink into view; its button switches it.
    ImGui::GetIO().MousePos = playback->Rect().GetCenter();
    ImGui::GetIO().MouseWheel = -100.0f;
    scene.ui.Frame();
    scene.ui.Settle();
    EXPECT_EQ(playback->Scroll.y, playback->ScrollMax.y);
    const std::string last = "bn_d_" + ToUtf8(SinkId(44));
    const ImGuiID tableId = HeadlessUi::Id(playbackWindow, {"DeviceTable"});
    scene.ui.ClickItem(playbackWindow,
                       HeadlessUi::Id(HeadlessUi::Id(tableId, last.c_str()), "\xEE\xBE\x82"));
    ASSERT_EQ(scene.system.DefaultSwitches().size(), 1u);
    EXPECT_EQ(scene.system.DefaultSwitches()[0].id, SinkId(44));
}

class AppDrawFrames : public testing::TestWithParam<bool>, protected AudioScene {
  protected:
    DrawData drawData;
    HeadlessUi ui{[this] { AppDraw(drawData, appData); }};
    void TearDown() override { windowIconified = false; }
};

TEST_P(AppDrawFrames, FocusHideSuppressionLastsUntilTheNextFrameIconifiedOrNot) {
    windowIconified = GetParam();
    suppressFocusHide = true;
    drawData.height = 123.0f;
    ui.Frame();
    EXPECT_FALSE(suppressFocusHide);
    // Iconified: nothing drawn, and the host's height stays.
    EXPECT_EQ(ImGui::FindWindowByName(playbackWindow) != nullptr, !GetParam());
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
        glfwSetErrorCallback([](int error, const char*) {
            if (error == GLFW_NOT_INITIALIZED) windowCalls++;
        });
        Add(eRender, speakers, L"Speakers");
        Refresh();
        ui.Settle();
    }
    void TearDown() override { glfwSetErrorCallback(nullptr); }
};

TEST_F(Keys, PlaybackWindowHasTheKeyboardFocusFromTheStart) {
    ASSERT_NE(ImGui::GetCurrentContext()->NavWindow, nullptr);
    EXPECT_STREQ(ImGui::GetCurrentContext()->NavWindow->Name, playbackWindow);
}

TEST_F(Keys, EscapePutsTheWindowAwayOnceNothingElseTakesIt) {
    OpenMenu("Settings");
    ASSERT_NE(Window(menuWindow), nullptr);
    ASSERT_TRUE(Window(menuWindow)->Active);
    ui.PressKey(ImGuiKey_Escape);
    EXPECT_FALSE(Window(menuWindow)->Active) << "Escape did not close the menu";
    EXPECT_EQ(windowCalls, 0) << "the Escape that closed the menu also put the window away";

    ui.PressKey(ImGuiKey_Escape);
    EXPECT_EQ(windowCalls, 1);  // glfwIconifyWindow
}

}  // namespace
