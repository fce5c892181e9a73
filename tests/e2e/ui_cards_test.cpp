// The port chooser and the profile menus of the real program, on PipeWire with
// WirePlumber and its pulse server (tests/platform/pulse_on_pipewire.sh, inside
// scripts/test-env.sh for the X server), with the test card of
// tests/support/pipewire_test_card.cpp as the card. Where things are is learnt
// from the same interface drawn headless in this process over the same
// server's services; what is on the server is asked of pactl.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interface_scene.h"
#include "platform/audio_cards.h"
#include "platform/audio_endpoints.h"
#include "ui/card_choices.h"
#include "ui/icons.h"
#include "../support/test_card_process.h"
#include "ui_program.h"
#include "ui_raster.h"

namespace {

// How far a screenshot's area may differ from the headless one and still show
// the same (as the interface tests have it).
constexpr float same = 0.004f;

// The test card, running for the scope under a name of its own, so that
// WirePlumber's memory of another test's choices does not apply to it.
class TestCard : public TestCardProcess {
  public:
    explicit TestCard(const std::string& cardName)
        : TestCardProcess(OVIQUEL_TEST_CARD, {"--name", cardName}), name(cardName) {}

    std::string Sink(const char* suffix) const { return "ovq_output." + name + "." + suffix; }

    const std::string name;
};

// A port as pactl lists it.
struct PactlPort {
    std::string name;
    std::string description;
    bool unplugged;
};

// The "Ports:" of the sink in `pactl list sinks`, and its active one.
std::vector<PactlPort> PactlPorts(const std::string& sink, std::string* active = nullptr) {
    std::istringstream lines(RunCommand("pactl list sinks"));
    std::vector<PactlPort> ports;
    bool inSink = false, inPorts = false;
    for (std::string line; std::getline(lines, line);) {
        const size_t text = line.find_first_not_of('\t');
        if (text == std::string::npos) continue;
        const std::string body = line.substr(text);
        if (body.rfind("Name: ", 0) == 0) inSink = body == "Name: " + sink;
        if (!inSink) continue;
        if (body == "Ports:") {
            inPorts = true;
        } else if (body.rfind("Active Port: ", 0) == 0) {
            inPorts = false;
            if (active != nullptr) *active = body.substr(13);
        } else if (inPorts && text == 2) {
            const size_t colon = body.find(": ");
            const size_t details = body.rfind(" (");
            if (colon == std::string::npos || details == std::string::npos) continue;
            ports.push_back({body.substr(0, colon), body.substr(colon + 2, details - colon - 2),
                             body.find("not available", details) != std::string::npos});
        }
    }
    return ports;
}

std::string ActivePort(const std::string& sink) {
    std::string active;
    PactlPorts(sink, &active);
    return active;
}

// The card's "Active Profile:" in `pactl list cards`.
std::string ActiveProfile(const std::string& card) {
    std::istringstream lines(RunCommand("pactl list cards"));
    bool inCard = false;
    for (std::string line; std::getline(lines, line);) {
        const size_t text = line.find_first_not_of('\t');
        if (text == std::string::npos) continue;
        const std::string body = line.substr(text);
        if (body.rfind("Name: ", 0) == 0) inCard = body == "Name: " + card;
        if (inCard && body.rfind("Active Profile: ", 0) == 0) return body.substr(16);
    }
    return "";
}

// The profiles' "name: description" of the card in `pactl list cards`.
std::vector<std::string> PactlProfiles(const std::string& card) {
    std::istringstream lines(RunCommand("pactl list cards"));
    std::vector<std::string> profiles;
    bool inCard = false, inProfiles = false;
    for (std::string line; std::getline(lines, line);) {
        const size_t text = line.find_first_not_of('\t');
        if (text == std::string::npos) continue;
        const std::string body = line.substr(text);
        if (body.rfind("Name: ", 0) == 0) inCard = body == "Name: " + card;
        if (!inCard) continue;
        if (body == "Profiles:") {
            inProfiles = true;
        } else if (text == 1) {
            inProfiles = false;
        } else if (inProfiles && text == 2) {
            profiles.push_back(body.substr(0, body.rfind(" (")));
        }
    }
    return profiles;
}

// Without the blanks, which draw nothing.
std::string Squeezed(std::string text) {
    std::erase(text, ' ');
    return text;
}

// The interface drawn headless over this process's own connection to the
// same server: the same endpoints in the same order, the same cards.
struct Replica {
    InterfaceScene scene;
    Image frame;

    Replica() {
        // The program announces; this copy must not.
        scene.appData.hotkeys.notifyOnSwitch = false;
        AudioEndpointsStart start = StartAudioEndpoints();
        scene.audio.endpoints = std::move(start.endpoints);
        scene.appData.cards->Start(StartAudioCards());
    }

    // Reads the server's state and draws it again until holds() does.
    bool Until(const std::function<bool()>& holds) {
        const bool held = WaitUntil([&] {
            scene.audio.RefreshBothLists();
            scene.ui.Settle();
            FitDisplay();
            return holds();
        });
        Raster();
        return held;
    }
    // As tall as the program's window, which follows the content: a menu that
    // would not fit below its button opens above it, as it does there.
    void FitDisplay() {
        const float height = std::max(1.0f, scene.drawData.height);
        if (ImGui::GetIO().DisplaySize.y == height) return;
        ImGui::GetIO().DisplaySize.y = height;
        scene.ui.Settle();
    }
    void Raster() {
        frame = Rasterise(*ImGui::GetDrawData(), 600, static_cast<int>(scene.drawData.height));
    }
    bool Shows(const std::string& endpoint) const {
        for (const auto* list : {&scene.audio.playbackDevices, &scene.audio.recordingDevices}) {
            for (const AudioDevice& device : *list) {
                if (device.id == endpoint) return true;
            }
        }
        return false;
    }

    static ImGuiID ChooserId(const std::string& endpoint) {
        return HeadlessUi::Id(playbackWindow,
                              {"DeviceTable", ("port_" + endpoint).c_str(), "##button"});
    }
    static ImGuiWindow* Popup(size_t level) {
        const ImVector<ImGuiPopupData>& open = ImGui::GetCurrentContext()->OpenPopupStack;
        return level < static_cast<size_t>(open.Size) ? open[static_cast<int>(level)].Window
                                                      : nullptr;
    }
    ImRect Choice(size_t level, const std::string& name) {
        ImGuiWindow* popup = Popup(level);
        if (popup == nullptr) return {};
        return scene.ui.Locate(popup->Name,
                               HeadlessUi::Id(HeadlessUi::Id(popup->ID, name.c_str()), "##choice"));
    }
    // The row's name, where a right click opens its menu.
    ImVec2 NamePoint(const std::string& endpoint) {
        const ImRect mute = scene.ui.Locate(
            playbackWindow,
            HeadlessUi::Id(playbackWindow,
                           {"DeviceTable", ("bn_m_" + endpoint).c_str(), "###mute"}));
        const ImGuiTable* table =
            ImGui::TableFindByID(HeadlessUi::Id(playbackWindow, {"DeviceTable"}));
        return ImVec2(table->Columns[0].WorkMinX + 2.0f * ImGui::GetFontSize(), mute.GetCenter().y);
    }
    // The pointer there (off the window: nowhere), and the frame drawn again.
    void PointAt(ImVec2 point = ImVec2(-FLT_MAX, -FLT_MAX)) {
        ImGui::GetIO().MousePos = point;
        scene.ui.Settle();
        Raster();
    }
    void CloseMenus() {
        for (int level = 0; level < 3 && Popup(0) != nullptr; ++level) {
            scene.ui.PressKey(ImGuiKey_Escape);
        }
        scene.ui.Settle();
    }
    // A right click there, as on the screen.
    void RightClick(ImVec2 point) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = point;
        scene.ui.Frame();
        io.MouseDown[1] = true;
        scene.ui.Frame();
        io.MouseDown[1] = false;
        scene.ui.Settle();
    }
};

class Cards : public testing::Test {
  protected:
    std::unique_ptr<TestCard> card;
    std::unique_ptr<RunningProgram> program;
    std::unique_ptr<Replica> replica;
    std::string analog;  // the card's analogue sink's endpoint id

    void SetUp() override {
        if (RunCommand("pactl info").find("PipeWire") == std::string::npos) {
            GTEST_SKIP() << "the test card needs PipeWire";
        }
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        card = std::make_unique<TestCard>("ovq_" +
                                          std::to_string(std::hash<std::string>()(test) % 100000));
        ASSERT_TRUE(card->ready);
        analog = "sink:" + card->Sink("analog-stereo");
        program = std::make_unique<RunningProgram>(OVIQUEL_BIN_DIR);
        ASSERT_TRUE(program->HasWindow()) << program->Output();
        replica = std::make_unique<Replica>();
        ASSERT_TRUE(replica->Until(
            [&] { return replica->scene.ui.Find(playbackWindow, Replica::ChooserId(analog)); }));
    }
    void TearDown() override {
        if (HasFailure() && program != nullptr) {
            RunningProgram::Save(program->Screenshot(),
                                 std::string(OVIQUEL_ARTIFACT_DIR "/") +
                                     testing::UnitTest::GetInstance()->current_test_info()->name() +
                                     ".png");
        }
        replica.reset();
        program.reset();
        card.reset();
    }

    // The pointer at the same place over both.
    void PointAt(ImVec2 point) {
        replica->PointAt(point);
        program->MoveTo(point.x, point.y);
    }
    void PointAway() {
        replica->PointAt();
        program->MoveAway();
    }
    // The program's window as tall as the replica's, and the area the same on
    // the screen as in the replica's frame.
    bool ScreenShows(const ImRect& area) {
        const int height = static_cast<int>(replica->scene.drawData.height);
        return WaitUntil([&] {
            return program->Height() == height &&
                   Difference(program->Screenshot(), area, replica->frame, area.Min) < same;
        });
    }
    // The names' column of the Playback window, every row.
    ImRect NamesColumn() {
        const ImGuiWindow* window = ImGui::FindWindowByName(playbackWindow);
        const ImGuiTable* table =
            ImGui::TableFindByID(HeadlessUi::Id(playbackWindow, {"DeviceTable"}));
        return ImRect(table->Columns[0].MinX, window->Pos.y + window->TitleBarHeight(),
                      table->Columns[0].MaxX, window->Pos.y + window->Size.y);
    }
    void Click(const ImRect& rect) { program->Click(rect.GetCenter().x, rect.GetCenter().y); }

    // The card's "Profile" submenu from the menu of its analogue sink's name,
    // in the replica and in the program, the pointer on "Profile" in both;
    // null when the program does not show the replica's.
    ImGuiWindow* OpenProfileSubmenu() {
        const ImVec2 name = replica->NamePoint(analog);
        replica->RightClick(name);
        ImGuiWindow* menu = Replica::Popup(0);
        if (menu == nullptr) return nullptr;
        profileItem = replica->scene.ui.Locate(menu->Name, HeadlessUi::Id(menu->ID, "Profile"));
        replica->scene.ui.Hover(profileItem.GetCenter());
        replica->scene.ui.Settle();
        replica->Raster();
        program->RightClick(name.x, name.y);
        program->MoveTo(profileItem.GetCenter().x, profileItem.GetCenter().y);
        ImGuiWindow* profiles = Replica::Popup(1);
        if (profiles == nullptr) return nullptr;
        const ImRect list(profiles->Pos, ImVec2(profiles->Pos.x + profiles->Size.x,
                                                profiles->Pos.y + profiles->Size.y));
        return ScreenShows(list) ? profiles : nullptr;
    }
    // Along the submenu's own row first, so that the pointer crosses no other
    // item of the menu on its way.
    void ChooseInSubmenu(const std::string& profile) {
        const ImRect item = replica->Choice(1, profile);
        program->MoveTo(item.Min.x + 5, profileItem.GetCenter().y);
        Click(item);
        // The replica's menu closes as the program's does, choosing nothing:
        // the choice must be the program's alone.
        replica->CloseMenus();
    }
    ImRect profileItem;
};

TEST_F(Cards, ThePortChooserListsWhatPactlListsAndAChoiceChangesTheActivePort) {
    const ImRect chooser = replica->scene.ui.Locate(playbackWindow, Replica::ChooserId(analog));
    const std::string sink = card->Sink("analog-stereo");
    const std::vector<PactlPort> listed = PactlPorts(sink);
    ASSERT_EQ(listed.size(), 2u);
    PointAway();
    ASSERT_TRUE(ScreenShows(NamesColumn()));

    replica->scene.ui.Click(chooser.GetCenter());
    replica->scene.ui.Settle();
    ImGuiWindow* popup = Replica::Popup(0);
    ASSERT_NE(popup, nullptr);
    const std::string text = HeadlessUi::DrawnText(popup->Name);
    std::string expected;
    for (const PactlPort& port : listed) {
        expected += (port.name == ActivePort(sink) ? chosenIcon.utf8 : "") +
                    Squeezed(port.description) + (port.unplugged ? "(unplugged)" : "");
    }
    EXPECT_EQ(text, expected);

    Click(chooser);
    const ImRect list(popup->Pos,
                      ImVec2(popup->Pos.x + popup->Size.x, popup->Pos.y + popup->Size.y));
    PointAt(ImVec2(list.Max.x + 5, list.Max.y + 5));
    EXPECT_TRUE(ScreenShows(list)) << "the program's list is not the replica's";
    RunningProgram::Save(program->Screenshot(), OVIQUEL_ARTIFACT_DIR "/ui_port_chooser.png");

    Click(replica->Choice(0, "analog-output-headphones"));
    EXPECT_TRUE(WaitUntil([&] { return ActivePort(sink) == "analog-output-headphones"; }))
        << ActivePort(sink);
}

TEST_F(Cards, TheProfileSubmenuListsWhatPactlListsAndAChoiceChangesTheProfile) {
    PointAway();
    ASSERT_TRUE(ScreenShows(NamesColumn()));
    ImGuiWindow* profiles = OpenProfileSubmenu();
    ASSERT_NE(profiles, nullptr) << "the program's submenu is not the replica's";
    const std::string text = HeadlessUi::DrawnText(profiles->Name);
    std::string expected;
    const std::string active = ActiveProfile(card->name);
    for (const std::string& listed : PactlProfiles(card->name)) {
        const std::string profileName = listed.substr(0, listed.find(": "));
        expected += (profileName == active ? chosenIcon.utf8 : "") +
                    Squeezed(listed.substr(listed.find(": ") + 2));
    }
    EXPECT_EQ(text, expected);

    ChooseInSubmenu("output:hdmi-stereo");
    EXPECT_TRUE(WaitUntil([&] { return ActiveProfile(card->name) == "output:hdmi-stereo"; }))
        << ActiveProfile(card->name);
}

TEST_F(Cards, AProfileTheCardRefusesIsOneLineAndTheWindowShowsTheRealState) {
    PointAway();
    ASSERT_TRUE(ScreenShows(NamesColumn()));
    const std::string before = ActiveProfile(card->name);
    ASSERT_NE(OpenProfileSubmenu(), nullptr);
    ChooseInSubmenu("output:refusing");
    const std::string line = "Failed to set profile \"Refusing Output\" of \"Oviquel Test Card\": ";
    EXPECT_TRUE(WaitUntil([&] {
        return program->StandardOutput().find(line) != std::string::npos;
    })) << program->StandardOutput();
    EXPECT_EQ(ActiveProfile(card->name), before);
    // The profile menu, opened again, still marks the active profile.
    PointAway();
    EXPECT_NE(OpenProfileSubmenu(), nullptr);
}

TEST_F(Cards, AProfileSetWithPactlShowsAtOnce) {
    PointAway();
    RunCommand("pactl set-card-profile " + card->name + " output:hdmi-stereo");
    const std::string hdmi = "sink:" + card->Sink("hdmi-stereo");
    ASSERT_TRUE(replica->Until([&] { return replica->Shows(hdmi) && !replica->Shows(analog); }));
    EXPECT_TRUE(ScreenShows(NamesColumn()));
}

TEST_F(Cards, TheLineUnderTheTablesBringsACardThatIsOffBack) {
    RunCommand("pactl set-card-profile " + card->name + " off");
    ASSERT_TRUE(replica->Until([&] {
        const ImGuiWindow* line = ImGui::FindWindowByName(cardsLineWindow);
        return line != nullptr && line->Active && !replica->Shows(analog);
    }));
    const ImGuiWindow* line = ImGui::FindWindowByName(cardsLineWindow);
    const ImRect whole(line->Pos, ImVec2(line->Pos.x + line->Size.x, line->Pos.y + line->Size.y));
    PointAway();
    ASSERT_TRUE(ScreenShows(whole)) << "the program shows no line as the replica's";

    const ImRect button = replica->scene.ui.Locate(
        cardsLineWindow, HeadlessUi::Id(cardsLineWindow, {card->name.c_str(), "##button"}));
    replica->scene.ui.Click(button.GetCenter());
    replica->scene.ui.Settle();
    Click(button);
    const ImRect duplex = replica->Choice(0, "output:analog-stereo+input:analog-stereo");
    ImGuiWindow* popup = Replica::Popup(0);
    ASSERT_NE(popup, nullptr);
    PointAt(duplex.GetCenter());
    const ImRect list(popup->Pos,
                      ImVec2(popup->Pos.x + popup->Size.x, popup->Pos.y + popup->Size.y));
    EXPECT_TRUE(ScreenShows(list));
    Click(duplex);
    EXPECT_TRUE(WaitUntil([&] {
        return ActiveProfile(card->name) == "output:analog-stereo+input:analog-stereo";
    })) << ActiveProfile(card->name);
    EXPECT_TRUE(replica->Until([&] {
        const ImGuiWindow* gone = ImGui::FindWindowByName(cardsLineWindow);
        return replica->Shows(analog) && (gone == nullptr || !gone->Active);
    }));
    PointAway();
    EXPECT_TRUE(ScreenShows(NamesColumn()));
}

TEST_F(Cards, APluggedJackShowsAndTheServersMoveToItIsAnnounced) {
    NotificationServer notifications(OVIQUEL_NOTIFICATION_SERVER);
    ASSERT_TRUE(notifications.ready);
    const std::string sink = card->Sink("analog-stereo");
    PointAway();
    ASSERT_TRUE(ScreenShows(NamesColumn()));

    card->Signal(SIGUSR1);
    // WirePlumber moves the sink to the headphones just plugged in.
    ASSERT_TRUE(WaitUntil([&] { return ActivePort(sink) == "analog-output-headphones"; }))
        << ActivePort(sink);
    ASSERT_TRUE(replica->Until([&] {
        return replica->scene.appData.cards->Ports(analog).activePort == "analog-output-headphones";
    }));
    const ImRect chooser = replica->scene.ui.Locate(playbackWindow, Replica::ChooserId(analog));
    PointAway();
    EXPECT_TRUE(ScreenShows(chooser)) << "the chooser does not show the headphones";
    EXPECT_TRUE(WaitUntil([&] { return !notifications.Notifications().empty(); }));
    EXPECT_EQ(notifications.Notifications(),
              std::vector<std::string>{"0 1 Playback|Headphones \xE2\x80\x94 Oviquel Test Card"});

    // Pulled out: the port reads unplugged in the list, wherever the sink goes.
    card->Signal(SIGUSR2);
    ASSERT_TRUE(WaitUntil([&] {
        for (const PactlPort& port : PactlPorts(sink)) {
            if (port.name == "analog-output-headphones") return port.unplugged;
        }
        return false;
    }));
    ASSERT_TRUE(replica->Until([&] {
        for (const PortListing& port : replica->scene.appData.cards->Ports(analog).ports) {
            if (port.name == "analog-output-headphones") return port.available == Availability::no;
        }
        return false;
    }));
    PointAway();
    EXPECT_TRUE(ScreenShows(NamesColumn()));
}

}  // namespace
