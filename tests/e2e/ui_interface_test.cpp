// The interface of the real program, on the private X server with lavapipe
// and the private PulseAudio server (sinks "Test Sink 1".."3", sources "Test
// Source 1".."2"). Where things are is learnt from the same interface drawn
// headless over the audio double with the same endpoints; the screenshot is
// compared with that frame rendered in software.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "fake_streams.h"
#include "ui/icons.h"
#include "interface_scene.h"
#include "pulse_test_support.h"
#include "sni_watcher.h"
#include "ui_program.h"
#include "ui_raster.h"
#include "window_probe.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* consoleGlyph = "\xEE\xBE\x82";

// The interface drawn headless with endpoints named as on the server.
struct Replica {
    InterfaceScene scene;
    Image frame;

    Replica(const std::vector<std::string>& sinks, const std::vector<std::string>& sources,
            float heightLimit = FLT_MAX) {
        for (const std::string& name : sinks) scene.Add(Flow::playback, "sink " + name, name);
        for (const std::string& name : sources) scene.Add(Flow::recording, "source " + name, name);
        scene.heightLimit = heightLimit;
        scene.Refresh();
        scene.ui.Settle();
        frame = Rasterise(*ImGui::GetDrawData(), 600, static_cast<int>(scene.drawData.height));
    }

    // Scrolled as far down as it goes, as the wheel leaves it.
    void ScrollToEnd(const char* window) {
        ImGuiWindow* scrolled = ImGui::FindWindowByName(window);
        ImGui::SetScrollY(scrolled, scrolled->ScrollMax.y);
        scene.ui.Settle();
        frame = Rasterise(*ImGui::GetDrawData(), 600, static_cast<int>(scene.drawData.height));
    }

    float Height() const { return scene.drawData.height; }
    const std::vector<AudioDevice>& List(const char* window) const {
        return window == playbackWindow ? scene.audio.playbackDevices
                                        : scene.audio.recordingDevices;
    }
    ImGuiID TableId(const char* window) const { return HeadlessUi::Id(window, {"DeviceTable"}); }
    ImGuiID SliderId(const char* window, size_t row) const {
        const ImGuiID pushed =
            HeadlessUi::PointerId(TableId(window), List(window)[row].endpoint.get());
        return HeadlessUi::Id(pushed, "");
    }
    ImRect Slider(const char* window, size_t row) {
        return scene.ui.Locate(window, SliderId(window, row));
    }
    ImGuiID ConsoleButtonId(const char* window, size_t row) const {
        const std::string idText = "bn_d_" + List(window)[row].id;
        return HeadlessUi::Id(HeadlessUi::Id(TableId(window), idText.c_str()), consoleGlyph);
    }
    ImRect ConsoleButton(const char* window, size_t row) {
        return scene.ui.Locate(window, ConsoleButtonId(window, row));
    }
    ImRect MuteToggle(const char* window, size_t row) {
        const std::string idText = "bn_m_" + List(window)[row].id;
        return scene.ui.Locate(
            window, HeadlessUi::Id(HeadlessUi::Id(TableId(window), idText.c_str()), "###mute"));
    }
    // How many presses of Tab, from the start, give the item the keyboard focus.
    int TabsTo(ImGuiID id) {
        ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        scene.ui.Settle();
        for (int tabs = 0; tabs < 30; ++tabs) {
            if (ImGui::GetCurrentContext()->NavId == id) return tabs;
            scene.ui.PressKey(ImGuiKey_Tab);
        }
        return -1;
    }
    // Where a row's name is drawn, after the glyph of its kind.
    ImRect Name(const char* window, size_t row) {
        const ImRect kind = Kind(window, row);
        const float left = kind.Max.x + ImGui::GetStyle().ItemInnerSpacing.x;
        const float width = ImGui::CalcTextSize(List(window)[row].name.c_str()).x;
        return ImRect(kind.Min.x, kind.Min.y, left + width + 2, kind.Max.y);
    }
    // Where the glyph of a row's kind is drawn: a slot a text line wide.
    ImRect Kind(const char* window, size_t row) {
        const ImRect line = Slider(window, row);
        const float left = ImGui::TableFindByID(TableId(window))->Columns[0].WorkMinX;
        return ImRect(left, line.Min.y, left + ImGui::GetFontSize(), line.Max.y);
    }
    // The frame again, after a test changed the records in place.
    void Redraw() {
        scene.ui.Settle();
        frame = Rasterise(*ImGui::GetDrawData(), 600, static_cast<int>(scene.drawData.height));
    }
};

// How far a screenshot's name may differ from the headless one and still be
// the same name; other names differ some twenty times more.
constexpr float sameName = 0.004f;

// How the window manager shows a window, in words to compare and print.
std::string Look(WindowProbe& probe, Window window) {
    const std::vector<long> frame = probe.Cardinals(window, "_NET_FRAME_EXTENTS");
    std::string look = frame.size() != 4                        ? "frame unknown"
                       : frame == std::vector<long>{0, 0, 0, 0} ? "no frame"
                                                                : "frame";
    if (probe.HasAtom(window, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_UTILITY")) {
        look += ", utility";
    } else if (probe.HasAtom(window, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL")) {
        look += ", normal";
    }
    look += probe.HasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR")
                ? ", no taskbar button"
                : ", taskbar button";
    return look;
}
constexpr const char* undockedLook = "frame, normal, taskbar button";
constexpr const char* dockedLook = "no frame, utility, no taskbar button";

struct WorkArea {
    int x = 0, y = 0, width = 0, height = 0;

    // As the window manager tells it; false when it does not.
    bool Read() {
        const std::string area = RunCommand("xprop -root _NET_WORKAREA");
        return std::sscanf(area.c_str(), "_NET_WORKAREA(CARDINAL) = %d, %d, %d, %d", &x, &y, &width,
                           &height) == 4;
    }
};

// The work area's corner, where the docked window's bottom-right one goes;
// this screen has no panels.
bool WorkAreaCorner(int* right, int* bottom) {
    WorkArea area;
    if (!area.Read()) return false;
    *right = area.x + area.width;
    *bottom = area.y + area.height;
    return true;
}

// The text from the last section header on.
std::string LastSection(const std::string& settings) {
    const size_t header = settings.rfind("\n[");
    return header == std::string::npos ? settings : settings.substr(header + 1);
}

class Interface : public testing::Test {
  protected:
    const std::vector<std::string> sinks{"Test Sink 1", "Test Sink 2", "Test Sink 3"};
    const std::vector<std::string> sources{"Test Source 1", "Test Source 2"};
    // A tray host, as desktops have: without one the docked window stays a
    // normal window, since nothing could bring it back once hidden.
    SniWatcher trayHost;
    std::unique_ptr<RunningProgram> program;
    std::string defaultSink;
    std::string loadedModule;

    void SetUp() override {
        ASSERT_TRUE(trayHost.Start());
        defaultSink = RunCommand("pactl get-default-sink");
        program = std::make_unique<RunningProgram>(OVIQUEL_BIN_DIR);
        ASSERT_TRUE(program->HasWindow()) << program->Output();
    }
    void TearDown() override {
        if (HasFailure()) {
            RunningProgram::Save(program->Screenshot(),
                                 std::string(OVIQUEL_ARTIFACT_DIR "/") +
                                     testing::UnitTest::GetInstance()->current_test_info()->name() +
                                     ".png");
        }
        program.reset();
        if (!loadedModule.empty()) RunCommand("pactl unload-module " + loadedModule);
        RunCommand("pactl set-default-sink " + defaultSink);
        for (int i = 1; i <= 3; ++i) {
            RunCommand("pactl set-sink-volume ovq_sink_" + std::to_string(i) + " 100%");
            RunCommand("pactl set-sink-mute ovq_sink_" + std::to_string(i) + " 0");
        }
    }

    // Waits until the window has the height the interface needs.
    bool SettlesAt(float height) {
        return WaitUntil([&] { return program->Height() == static_cast<int>(height); });
    }

    // For each row of a window on the screen, the replica's row with the same
    // name, or the number of rows where a row shows no name of the list.
    static std::vector<size_t> Matches(const Image& shot, Replica& replica, const char* window) {
        const size_t rows = replica.List(window).size();
        std::vector<size_t> match(rows, rows);
        for (size_t shown = 0; shown < rows; ++shown) {
            const ImRect cell = replica.Name(window, shown);
            for (size_t candidate = 0; candidate < rows; ++candidate) {
                const float difference =
                    Difference(shot, cell, replica.frame, replica.Name(window, candidate).Min);
                if (difference < sameName) match[shown] = candidate;
            }
        }
        return match;
    }

    // As Matches; fails the test when a row shows no name of the list.
    std::vector<size_t> MatchRows(const Image& shot, Replica& replica, const char* window) {
        const std::vector<size_t> match = Matches(shot, replica, window);
        for (size_t shown = 0; shown < match.size(); ++shown) {
            EXPECT_LT(match[shown], match.size())
                << "row " << shown << " of" << window << " shows none of the names";
        }
        return match;
    }

    // The screen once every row of the windows shows a name: a window that
    // has just taken its height shows the picture for it a frame later. The
    // last screenshot when that never happens.
    Image ShotWithNamedRows(Replica& replica, std::initializer_list<const char*> windows) {
        Image shot;
        WaitUntil([&] {
            shot = program->Screenshot();
            for (const char* window : windows) {
                const std::vector<size_t> match = Matches(shot, replica, window);
                for (size_t row : match) {
                    if (row == match.size()) return false;
                }
            }
            return true;
        });
        return shot;
    }

    static size_t RowOf(const std::vector<size_t>& match, size_t replicaRow) {
        for (size_t row = 0; row < match.size(); ++row) {
            if (match[row] == replicaRow) return row;
        }
        return match.size();
    }

    // The row of the screen that shows the server's sink n ("Test Sink n"),
    // once the window has settled; sinks.size() when none does.
    size_t ScreenRowOfSink(Replica& replica, size_t n) {
        if (!SettlesAt(replica.Height())) return sinks.size();
        program->MoveAway();
        return RowOf(
            MatchRows(ShotWithNamedRows(replica, {playbackWindow}), replica, playbackWindow),
            n - 1);
    }

    // Gives the window the focus and presses Tab until the replica, laid out
    // with the server's default, has the slider of the Playback row focused;
    // false when it never does or a Tab showed nothing.
    bool TabToSlider(Replica& replica, size_t row) {
        program->MoveAway();
        const std::vector<size_t> match =
            MatchRows(ShotWithNamedRows(replica, {playbackWindow}), replica, playbackWindow);
        const size_t defaultRow = RowOf(match, std::stoul(defaultSink.substr(9)) - 1);
        if (defaultRow >= match.size()) return false;
        const std::string defaultId = replica.List(playbackWindow)[defaultRow].id;
        replica.scene.system.SetDefault(Flow::playback, Role::console, defaultId);
        replica.scene.system.SetDefault(Flow::playback, Role::communications, defaultId);
        replica.scene.Refresh();
        // The refresh made new records, and the slider's identity with them.
        const int tabs = replica.TabsTo(replica.SliderId(playbackWindow, row));
        if (tabs <= 0) return false;
        program->Activate();
        // Pressed and released at once: a key held until the screen shows it
        // could repeat under load and go one control too far.
        for (int i = 0; i < tabs; ++i) {
            const Image before = program->Screenshot();
            const ImRect whole(0, 0, 600, replica.Height());
            RunCommand("xdotool key Tab");
            if (!WaitUntil([&] {
                    return Difference(program->Screenshot(), whole, before, whole.Min) > 0.0f;
                })) {
                return false;
            }
        }
        return true;
    }

    static std::string SinkMute(const std::string& sink) {
        const std::string out = RunCommand("pactl get-sink-mute " + sink);  // "Mute: yes"
        return out.substr(out.find(' ') + 1);
    }

    static int SinkVolume(const std::string& sink) {
        const std::string out = RunCommand("pactl get-sink-volume " + sink);
        const size_t percent = out.find('%');
        if (percent == std::string::npos) return -1;
        size_t begin = out.rfind(' ', percent);
        return std::stoi(out.substr(begin + 1, percent - begin - 1));
    }
};

TEST_F(Interface, ScreenshotShowsBothWindowsWithEveryEndpointName) {
    Replica replica(sinks, sources);
    ASSERT_EQ(program->Width(), 600);
    ASSERT_TRUE(SettlesAt(replica.Height())) << program->Height() << " vs " << replica.Height();
    program->MoveAway();
    const Image shot = ShotWithNamedRows(replica, {playbackWindow, recordingWindow});
    RunningProgram::Save(shot, OVIQUEL_ARTIFACT_DIR "/ui_both_windows.png");

    for (const char* window : {playbackWindow, recordingWindow}) {
        std::vector<size_t> match = MatchRows(shot, replica, window);
        std::sort(match.begin(), match.end());
        for (size_t row = 0; row < match.size(); ++row) {
            EXPECT_EQ(match[row], row) << "a name of" << window << " is missing";
        }
    }
}

// Another X client holding a key combination on the root window, as a
// desktop's own shortcut does, for as long as it lives.
class KeyGrab {
  public:
    KeyGrab(const char* key, const char* modifiers)
        : log(fs::temp_directory_path() / ("oviquel-grab-" + std::to_string(getpid()))) {
        pid = RunCommand(std::string(OVIQUEL_KEY_GRABBER) + " hold " + key + " " + modifiers +
                         " >" + log.string() + " 2>&1 & echo $!");
        held = WaitUntil([&] { return RunCommand("cat " + log.string()) == "grabbed"; });
    }
    ~KeyGrab() {
        RunCommand("kill " + pid);
        fs::remove(log);
    }
    bool held = false;

  private:
    fs::path log;
    std::string pid;
};

TEST_F(Interface, DefaultButtonMakesThatSinkTheServersDefaultAndItsDotFollows) {
    NotificationServer notifications(OVIQUEL_NOTIFICATION_SERVER);
    ASSERT_TRUE(notifications.ready);
    Replica replica(sinks, sources);
    ASSERT_TRUE(SettlesAt(replica.Height()));
    program->MoveAway();
    const std::vector<size_t> match =
        MatchRows(ShotWithNamedRows(replica, {playbackWindow}), replica, playbackWindow);
    // Sink n of the server is "Test Sink n"; take one that is not the default.
    const int target = defaultSink == "ovq_sink_2" ? 3 : 2;
    const size_t row = RowOf(match, target - 1);
    ASSERT_LT(row, match.size());
    const ImRect button = replica.ConsoleButton(playbackWindow, row);

    program->Click(button.GetCenter().x, button.GetCenter().y);

    const std::string sink = "ovq_sink_" + std::to_string(target);
    EXPECT_TRUE(WaitUntil([&] { return RunCommand("pactl get-default-sink") == sink; }))
        << RunCommand("pactl get-default-sink");
    // The blue dot stands where the button was, half a line down.
    const int x = static_cast<int>(button.Min.x + ImGui::GetStyle().ItemSpacing.x);
    const int y = static_cast<int>(button.Min.y + ImGui::GetFontSize() * 0.5f);
    program->MoveAway();
    EXPECT_TRUE(WaitUntil([&] {
        const Image shot = program->Screenshot();
        const float* p = &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3];
        return p[2] > 0.75f && p[0] < 0.3f && p[1] < 0.3f;
    }));

    // A switch made in the window is announced by nothing: the first
    // notification is that of the hotkey pressed after it.
    const int next = target % 3 + 1;
    RunCommand("xdotool key ctrl+shift+F11");
    EXPECT_TRUE(WaitUntil([&] { return !notifications.Notifications().empty(); }));
    EXPECT_EQ(notifications.Notifications(),
              std::vector<std::string>{"0 1 Playback|Test Sink " + std::to_string(next)});
}

TEST_F(Interface, DraggingASliderChangesThatSinksVolume) {
    Replica replica(sinks, sources);
    const size_t row = ScreenRowOfSink(replica, 3);
    ASSERT_LT(row, sinks.size());
    const ImRect slider = replica.Slider(playbackWindow, row);
    const int before = SinkVolume("ovq_sink_3");
    ASSERT_EQ(before, 100);

    program->MoveTo(slider.Min.x + slider.GetWidth() * 0.25f, slider.GetCenter().y);
    program->Press();
    EXPECT_TRUE(WaitUntil([&] { return SinkVolume("ovq_sink_3") < before; }));
    const int grabbed = SinkVolume("ovq_sink_3");
    program->MoveTo(slider.Min.x + slider.GetWidth() * 0.5f, slider.GetCenter().y);
    EXPECT_TRUE(WaitUntil([&] { return SinkVolume("ovq_sink_3") > grabbed; }));
    program->Release();

    EXPECT_LT(SinkVolume("ovq_sink_3"), before);
    EXPECT_EQ(SinkVolume("ovq_sink_1"), 100);
    EXPECT_EQ(SinkVolume("ovq_sink_2"), 100);
}

TEST_F(Interface, MuteToggleMutesThatSinkAndAMuteMadeElsewhereShowsOnIt) {
    Replica replica(sinks, sources);
    ASSERT_TRUE(SettlesAt(replica.Height()));
    program->MoveAway();
    const Image unmuted = ShotWithNamedRows(replica, {playbackWindow});
    const std::vector<size_t> match = MatchRows(unmuted, replica, playbackWindow);
    const size_t row = RowOf(match, 1);  // "Test Sink 2"
    ASSERT_LT(row, match.size());
    const ImRect toggle = replica.MuteToggle(playbackWindow, row);
    const auto looksUnmuted = [&] {
        return Difference(program->Screenshot(), toggle, unmuted, toggle.Min) < sameName;
    };

    program->Click(toggle.GetCenter().x, toggle.GetCenter().y);
    EXPECT_TRUE(WaitUntil([&] { return SinkMute("ovq_sink_2") == "yes"; }));
    EXPECT_EQ(SinkMute("ovq_sink_1"), "no");
    EXPECT_EQ(SinkMute("ovq_sink_3"), "no");
    program->MoveAway();
    EXPECT_TRUE(WaitUntil([&] { return !looksUnmuted(); })) << "the toggle still shows unmuted";

    RunCommand("pactl set-sink-mute ovq_sink_2 0");
    EXPECT_TRUE(WaitUntil(looksUnmuted)) << "an unmute made elsewhere did not show";
    RunCommand("pactl set-sink-mute ovq_sink_2 1");
    EXPECT_TRUE(WaitUntil([&] { return !looksUnmuted(); })) << "a mute made elsewhere did not show";
}

TEST_F(Interface, WheelOverASliderStepsThatSinksVolume) {
    Replica replica(sinks, sources);
    const size_t row = ScreenRowOfSink(replica, 3);
    ASSERT_LT(row, sinks.size());
    const ImRect slider = replica.Slider(playbackWindow, row);

    program->MoveTo(slider.GetCenter().x, slider.GetCenter().y);
    program->Wheel(false);
    EXPECT_TRUE(WaitUntil([&] { return SinkVolume("ovq_sink_3") == 98; }))
        << SinkVolume("ovq_sink_3");
    program->Wheel(false);
    EXPECT_TRUE(WaitUntil([&] { return SinkVolume("ovq_sink_3") == 96; }))
        << SinkVolume("ovq_sink_3");
    program->Wheel(true);
    EXPECT_TRUE(WaitUntil([&] { return SinkVolume("ovq_sink_3") == 98; }))
        << SinkVolume("ovq_sink_3");
    EXPECT_EQ(SinkVolume("ovq_sink_1"), 100);
    EXPECT_EQ(SinkVolume("ovq_sink_2"), 100);

    // A boost made elsewhere is stepped from, not cut to the slider's 100 %.
    RunCommand("pactl set-sink-volume ovq_sink_3 150%");
    ASSERT_TRUE(WaitUntil([&] { return SinkVolume("ovq_sink_3") == 150; }));
    program->Wheel(false);
    EXPECT_TRUE(WaitUntil([&] { return SinkVolume("ovq_sink_3") == 148; }))
        << SinkVolume("ovq_sink_3");
}

// Keys sent faster than the program draws frames: every press counts, in
// order, however many come within one frame.
TEST_F(Interface, KeysFasterThanTheFramesAllCount) {
    Replica replica(sinks, sources);
    const size_t row = ScreenRowOfSink(replica, 3);
    ASSERT_LT(row, sinks.size());
    ASSERT_TRUE(TabToSlider(replica, row));

    // 12 ms apart, as a quick hand types; GLFW itself drops a second press
    // of a key within the same millisecond of the server's clock.
    RunCommand("xdotool key --delay 12 Left Left Left Left Left");
    EXPECT_TRUE(WaitUntil([&] { return SinkVolume("ovq_sink_3") == 90; }))
        << SinkVolume("ovq_sink_3") << " after five Left presses";
    RunCommand("xdotool key --delay 12 Right Right");
    EXPECT_TRUE(WaitUntil([&] { return SinkVolume("ovq_sink_3") == 94; }))
        << SinkVolume("ovq_sink_3") << " after two Right presses";
}

// Typed on the focused slider after Enter: a percentage, applied on the
// second Enter; Escape leaves the volume as it was.
TEST_F(Interface, AVolumeTypedOnTheFocusedSliderIsAPercentage) {
    Replica replica(sinks, sources);
    const size_t row = ScreenRowOfSink(replica, 3);
    ASSERT_LT(row, sinks.size());
    ASSERT_TRUE(TabToSlider(replica, row));

    // Spaced as in KeysFasterThanTheFramesAllCount: the two 3s are one key.
    RunCommand("xdotool key --delay 12 Return 3 3 Return");
    EXPECT_TRUE(WaitUntil([&] { return SinkVolume("ovq_sink_3") == 33; }))
        << SinkVolume("ovq_sink_3");
    RunCommand("xdotool key --delay 12 Return 7 Escape");
    // The Escape that closed the field did not put the window away.
    WindowProbe probe;
    EXPECT_TRUE(probe.IsMapped(program->Id()));
    RunCommand("xdotool key --delay 12 Return 5 0 Return");
    EXPECT_TRUE(WaitUntil([&] { return SinkVolume("ovq_sink_3") == 50; }))
        << SinkVolume("ovq_sink_3");
    EXPECT_EQ(SinkVolume("ovq_sink_1"), 100);
}

// A global hotkey pressed while the window has the focus: the server hands
// the keys to the grab, and the window must not go on seeing Ctrl and Shift
// held. The wheel then steps by 2 %, not Shift's 10 %.
TEST_F(Interface, AHotkeyPressedInTheWindowLeavesNoModifierHeld) {
    Replica replica(sinks, sources);
    const size_t row = ScreenRowOfSink(replica, 3);
    ASSERT_LT(row, sinks.size());
    const ImRect slider = replica.Slider(playbackWindow, row);
    program->Activate();
    const std::string before = RunCommand("pactl get-default-sink");

    RunCommand("xdotool key ctrl+shift+F11");
    ASSERT_TRUE(WaitUntil([&] { return RunCommand("pactl get-default-sink") != before; }))
        << "the hotkey did nothing";
    program->MoveTo(slider.GetCenter().x, slider.GetCenter().y);
    program->Wheel(false);
    EXPECT_TRUE(WaitUntil([&] { return SinkVolume("ovq_sink_3") == 98; }))
        << SinkVolume("ovq_sink_3");
}

// Waiting for a combination, the editor has the whole keyboard: one that
// another client holds reaches it, becomes the binding and is stored.
TEST_F(Interface, TheHotkeysEditorTakesACombinationAnotherProgramHolds) {
    KeyGrab grab("k", "control+alt");
    ASSERT_TRUE(grab.held) << "the other client could not grab";
    Replica replica(sinks, sources);
    ASSERT_TRUE(SettlesAt(replica.Height()));
    InterfaceScene& scene = replica.scene;
    scene.appData.hotkeyState.available = true;
    // The editor is centred on the window: the replica's as tall as it.
    ImGui::GetIO().DisplaySize = ImVec2(600, replica.Height());
    // Clicked in the program and in the replica alike, each once it shows.
    const auto click = [&](const char* window, ImGuiID id) {
        const ImRect rect = scene.ui.Locate(window, id);
        const Image before = program->Screenshot();
        program->Click(rect.GetCenter().x, rect.GetCenter().y);
        scene.ui.Click(rect.GetCenter());
        scene.ui.Settle();
        return before;
    };
    const auto changed = [&](const Image& before, const ImRect& rect) {
        return WaitUntil(
            [&] { return Difference(program->Screenshot(), rect, before, rect.Min) > 0.01f; });
    };
    const ImGuiID menuItem = HeadlessUi::Id(menuWindow, {"Hotkeys..."});
    const ImGuiID binding = HeadlessUi::Id("Hotkeys", {"nextPlayback", "Ctrl+Shift+F11"});

    const Image noMenu = click(menuBarWindow, InterfaceScene::MenuId("Settings"));
    ASSERT_TRUE(changed(noMenu, scene.ui.Locate(menuWindow, menuItem)))
        << "the Settings menu did not open";
    const Image noEditor = click(menuWindow, menuItem);
    const ImRect button = scene.ui.Locate("Hotkeys", binding);
    ASSERT_TRUE(changed(noEditor, button)) << "the Hotkeys editor did not open";
    // Its label, and so its identity, says that it waits.
    const Image notWaiting = click("Hotkeys", binding);
    ASSERT_TRUE(changed(notWaiting, button)) << "the editor is not waiting";

    RunCommand("xdotool key ctrl+alt+k");
    EXPECT_TRUE(WaitUntil(
        [&] { return program->Settings().find("nextPlayback=Ctrl+Alt+K") != std::string::npos; },
        std::chrono::seconds(20)))
        << program->Settings();
}

TEST_F(Interface, TabAndSpaceMakeASinkTheDefault) {
    Replica replica(sinks, sources);
    ASSERT_TRUE(SettlesAt(replica.Height()));
    program->MoveAway();
    const std::vector<size_t> match =
        MatchRows(ShotWithNamedRows(replica, {playbackWindow}), replica, playbackWindow);
    const int target = defaultSink == "ovq_sink_2" ? 3 : 2;
    const size_t row = RowOf(match, target - 1);
    ASSERT_LT(row, match.size());
    // The replica's rows laid out as on the screen, the default's buttons
    // (no tab stops) included.
    const size_t defaultRow = RowOf(match, std::stoul(defaultSink.substr(9)) - 1);
    ASSERT_LT(defaultRow, match.size());
    const std::string defaultId = replica.List(playbackWindow)[defaultRow].id;
    replica.scene.system.SetDefault(Flow::playback, Role::console, defaultId);
    replica.scene.system.SetDefault(Flow::playback, Role::communications, defaultId);
    replica.scene.Refresh();
    const int tabs = replica.TabsTo(replica.ConsoleButtonId(playbackWindow, row));
    ASSERT_GT(tabs, 0);

    program->Activate();
    for (int i = 0; i < tabs; ++i) {
        // Each Tab moves the focus highlight.
        const Image before = program->Screenshot();
        const ImRect whole(0, 0, 600, replica.Height());
        ASSERT_TRUE(program->PressKeyUntil(
            "Tab",
            [&] { return Difference(program->Screenshot(), whole, before, whole.Min) > 0.0f; }))
            << "Tab " << i + 1 << " of " << tabs << " showed nothing";
    }
    const std::string sink = "ovq_sink_" + std::to_string(target);
    EXPECT_TRUE(program->PressKeyUntil(
        "space", [&] { return RunCommand("pactl get-default-sink") == sink; }))
        << RunCommand("pactl get-default-sink") << " after " << tabs << " tabs";
}

TEST_F(Interface, EscapeHidesTheDockedWindow) {
    program = std::make_unique<RunningProgram>(
        OVIQUEL_BIN_DIR, "[ApplicationSettings][ApplicationSettings]\ndocked=1\nautostart=0\n");
    ASSERT_TRUE(program->HasWindow()) << program->Output();
    WindowProbe probe;
    ASSERT_TRUE(WaitUntil([&] { return probe.IsMapped(program->Id()); }));
    program->Activate();
    EXPECT_TRUE(program->PressKeyUntil("Escape", [&] { return !probe.IsMapped(program->Id()); }))
        << "the docked window is still shown";
}

// A sink plugged in shows by itself in one more row; "Manual Refresh" is
// still there and keeps it.
TEST_F(Interface, ANewSinkShowsByItselfAndManualRefreshKeepsIt) {
    float threeRows = 0, fourRows = 0;
    ImRect debugMenu, refreshButton;
    Image menuOpen;
    {
        Replica replica(sinks, sources);
        threeRows = replica.Height();
        debugMenu = replica.scene.ui.Locate(menuBarWindow, InterfaceScene::MenuId("Debug"));
        replica.scene.OpenMenu("Debug");
        refreshButton =
            replica.scene.ui.Locate(menuWindow, HeadlessUi::Id(menuWindow, {"Manual Refresh"}));
        menuOpen = Rasterise(*ImGui::GetDrawData(), 600, static_cast<int>(threeRows));
    }
    ASSERT_TRUE(SettlesAt(threeRows));
    loadedModule = RunCommand(R"(pactl load-module module-null-sink sink_name=ovq_sink_4 )"
                              R"("sink_properties=\"device.description='Test Sink 4'\"")");
    ASSERT_FALSE(loadedModule.empty());

    std::vector<std::string> fourSinks = sinks;
    fourSinks.push_back("Test Sink 4");
    Replica replica(fourSinks, sources);
    fourRows = replica.Height();
    EXPECT_GT(fourRows, threeRows);
    EXPECT_TRUE(SettlesAt(fourRows)) << program->Height() << " vs " << fourRows;
    program->MoveAway();
    std::vector<size_t> match =
        MatchRows(ShotWithNamedRows(replica, {playbackWindow}), replica, playbackWindow);
    EXPECT_LT(RowOf(match, 3), match.size()) << "no row shows Test Sink 4";

    program->Click(debugMenu.GetCenter().x, debugMenu.GetCenter().y);
    program->MoveAway();
    ASSERT_TRUE(WaitUntil([&] {
        return Difference(program->Screenshot(), refreshButton, menuOpen, refreshButton.Min) <
               sameName;
    })) << "the Debug menu did not open";
    program->Click(refreshButton.GetCenter().x, refreshButton.GetCenter().y);
    EXPECT_TRUE(SettlesAt(fourRows)) << program->Height() << " vs " << fourRows;
    program->MoveAway();
    match = MatchRows(ShotWithNamedRows(replica, {playbackWindow}), replica, playbackWindow);
    EXPECT_LT(RowOf(match, 3), match.size()) << "no row shows Test Sink 4 after the refresh";
}

// The kind comes from the server's properties: a sink made as headphones
// shows the headphones glyph, where the test sinks, of no known kind, show
// the speaker.
TEST_F(Interface, ASinkMadeAsHeadphonesShowsTheHeadphonesGlyph) {
    loadedModule = RunCommand(R"(pactl load-module module-null-sink sink_name=ovq_sink_4 )"
                              R"("sink_properties=\"device.description='Test Headphones' )"
                              R"(device.form_factor=headphone\"")");
    ASSERT_FALSE(loadedModule.empty());
    std::vector<std::string> withHeadphones = sinks;
    withHeadphones.push_back("Test Headphones");
    Replica replica(withHeadphones, sources);
    replica.scene.audio.playbackDevices[3].formFactor = FormFactor::headphones;
    replica.Redraw();
    ASSERT_TRUE(SettlesAt(replica.Height())) << program->Height() << " vs " << replica.Height();
    program->MoveAway();
    const Image shot = ShotWithNamedRows(replica, {playbackWindow});
    const std::vector<size_t> match = MatchRows(shot, replica, playbackWindow);
    const size_t headphonesRow = RowOf(match, 3);
    const size_t speakerRow = RowOf(match, 0);
    ASSERT_LT(headphonesRow, match.size()) << "no row shows Test Headphones";
    ASSERT_LT(speakerRow, match.size()) << "no row shows Test Sink 1";

    const ImRect headphones = replica.Kind(playbackWindow, headphonesRow);
    const ImRect speaker = replica.Kind(playbackWindow, speakerRow);
    EXPECT_LT(Difference(shot, headphones, replica.frame, replica.Kind(playbackWindow, 3).Min),
              sameName);
    EXPECT_LT(Difference(shot, speaker, replica.frame, replica.Kind(playbackWindow, 0).Min),
              sameName);
    // The two glyphs differ as much as two names do, so the check tells them
    // apart.
    EXPECT_GT(Difference(shot, headphones, replica.frame, replica.Kind(playbackWindow, 0).Min),
              sameName);
}

// Docked is kept across runs: the next start shows the window docked from the
// first, without ever a frame or a taskbar button.
TEST_F(Interface, DockedFromTheMenuPinsTheWindowItsXEndsTheProgramAndTheNextStartIsDocked) {
    WindowProbe probe;
    float height = 0;
    ImRect settingsMenu, dockedItem, windowButtons;
    Image menuOpen, docked;
    {
        Replica replica(sinks, sources);
        height = replica.Height();
        settingsMenu = replica.scene.ui.Locate(menuBarWindow, InterfaceScene::MenuId("Settings"));
        replica.scene.OpenMenu("Settings");
        dockedItem = replica.scene.ui.Locate(menuWindow, HeadlessUi::Id(menuWindow, {"Docked"}));
        menuOpen = Rasterise(*ImGui::GetDrawData(), 600, static_cast<int>(height));
        replica.scene.appData.docked = true;
        replica.scene.ui.Settle();
        const ImRect minus = replica.scene.ui.Locate(
            menuBarWindow, HeadlessUi::Id(menuBarWindow, {"##menubar", "-"}));
        const ImRect close = replica.scene.ui.Locate(
            menuBarWindow, HeadlessUi::Id(menuBarWindow, {"##menubar", "x"}));
        windowButtons = ImRect(minus.Min, close.Max);
        replica.scene.ui.Frame();
        docked = Rasterise(*ImGui::GetDrawData(), 600, static_cast<int>(height));
    }
    int right = 0, bottom = 0;
    ASSERT_TRUE(WorkAreaCorner(&right, &bottom)) << RunCommand("xprop -root _NET_WORKAREA");
    // Pinned: the window's bottom-right corner on the work area's.
    const auto pinned = [&] {
        int x = 0, y = 0;
        program->Position(&x, &y);
        return x + program->Width() == right && y + program->Height() == bottom &&
               program->Height() == static_cast<int>(height);
    };

    // Started without "imgui.ini": an ordinary window, and no autostart entry.
    EXPECT_EQ(Look(probe, program->Id()), undockedLook);
    EXPECT_FALSE(fs::exists(program->AutostartEntry()));

    ASSERT_TRUE(SettlesAt(height));
    program->Click(settingsMenu.GetCenter().x, settingsMenu.GetCenter().y);
    ASSERT_TRUE(WaitUntil([&] {
        return Difference(program->Screenshot(), dockedItem, menuOpen, dockedItem.Min) < sameName;
    })) << "the Settings menu did not open";
    program->Click(dockedItem.GetCenter().x, dockedItem.GetCenter().y);
    program->MoveAway();

    EXPECT_TRUE(WaitUntil([&] { return Look(probe, program->Id()) == dockedLook; }))
        << Look(probe, program->Id());
    EXPECT_TRUE(WaitUntil(pinned));
    EXPECT_TRUE(WaitUntil([&] {
        return Difference(program->Screenshot(), windowButtons, docked, windowButtons.Min) <
               sameName;
    })) << "no \"-\" and \"x\" at the bar's right end";
    // Stored within ImGui's save delay, without waiting for the exit.
    EXPECT_TRUE(WaitUntil([&] {
        return program->Settings().find("docked=1") != std::string::npos;
    })) << program->Settings();

    program->Activate();
    int status = -1;
    program->Click(windowButtons.Max.x - 5, windowButtons.GetCenter().y);
    ASSERT_TRUE(WaitUntil([&] { return program->Ended(&status); })) << "\"x\" did not close";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(LastSection(program->Settings()),
              "[ApplicationSettings][ApplicationSettings]\ndocked=1\nautostart=0\n"
              "showDisabledDevices=0\n\n");

    FirstShowWatch watch;
    program->StartAgain();
    ASSERT_TRUE(program->HasWindow()) << program->Output();
    EXPECT_EQ(Look(probe, program->Id()), dockedLook);
    EXPECT_EQ(watch.Of(program->Id()), "styled before it was shown");
    EXPECT_TRUE(WaitUntil(pinned));
    EXPECT_FALSE(fs::exists(program->AutostartEntry()));
}

struct NoServerCase {
    const char* name;
    bool serverNamed;  // PULSE_SERVER names a socket, where nothing listens
};

void PrintTo(const NoServerCase& c, std::ostream* out) {
    *out << c.name;
}

class NoSoundServer : public testing::TestWithParam<NoServerCase> {};

// A runtime directory of its own, where no sound server has its socket; a
// server started there after all is stopped with it.
struct PrivateRuntime {
    std::string path;

    PrivateRuntime() {
        char pattern[] = "/tmp/oviquel-no-server.XXXXXX";
        path = mkdtemp(pattern);
    }
    ~PrivateRuntime() {
        // A server that is stopping removes its own files: its end is waited
        // for, so that nothing removes them under it.
        if (const pid_t server = Server(); server > 0 && kill(server, SIGTERM) == 0) {
            WaitUntil([&] { return kill(server, 0) != 0; });
        }
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    pid_t Server() const {
        pid_t pid = 0;
        std::ifstream(path + "/pulse/pid") >> pid;
        return pid;
    }
};

// Without a sound server the program says once that it waits for one and
// runs on with both tables empty; it starts no server of its own.
TEST_P(NoSoundServer, SaysSoOnceAndRunsWithEmptyTables) {
    // With a tray host and autostart stored on, no other start-up step has
    // anything to say.
    SniWatcher trayHost;
    ASSERT_TRUE(trayHost.Start());
    const std::string settings =
        "[ApplicationSettings][ApplicationSettings]\ndocked=0\nautostart=1\n\n";
    const PrivateRuntime runtime;
    const std::vector<std::string> environment{
        "XDG_RUNTIME_DIR=" + runtime.path, "PULSE_RUNTIME_PATH=" + runtime.path + "/pulse",
        GetParam().serverNamed ? "PULSE_SERVER=unix:" + runtime.path + "/no-server"
                               : "PULSE_SERVER"};
    Replica empty({}, {});
    const ImRect whole(0, 0, 600, empty.Height());
    {
        RunningProgram program(OVIQUEL_BIN_DIR, settings, environment);
        ASSERT_TRUE(program.HasWindow()) << program.Output();
        ASSERT_TRUE(WaitUntil([&] { return program.Height() == static_cast<int>(whole.Max.y); }))
            << program.Height() << " vs " << whole.Max.y;
        program.MoveAway();
        EXPECT_TRUE(WaitUntil([&] {
            return Difference(program.Screenshot(), whole, empty.frame, whole.Min) < sameName;
        })) << "not the interface with both tables empty";
        int status = -1;
        EXPECT_FALSE(program.Ended(&status));

        WindowProbe().RequestClose(program.Id());
        ASSERT_TRUE(WaitUntil([&] { return program.Ended(&status); }));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(program.StandardOutput(),
                  "Waiting for a sound server: the lists fill once PulseAudio or PipeWire runs.\n")
            << program.Output();
    }
    EXPECT_EQ(runtime.Server(), 0) << "a sound server was started";
}

INSTANTIATE_TEST_SUITE_P(Servers, NoSoundServer,
                         testing::Values(NoServerCase{"AtAMissingSocket", true},
                                         NoServerCase{"NoneNamed", false}),
                         [](const testing::TestParamInfo<NoServerCase>& info) {
                             return std::string(info.param.name);
                         });

// Started before the sound server, as at a login where both start at once:
// the tables fill by themselves once the server runs, with no input.
TEST(LateSoundServer, TheTablesFillOnceTheServerRuns) {
    SniWatcher trayHost;
    ASSERT_TRUE(trayHost.Start());
    const PrivateRuntime runtime;
    const std::string socket = runtime.path + "/late-server";
    const std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + runtime.path,
                                               "PULSE_RUNTIME_PATH=" + runtime.path + "/pulse",
                                               "PULSE_SERVER=unix:" + socket};
    const std::vector<std::string> sinks{"Late Sink 1", "Late Sink 2"};
    const std::vector<std::string> sources{"Late Source 1"};
    float emptyHeight = 0;
    {
        Replica empty({}, {});
        emptyHeight = empty.Height();
    }
    Replica filled(sinks, sources);
    // Autostart stored on, so that no other start-up step has anything to say.
    RunningProgram program(OVIQUEL_BIN_DIR,
                           "[ApplicationSettings][ApplicationSettings]\ndocked=0\nautostart=1\n\n",
                           environment);
    ASSERT_TRUE(program.HasWindow()) << program.Output();
    ASSERT_TRUE(WaitUntil([&] { return program.Height() == static_cast<int>(emptyHeight); }));

    const std::string config = runtime.path + "/late.pa";
    {
        std::ofstream out(config);
        out << "load-module module-native-protocol-unix socket=" << socket << "\n";
        for (size_t i = 0; i < sinks.size(); ++i) {
            out << "load-module module-null-sink sink_name=late_sink_" << i + 1
                << " sink_properties=\"device.description='" << sinks[i] << "'\"\n";
        }
        out << "load-module module-null-source source_name=late_source_1 description=\""
            << sources[0] << "\"\n";
    }
    // Daemonised with its pid file in the private runtime, which stops it; off
    // the session bus, where the environment's own server has the name.
    const std::string started =
        RunCommand("env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR=" + runtime.path +
                   " PULSE_RUNTIME_PATH=" + runtime.path + "/pulse pulseaudio -n -F " + config +
                   " --daemonize=yes --exit-idle-time=-1 --disallow-exit --use-pid-file=yes 2>&1");
    ASSERT_GT(runtime.Server(), 0) << "the server did not start: " << started;

    EXPECT_TRUE(WaitUntil([&] { return program.Height() == static_cast<int>(filled.Height()); }))
        << program.Height() << " vs " << filled.Height();
    program.MoveAway();
    EXPECT_TRUE(WaitUntil([&] {
        const Image shot = program.Screenshot();
        for (const char* window : {playbackWindow, recordingWindow}) {
            for (size_t row = 0; row < filled.List(window).size(); ++row) {
                const ImRect name = filled.Name(window, row);
                if (Difference(shot, name, filled.frame, name.Min) >= sameName) return false;
            }
        }
        return true;
    })) << "not every row shows its name";
    EXPECT_EQ(program.StandardOutput(),
              "Waiting for a sound server: the lists fill once PulseAudio or PipeWire runs.\n")
        << program.Output();
}

// More sinks than a 1080-pixel screen has room for: "Many Sink 04" to "45"
// after the three of the test environment.
class LongList : public testing::Test {
  protected:
    static constexpr int count = 45;
    SniWatcher trayHost;
    std::vector<std::string> sinks{"Test Sink 1", "Test Sink 2", "Test Sink 3"};
    const std::vector<std::string> sources{"Test Source 1", "Test Source 2"};
    std::vector<std::string> modules;
    std::string defaultSink;
    std::unique_ptr<RunningProgram> program;

    void SetUp() override {
        ASSERT_TRUE(trayHost.Start());
        defaultSink = RunCommand("pactl get-default-sink");
        for (int i = static_cast<int>(sinks.size()) + 1; i <= count; ++i) {
            const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
            sinks.push_back("Many Sink " + number);
            modules.push_back(RunCommand(
                "pactl load-module module-null-sink sink_name=ovq_many_" + number +
                R"( "sink_properties=\"device.description='Many Sink )" + number + R"('\"")"));
            ASSERT_FALSE(modules.back().empty());
        }
    }
    void TearDown() override {
        if (HasFailure() && program != nullptr) {
            RunningProgram::Save(program->Screenshot(),
                                 std::string(OVIQUEL_ARTIFACT_DIR "/") +
                                     testing::UnitTest::GetInstance()->current_test_info()->name() +
                                     ".png");
        }
        program.reset();
        for (const std::string& module : modules) RunCommand("pactl unload-module " + module);
        RunCommand("pactl set-default-sink " + defaultSink);
    }

    // The window's frame above and below its client area.
    static int FrameHeight(Window window) {
        const std::vector<long> frame = WindowProbe().Cardinals(window, "_NET_FRAME_EXTENTS");
        return frame.size() == 4 ? static_cast<int>(frame[2] + frame[3]) : 0;
    }
};

TEST_F(LongList, WindowFitsTheWorkAreaAndTheWheelReachesTheLastSink) {
    program = std::make_unique<RunningProgram>(OVIQUEL_BIN_DIR);
    ASSERT_TRUE(program->HasWindow()) << program->Output();
    WorkArea area;
    ASSERT_TRUE(area.Read());
    ASSERT_TRUE(WaitUntil([&] { return FrameHeight(program->Id()) > 0; }));
    const float limit = static_cast<float>(area.height - FrameHeight(program->Id()));
    Replica replica(sinks, sources, limit);
    ASSERT_LE(replica.Height(), limit);
    ASSERT_TRUE(WaitUntil([&] { return program->Height() == static_cast<int>(replica.Height()); }))
        << program->Height() << " vs " << replica.Height() << " within " << limit;

    ImGuiWindow* playback = ImGui::FindWindowByName(playbackWindow);
    const ImVec2 wheelAt = playback->Rect().GetCenter();
    replica.ScrollToEnd(playbackWindow);
    const ImRect scrollbar = ImGui::GetWindowScrollbarRect(playback, ImGuiAxis_Y);
    program->WheelDown(wheelAt.x, wheelAt.y, 20);
    program->MoveAway();
    ASSERT_TRUE(WaitUntil([&] {
        return Difference(program->Screenshot(), scrollbar, replica.frame, scrollbar.Min) <
               sameName;
    })) << "the scroll bar is not at the end";

    // The program lists the server's sinks in an order of its own: whichever
    // is last, its button makes it the default, and its dot shows there.
    const ImRect button = replica.ConsoleButton(playbackWindow, sinks.size() - 1);
    const std::string before = RunCommand("pactl get-default-sink");
    program->Click(button.GetCenter().x, button.GetCenter().y);
    EXPECT_TRUE(WaitUntil([&] { return RunCommand("pactl get-default-sink") != before; }));
    const int x = static_cast<int>(button.Min.x + ImGui::GetStyle().ItemSpacing.x);
    const int y = static_cast<int>(button.Min.y + ImGui::GetFontSize() * 0.5f);
    program->MoveAway();
    EXPECT_TRUE(WaitUntil([&] {
        const Image shot = program->Screenshot();
        const float* p = &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3];
        return p[2] > 0.75f && p[0] < 0.3f && p[1] < 0.3f;
    })) << "no blue dot on the last row";
}

TEST_F(LongList, DockedTheWindowsTopStaysInsideTheWorkArea) {
    program = std::make_unique<RunningProgram>(
        OVIQUEL_BIN_DIR, "[ApplicationSettings][ApplicationSettings]\ndocked=1\nautostart=0\n\n");
    ASSERT_TRUE(program->HasWindow()) << program->Output();
    WorkArea area;
    ASSERT_TRUE(area.Read());
    Replica replica(sinks, sources, static_cast<float>(area.height));
    int x = 0, y = 0;
    EXPECT_TRUE(WaitUntil([&] {
        program->Position(&x, &y);
        return program->Height() == static_cast<int>(replica.Height()) &&
               y + program->Height() == area.y + area.height;
    })) << "at y "
        << y << ", " << program->Height() << " tall";
    EXPECT_GE(y, area.y);
}

// Xft.dpi in the X server's resources, as desktops set it for a scaled
// screen, for as long as it lives; GLFW takes the content scale from it.
struct XftDpi {
    explicit XftDpi(int dpi) {
        RunCommand("xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER 'Xft.dpi:\t" +
                   std::to_string(dpi) + "\n'");
    }
    ~XftDpi() { RunCommand("xprop -root -remove RESOURCE_MANAGER"); }
};

// The height of the menu bar's first title ("Settings"), from the rows of
// the screenshot where its letters are bright.
int FirstMenuTitleHeight(const Image& shot, float scale) {
    int top = -1, bottom = -1;
    const int rows = std::min(shot.height, static_cast<int>(24 * scale));
    const int columns = std::min(shot.width, static_cast<int>(70 * scale));
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            if (shot.Luma(x, y) > 0.5f) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

TEST(HighDpi, AtXftDpi144TheTextIsOneAndAHalfTimesAsTallAndTheWindowAsWide) {
    int unscaled = 0;
    {
        RunningProgram program(OVIQUEL_BIN_DIR);
        ASSERT_TRUE(program.HasWindow()) << program.Output();
        program.MoveAway();
        ASSERT_TRUE(WaitUntil([&] {
            unscaled = FirstMenuTitleHeight(program.Screenshot(), 1.0f);
            return unscaled > 10;
        })) << unscaled;
        EXPECT_EQ(program.Width(), 600);
    }
    const XftDpi dpi(144);
    RunningProgram program(OVIQUEL_BIN_DIR);
    ASSERT_TRUE(program.HasWindow()) << program.Output();
    program.MoveAway();
    int scaled = 0;
    EXPECT_TRUE(WaitUntil([&] {
        scaled = FirstMenuTitleHeight(program.Screenshot(), 1.5f);
        return std::abs(scaled - unscaled * 1.5f) <= 1.5f;
    })) << scaled
        << " pixels against " << unscaled;
    EXPECT_EQ(program.Width(), 900);
    RunningProgram::Save(program.Screenshot(), OVIQUEL_ARTIFACT_DIR "/ui_at_144_dpi.png");
}

// The sound server stopped by a signal, as the scheduler or a debugger stops
// it: it takes what is sent and answers nothing until it runs again. A
// private server of the test's own, so that no other test meets it stopped,
// with a real notification server (dunst) on the session bus.
class StoppedSoundServer : public Interface {
  protected:
    const std::vector<std::string> privateSinks{"Private Sink 1", "Private Sink 2",
                                                "Private Sink 3"};
    PrivatePulseServer server{3, 1};  // PULSE_SERVER names it for the program too
    std::string dunst;
    fs::path notifyLog = fs::temp_directory_path() / ("oviquel-notify-" + std::to_string(getpid()));
    std::string monitor;

    void SetUp() override {
        ASSERT_TRUE(server.Start());
        dunst = RunCommand("dunst -config /dev/null >/dev/null 2>&1 & echo $!");
        ASSERT_TRUE(WaitUntil([] {
            return RunCommand(
                       "dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                       "/org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "
                       "string:org.freedesktop.Notifications")
                       .find("boolean true") != std::string::npos;
        }));
        // Every Notify call that reaches the bus, as it is made.
        monitor = RunCommand(
            "dbus-monitor --session \"type='method_call',"
            "interface='org.freedesktop.Notifications',member='Notify'\" >" +
            notifyLog.string() + " 2>&1 & echo $!");
        Interface::SetUp();
    }
    void TearDown() override {
        server.Continue();
        Interface::TearDown();
        RunCommand("kill " + monitor + " " + dunst);
        fs::remove(notifyLog);
    }

    // The bodies of the notifications sent so far, in order.
    std::vector<std::string> NotificationBodies() const {
        std::vector<std::string> bodies;
        std::ifstream in(notifyLog);
        std::vector<std::string> strings;
        for (std::string line; std::getline(in, line);) {
            if (line.find("member=Notify") != std::string::npos) strings.clear();
            const size_t quote = line.find("string \"");
            if (quote != std::string::npos) strings.push_back(line.substr(quote + 8));
            // app name, icon, summary, body: the body is the fourth string.
            if (strings.size() == 4) {
                std::string body = strings[3];
                if (!body.empty() && body.back() == '"') body.pop_back();
                bodies.push_back(body);
                strings.push_back("");  // counted once
            }
        }
        return bodies;
    }
};

// The window answers within 50 ms throughout while make-default clicks, a
// slider drag and next-device hotkeys are made against the stopped server.
// Every one of them counts once it runs again: the clicks are made in
// order, a press made before the last switch was confirmed goes on from the
// device that switch asked for (two presses, two places), and the slider
// held across a switch keeps its drag. No notification tells of a switch
// before the server has made it; one line says it has not answered.
TEST_F(StoppedSoundServer, TheWindowAnswersAndEveryClickAndPressCountsOnceItRuns) {
    Replica replica(privateSinks, {"Private Source 1"});
    ASSERT_TRUE(SettlesAt(replica.Height()));
    program->MoveAway();
    const std::vector<size_t> match =
        MatchRows(ShotWithNamedRows(replica, {playbackWindow}), replica, playbackWindow);
    ASSERT_EQ(server.Pactl("get-default-sink"), "private_sink_1");
    const ImRect second = replica.ConsoleButton(playbackWindow, RowOf(match, 1));
    const ImRect third = replica.ConsoleButton(playbackWindow, RowOf(match, 2));
    const ImRect slider = replica.Slider(playbackWindow, RowOf(match, 0));
    const std::string pings = notifyLog.string() + ".ping";

    server.Stop();
    RunCommand(std::string(OVIQUEL_X11_WINDOW) + " ping " + std::to_string(program->Id()) + " 8 >" +
               pings + " 2>&1 &");
    // At a hand's pace: the window takes the pointer as it stands at each
    // frame, and a hand needs longer than a frame between its moves.
    const auto pace = [] { usleep(150'000); };
    program->Click(second.GetCenter().x, second.GetCenter().y);
    pace();
    program->Click(third.GetCenter().x, third.GetCenter().y);
    pace();
    program->MoveTo(slider.Min.x + slider.GetWidth() * 0.25f, slider.GetCenter().y);
    pace();
    program->Press();
    pace();
    program->MoveTo(slider.Min.x + slider.GetWidth() * 0.3f, slider.GetCenter().y);
    pace();
    RunCommand("xdotool key ctrl+shift+F11");  // from Private Sink 3 to 1
    pace();
    program->MoveTo(slider.Min.x + slider.GetWidth() * 0.5f, slider.GetCenter().y);
    pace();
    program->Release();
    pace();
    RunCommand("xdotool key ctrl+shift+F11");  // from 1 to 2
    program->MoveAway();

    ASSERT_TRUE(WaitUntil([&] { return RunCommand("cat " + pings).find(' ') != std::string::npos; },
                          std::chrono::seconds(20)))
        << RunCommand("cat " + pings);
    int answered = 0, longest = -1;
    ASSERT_EQ(std::sscanf(RunCommand("cat " + pings).c_str(), "%d %d", &answered, &longest), 2)
        << RunCommand("cat " + pings);
    fs::remove(pings);
    EXPECT_LE(longest, 50) << "the window did not answer for " << longest << " ms";
    EXPECT_GT(answered, 100);
    EXPECT_EQ(NotificationBodies(), std::vector<std::string>{}) << "announced before it happened";
    const std::string unanswered = "The sound system has not confirmed the switch to";
    const std::string out = program->StandardOutput();
    EXPECT_NE(out.find(unanswered), std::string::npos) << out;
    EXPECT_EQ(out.find(unanswered), out.rfind(unanswered)) << out;

    server.Continue();
    EXPECT_TRUE(WaitUntil([&] { return server.Pactl("get-default-sink") == "private_sink_2"; }))
        << server.Pactl("get-default-sink");
    // Each notification replaces the one before: the last one tells where
    // the presses ended.
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<std::string> bodies = NotificationBodies();
        return !bodies.empty() && bodies.back() == "Private Sink 2";
    })) << testing::PrintToString(NotificationBodies());
    const std::string volume = server.Pactl("get-sink-volume private_sink_1");
    const int percent = std::atoi(volume.substr(volume.find('/') + 1).c_str());
    EXPECT_GT(percent, 40) << volume;
    EXPECT_LT(percent, 60) << volume;
}

// A player that no one here wrote (paplay of a tone) on the first sink,
// whose application rows the settings keep open: its row comes by itself,
// and its output chooser moves it to another sink, as the server then says.
TEST_F(Interface, AnApplicationShowsUnderItsSinkAndItsChooserMovesIt) {
    program =
        std::make_unique<RunningProgram>(OVIQUEL_BIN_DIR,
                                         "[ApplicationSettings][ApplicationSettings]\nautostart="
                                         "0\napplicationsShown=sink:ovq_sink_1\n");
    ASSERT_TRUE(program->HasWindow()) << program->Output();
    const std::string tone =
        fs::temp_directory_path() / ("oviquel-tone-" + std::to_string(getpid()) + ".wav");
    RunCommand("sox -n -r 48000 -c 2 -b 16 " + tone + " synth 30 sine 440 vol 0.5");
    const pid_t player = fork();
    if (player == 0) {
        execlp("paplay", "paplay", "--device=ovq_sink_1", "--property=application.name=E2E Player",
               tone.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    struct Ends {
        pid_t pid;
        ~Ends() {
            if (pid <= 0) return;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } ends{player};

    // Where the rows and the chooser's list are, from the replica with the
    // same player on the same sink.
    ImRect chooser, item;
    {
        Replica replica(sinks, sources);
        auto service = std::make_unique<FakeStreams>();
        FakeStreams& streams = *service;
        streams.Add("E2E Player", "sink Test Sink 1");
        replica.scene.appData.streams->Start(std::move(service));
        replica.scene.appData.applicationsShown = {"sink Test Sink 1"};
        replica.scene.ui.Settle();
        EXPECT_TRUE(SettlesAt(replica.Height())) << program->Height() << " vs " << replica.Height();
        program->MoveAway();
        RunningProgram::Save(program->Screenshot(),
                             OVIQUEL_ARTIFACT_DIR "/ui_application_rows.png");

        const ImGuiID line =
            HeadlessUi::Id(HeadlessUi::Id(replica.TableId(playbackWindow), "apps_sink Test Sink 1"),
                           "sink Test Sink 1\nname:E2E Player");
        const ImRect chooserRect =
            replica.scene.ui.Locate(playbackWindow, HeadlessUi::Id(line, outputChoiceIcon.utf8));
        replica.scene.ui.ClickItem(playbackWindow, HeadlessUi::Id(line, outputChoiceIcon.utf8));
        replica.scene.ui.Frame();
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        ASSERT_EQ(g.OpenPopupStack.Size, 1);
        const ImGuiWindow* popup = g.OpenPopupStack[0].Window;
        const ImRect itemRect =
            replica.scene.ui.Locate(popup->Name, HeadlessUi::Id(popup->ID, "###sink Test Sink 2"));
        chooser = chooserRect;
        item = itemRect;
    }
    const Image closed = program->Screenshot();
    program->Click(chooser.GetCenter().x, chooser.GetCenter().y);
    ASSERT_TRUE(WaitUntil([&] {
        return Difference(program->Screenshot(), item, closed, item.Min) > sameName;
    })) << "the chooser did not open";
    program->Click(item.GetCenter().x, item.GetCenter().y);
    EXPECT_TRUE(WaitUntil([&] {
        const std::string sink = RunCommand(
            "pactl list sink-inputs | awk '/Sink: /{s=$2} /application.name = \"E2E "
            "Player\"/{print s}'");
        return !sink.empty() && RunCommand("pactl list short sinks | awk '$1==\"" + sink +
                                           "\"{print $2}'") == "ovq_sink_2";
    })) << RunCommand("pactl list short sink-inputs");

    kill(player, SIGKILL);
    waitpid(player, nullptr, 0);
    ends.pid = -1;
    fs::remove(tone);
    // Gone from the server, gone from the window.
    Replica without(sinks, sources);
    EXPECT_TRUE(SettlesAt(without.Height())) << program->Height() << " vs " << without.Height();
}

// A player that no one here wrote names an icon of a theme written here (a
// solid magenta square in hicolor, larger than a row wants): the row shows
// those pixels, scaled into its icon square, beside the application's name.
TEST_F(Interface, AnApplicationsRowShowsTheIconItsStreamNames) {
    const fs::path share =
        fs::temp_directory_path() / ("oviquel-icon-theme-" + std::to_string(getpid()));
    fs::create_directories(share / "icons/hicolor/64x64/apps");
    std::ofstream(share / "icons/hicolor/index.theme")
        << "[Icon Theme]\nName=Hicolor\nDirectories=64x64/apps\n\n[64x64/apps]\nSize=64\n";
    RunCommand("convert -size 64x64 xc:'#ff00ff' PNG32:" +
               (share / "icons/hicolor/64x64/apps/oviquel-e2e-icon.png").string());
    ASSERT_TRUE(fs::exists(share / "icons/hicolor/64x64/apps/oviquel-e2e-icon.png"));
    program = std::make_unique<RunningProgram>(
        OVIQUEL_BIN_DIR,
        "[ApplicationSettings][ApplicationSettings]\nautostart=0\napplicationsShown=sink:ovq_sink_"
        "1\n",
        std::vector<std::string>{"XDG_DATA_DIRS=" + share.string() +
                                 ":/usr/local/share:/usr/share"});
    ASSERT_TRUE(program->HasWindow()) << program->Output();
    const std::string tone =
        fs::temp_directory_path() / ("oviquel-icon-tone-" + std::to_string(getpid()) + ".wav");
    RunCommand("sox -n -r 48000 -c 2 -b 16 " + tone + " synth 30 sine 440 vol 0.5");
    const pid_t player = fork();
    if (player == 0) {
        execlp("paplay", "paplay", "--device=ovq_sink_1", "--property=application.name=Icon Player",
               "--property=application.icon_name=oviquel-e2e-icon", tone.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    struct Ends {
        pid_t pid;
        fs::path share;
        std::string tone;
        ~Ends() {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            fs::remove_all(share);
            fs::remove(tone);
        }
    } ends{player, share, tone};

    // The row's band, from the replica with the same player on the same sink.
    ImRect row;
    {
        Replica replica(sinks, sources);
        auto service = std::make_unique<FakeStreams>();
        service->Add("Icon Player", "sink Test Sink 1");
        replica.scene.appData.streams->Start(std::move(service));
        replica.scene.appData.applicationsShown = {"sink Test Sink 1"};
        replica.scene.ui.Settle();
        EXPECT_TRUE(SettlesAt(replica.Height())) << program->Height() << " vs " << replica.Height();
        const ImGuiID line =
            HeadlessUi::Id(HeadlessUi::Id(replica.TableId(playbackWindow), "apps_sink Test Sink 1"),
                           "sink Test Sink 1\nname:Icon Player");
        row = replica.scene.ui.Locate(playbackWindow, HeadlessUi::Id(line, outputChoiceIcon.utf8));
    }
    program->MoveAway();
    // Magenta pixels, and where they are: in the row's band, left of the
    // name's column end.
    struct Found {
        int count = 0;
        ImRect box = ImRect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    };
    auto magenta = [&](const Image& image) {
        Found found;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const float* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
                if (p[0] > 0.9f && p[1] < 0.1f && p[2] > 0.9f) {
                    ++found.count;
                    found.box.Add(ImVec2(static_cast<float>(x), static_cast<float>(y)));
                }
            }
        }
        return found;
    };
    Found found;
    const bool shown = WaitUntil([&] {
        found = magenta(program->Screenshot());
        return found.count >= 14 * 14;
    });
    RunningProgram::Save(program->Screenshot(), OVIQUEL_ARTIFACT_DIR "/ui_application_icon.png");
    ASSERT_TRUE(shown) << found.count << " magenta pixels";
    // One square about the text's height, all of it in the row.
    EXPECT_LE(found.count, 24 * 24);
    EXPECT_GE(found.box.Min.y, row.Min.y - 4.0f);
    EXPECT_LE(found.box.Max.y, row.Max.y + 4.0f);
    EXPECT_LT(found.box.Max.x, program->Width() / 2.0f);
    EXPECT_NEAR(found.box.GetWidth(), found.box.GetHeight(), 1.0f);
}

// The hotkey moves the application whose window is in front: an X client
// standing for the player's window, its _NET_WM_PID the player's.
TEST_F(Interface, TheHotkeyMovesTheApplicationOfTheWindowInFront) {
    NotificationServer notifications(OVIQUEL_NOTIFICATION_SERVER);
    ASSERT_TRUE(notifications.ready);
    const std::string tone =
        fs::temp_directory_path() / ("oviquel-front-" + std::to_string(getpid()) + ".wav");
    RunCommand("sox -n -r 48000 -c 2 -b 16 " + tone + " synth 30 sine 440 vol 0.5");
    const pid_t player = fork();
    if (player == 0) {
        execlp("paplay", "paplay", "--device=ovq_sink_1",
               "--property=application.name=Front Player", tone.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string front = RunCommand("xmessage -name ovqfront front >/dev/null 2>&1 & echo $!");
    struct Ends {
        std::vector<pid_t> pids;
        ~Ends() {
            for (pid_t pid : pids) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } ends{{player}};
    const auto sinkOfPlayer = [] {
        const std::string index = RunCommand(
            "pactl list sink-inputs | awk '/Sink: /{s=$2} /application.name = \"Front "
            "Player\"/{print s}'");
        if (index.empty()) return std::string();
        return RunCommand("pactl list short sinks | awk '$1==\"" + index + "\"{print $2}'");
    };
    ASSERT_TRUE(WaitUntil([&] { return sinkOfPlayer() == "ovq_sink_1"; }));
    std::string window;
    ASSERT_TRUE(WaitUntil([&] {
        window = RunCommand("xdotool search --classname ovqfront 2>/dev/null | head -n 1");
        return !window.empty();
    }));
    RunCommand("xprop -id " + window + " -f _NET_WM_PID 32c -set _NET_WM_PID " +
               std::to_string(player));
    RunCommand("timeout 10 xdotool windowactivate --sync " + window);

    RunCommand("xdotool key ctrl+shift+F10");
    EXPECT_TRUE(WaitUntil([&] { return sinkOfPlayer() == "ovq_sink_2"; })) << sinkOfPlayer();
    EXPECT_TRUE(WaitUntil([&] {
        for (const std::string& line : notifications.Notifications()) {
            if (line.find("Playback|Front Player \xE2\x86\x92 Test Sink 2") != std::string::npos) {
                return true;
            }
        }
        return false;
    })) << (notifications.Notifications().empty() ? "" : notifications.Notifications().back());
    RunCommand("kill " + front);
    fs::remove(tone);
}

}  // namespace
