// The port chooser, the "Profile" submenu and the "Devices without an
// endpoint" line, drawn headless with the whole interface over a cards
// service double that the test fills and changes as a sound server would.
#include "ui/card_choices.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interface_scene.h"
#include "support/fake_audio_cards.h"
#include "ui/icons.h"

namespace {

// As SetUp leaves them, analog belongs to the builtin card and has ports, while hdmi is a plain
// row with neither card nor ports.
const std::string analog = "sink:analog";
const std::string hdmi = "sink:hdmi";
const std::string builtin = "card:builtin";

PortListing Port(const std::string& name, const std::string& description,
                 Availability available = Availability::yes) {
    PortListing port;
    port.name = name;
    port.description = description;
    port.available = available;
    return port;
}

ProfileListing Profile(const std::string& name, const std::string& description,
                       Availability available = Availability::yes) {
    ProfileListing profile;
    profile.name = name;
    profile.description = description;
    profile.available = available;
    return profile;
}

// InterfaceScene draws the interface over the audio double; this fixture adds one card with three
// profiles and one endpoint with two ports. A test changes the double, sends the matching Notify
// call and lets the interface settle before it looks.
class CardChoices : public testing::Test, protected InterfaceScene {
  protected:
    // Not owned: SetUp moves the double into appData.cards, and this pointer stays good for as
    // long as the service lives there.
    FakeAudioCards* cards = nullptr;

    void SetUp() override {
        Add(Flow::playback, analog, "Built-in Analogue");
        Add(Flow::playback, hdmi, "HDMI Output");
        Refresh();
        auto service = std::make_unique<FakeAudioCards>();
        // Taken before the move below, after which service is empty.
        cards = service.get();
        CardListing card;
        card.id = builtin;
        card.description = "Built-in Audio";
        card.profiles = {
            Profile("output:analog-stereo", "Analogue Stereo Output"),
            Profile("output:hdmi-stereo", "Digital Stereo (HDMI) Output", Availability::no),
            Profile("off", "Off")};
        card.activeProfile = "output:analog-stereo";
        // Leaving hdmi out is what gives the tests a row whose menu must have no profiles.
        card.endpointIds = {analog};
        cards->SetCard(card);
        EndpointPorts ports;
        ports.endpointId = analog;
        ports.cardId = builtin;
        // Two ports are the fewest that bring up a chooser. The second is unavailable, yet the
        // tests still choose it.
        ports.ports = {Port("analog-output-speaker", "Speakers"),
                       Port("analog-output-headphones", "Headphones", Availability::no)};
        ports.activePort = "analog-output-speaker";
        cards->SetPorts(ports);
        // The double is filled before Start, so the card and its ports are there without a
        // notification.
        appData.cards->Start(std::move(service));
        ui.Settle();
    }

    // The path repeats the id scopes of the drawn button, since the id is a hash over them in this
    // order. A renamed scope in the interface makes the lookup fail.
    static ImGuiID ChooserId(const std::string& endpoint) {
        return HeadlessUi::Id(playbackWindow,
                              {"DeviceTable", ("port_" + endpoint).c_str(), "##button"});
    }
    // The open popups, innermost last.
    static std::vector<ImGuiWindow*> Popups() {
        // A popup that has been asked for but not yet drawn has no window in the stack, hence the
        // null check. The index in the result is the level the other helpers take: 0 for a menu, 1
        // for its submenu.
        std::vector<ImGuiWindow*> open;
        for (const ImGuiPopupData& popup : ImGui::GetCurrentContext()->OpenPopupStack) {
            if (popup.Window != nullptr) open.push_back(popup.Window);
        }
        return open;
    }
    // A level that is not open gives an empty text, so a search for a word fails as an ordinary
    // expectation. A test that a word is absent must first find another word that is present.
    static std::string PopupText(size_t level = 0) {
        const std::vector<ImGuiWindow*> open = Popups();
        return level < open.size() ? HeadlessUi::DrawnText(open[level]->Name) : "";
    }
    // at() throws if that level is not open. The choice's id is built in two steps from the
    // popup's own id: first the port or profile name, then "##choice".
    void ClickChoice(size_t level, const std::string& name) {
        ImGuiWindow* popup = Popups().at(level);
        ui.ClickItem(popup->Name,
                     HeadlessUi::Id(HeadlessUi::Id(popup->ID, name.c_str()), "##choice"));
        ui.Settle();
    }
    // A right click on the row's name, which opens its menu.
    void OpenNameMenu(const std::string& endpoint) {
        // The name is not looked up as an item, so the point is put together: x from the table's
        // first column and y from the mute button of the same row. This works only for a row that
        // has a mute button and is in view.
        const ImGuiTable* table =
            ImGui::TableFindByID(HeadlessUi::Id(playbackWindow, {"DeviceTable"}));
        const ImRect chooserOrMute =
            ui.Locate(playbackWindow,
                      HeadlessUi::Id(playbackWindow,
                                     {"DeviceTable", ("bn_m_" + endpoint).c_str(), "###mute"}));
        ImGuiIO& io = ImGui::GetIO();
        // Two font sizes in from the column's edge is past the kind glyph and on the name: 32
        // pixels with a 16 pixel font.
        io.MousePos = ImVec2(table->Columns[0].WorkMinX + 2.0f * ImGui::GetFontSize(),
                             chooserOrMute.GetCenter().y);
        ui.Frame();
        // Press and release need a frame each, because the library compares the button's state
        // from one frame to the next. Both set between two frames would go unseen.
        io.MouseDown[1] = true;
        ui.Frame();
        io.MouseDown[1] = false;
        ui.Settle();
    }
    // Needs the name's menu open at level 0. Resting the pointer on the entry is enough to open
    // the submenu, and the settling frames give it time to appear at level 1.
    void OpenProfileSubmenu() {
        ImGuiWindow* menu = Popups().at(0);
        ui.Hover(ui.Locate(menu->Name, HeadlessUi::Id(menu->ID, "Profile")).GetCenter());
        ui.Settle();
    }
};

TEST_F(CardChoices, OnlyARowWithMoreThanOnePortHasAChooserShowingTheActivePort) {
    EXPECT_TRUE(ui.Find(playbackWindow, ChooserId(analog)));
    EXPECT_FALSE(ui.Find(playbackWindow, ChooserId(hdmi)));
    const std::string text = HeadlessUi::DrawnText(playbackWindow);
    EXPECT_NE(text.find("Speakers"), std::string::npos) << text;

    // The new listing replaces the old one for the same endpoint. With a single port there is
    // nothing to choose, so the button has to go.
    EndpointPorts one;
    one.endpointId = analog;
    one.cardId = builtin;
    one.ports = {Port("analog-output-speaker", "Speakers")};
    one.activePort = "analog-output-speaker";
    cards->SetPorts(one);
    cards->NotifyPortsChanged(analog);
    ui.Settle();
    EXPECT_FALSE(ui.Find(playbackWindow, ChooserId(analog)));
}

TEST_F(CardChoices, TheChooserListsThePortsMarkedAndAChoiceGoesToTheSystem) {
    ui.ClickItem(playbackWindow, ChooserId(analog));
    ui.Settle();
    const std::string text = PopupText();
    // The drawn text has no blanks, so the mark of the active port stands directly before its
    // name, and "(unplugged)" directly after the other.
    EXPECT_NE(text.find(std::string(chosenIcon.utf8) + "Speakers"), std::string::npos) << text;
    EXPECT_NE(text.find("Headphones(unplugged)"), std::string::npos) << text;

    ClickChoice(0, "analog-output-headphones");
    ASSERT_EQ(cards->Choices().size(), 1u);
    // A choice carries either kind: for a port, profile is false and target is the endpoint; for a
    // profile, profile is true and target is the card.
    EXPECT_FALSE(cards->Choices()[0].profile);
    EXPECT_EQ(cards->Choices()[0].target, analog);
    EXPECT_EQ(cards->Choices()[0].choice, "analog-output-headphones");
    EXPECT_TRUE(Popups().empty());
    // In the row, shortened to half the cell at most.
    EXPECT_NE(HeadlessUi::DrawnText(playbackWindow).find("Built-inAnalogueHeadphones(un"),
              std::string::npos)
        << HeadlessUi::DrawnText(playbackWindow);
}

TEST_F(CardChoices, ThePortListOpensUnderItsButton) {
    const ImRect button = ui.Locate(playbackWindow, ChooserId(analog));
    ui.ClickItem(playbackWindow, ChooserId(analog));
    ui.Settle();
    ASSERT_EQ(Popups().size(), 1u);
    const ImGuiWindow* list = Popups()[0];
    EXPECT_EQ(list->Pos.x, button.Min.x);
    EXPECT_EQ(list->Pos.y, button.Max.y);
    EXPECT_GE(list->Size.x, button.GetWidth());
}

TEST_F(CardChoices, ARefusedPortLeavesTheChooserOnTheRealOne) {
    cards->refused = {"analog-output-headphones"};
    // The capture starts before the choice, which prints the failure. The message names the port
    // by its description, not by "analog-output-headphones".
    testing::internal::CaptureStdout();
    ui.ClickItem(playbackWindow, ChooserId(analog));
    ui.Settle();
    ClickChoice(0, "analog-output-headphones");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to set port \"Headphones\" of \"Built-in Analogue\": 80004005\n");
    const std::string text = HeadlessUi::DrawnText(playbackWindow);
    EXPECT_NE(text.find("Speakers"), std::string::npos) << text;
    // No endpoint here has this word in its name, so finding it could only mean that the chooser
    // shows the refused port.
    EXPECT_EQ(text.find("Headphones"), std::string::npos) << text;
}

TEST_F(CardChoices, TheNamesMenuHasTheCardsProfilesBesideTheHotkeyCycle) {
    OpenNameMenu(analog);
    const std::string menu = PopupText();
    EXPECT_NE(menu.find("Inthehotkeycycle"), std::string::npos) << menu;
    // Fatal on purpose, since the submenu cannot be opened without this entry.
    ASSERT_NE(menu.find("Profile"), std::string::npos) << menu;

    OpenProfileSubmenu();
    const std::string profiles = PopupText(1);
    EXPECT_NE(profiles.find(std::string(chosenIcon.utf8) + "AnalogueStereoOutput"),
              std::string::npos)
        << profiles;
    EXPECT_NE(profiles.find("DigitalStereo(HDMI)Output(unavailable)"), std::string::npos)
        << profiles;
    ClickChoice(1, "off");
    ASSERT_EQ(cards->Choices().size(), 1u);
    EXPECT_TRUE(cards->Choices()[0].profile);
    EXPECT_EQ(cards->Choices()[0].target, builtin);
    EXPECT_EQ(cards->Choices()[0].choice, "off");
}

TEST_F(CardChoices, AnEndpointWithoutACardHasNoProfileInItsMenu) {
    OpenNameMenu(hdmi);
    const std::string menu = PopupText();
    // Shows that the menu did open. Without it the check below would pass on the empty text of no
    // popup.
    EXPECT_NE(menu.find("Inthehotkeycycle"), std::string::npos) << menu;
    EXPECT_EQ(menu.find("Profile"), std::string::npos) << menu;
}

TEST_F(CardChoices, HundredsOfProfilesScrollWithinTheScreenAndTheLastCanBeChosen) {
    // A copy of the present listing, so that its id, endpoints and active profile stay as they
    // were when it is set again.
    CardListing card = cards->Cards().at(0);
    for (int i = 0; i < 300; ++i) {
        card.profiles.push_back(
            Profile("output:extra-" + std::to_string(i), "Extra Output " + std::to_string(i)));
    }
    cards->SetCard(card);
    cards->NotifyCardChanged(builtin);
    ui.Settle();
    OpenNameMenu(analog);
    OpenProfileSubmenu();
    ImGuiWindow* profiles = Popups().at(1);
    EXPECT_LE(profiles->Size.y, ImGui::GetIO().DisplaySize.y);
    // The last of the 303 profiles has to be scrolled into view before the pointer can reach it.
    // The new offset takes effect on the following frames, hence the Settle.
    ImGui::SetScrollY(profiles, profiles->ScrollMax.y);
    ui.Settle();
    ClickChoice(1, "output:extra-299");
    ASSERT_EQ(cards->Choices().size(), 1u);
    EXPECT_EQ(cards->Choices()[0].choice, "output:extra-299");
}

// The card switched off: its endpoint goes, the card stays reachable.
class CardSwitchedOff : public CardChoices {
  protected:
    void SetUp() override {
        CardChoices::SetUp();
        CardListing card = cards->Cards().at(0);
        card.activeProfile = "off";
        // Only the card's own list is emptied. The analog endpoint stays in the audio double and
        // keeps its row in the playback table.
        card.endpointIds.clear();
        // The two escaped bytes are one accented letter in UTF-8. The escape ends there because
        // the "t" after it is not a hex digit.
        card.description = "Casque \xC3\xA9tranger";
        cards->SetCard(card);
        cards->NotifyCardChanged(builtin);
        ui.Settle();
    }
    // This button hangs directly under the window, keyed by the card's id, with no table scope in
    // between.
    static ImGuiID LineButtonId() {
        return HeadlessUi::Id(cardsLineWindow, {builtin.c_str(), "##button"});
    }
};

TEST_F(CardSwitchedOff, ItIsListedUnderTheTablesAndItsMenuBringsItBack) {
    ASSERT_NE(Window(cardsLineWindow), nullptr);
    EXPECT_TRUE(Window(cardsLineWindow)->Active);
    EXPECT_NE(HeadlessUi::DrawnText(cardsLineWindow).find("Deviceswithoutanendpoint"),
              std::string::npos);
    // The drawing reaches below the recording window, which leaves the line its place under both
    // tables.
    EXPECT_GT(drawData.height, Window(recordingWindow)->Pos.y + Window(recordingWindow)->Size.y);

    ui.ClickItem(cardsLineWindow, LineButtonId());
    ui.Settle();
    const std::string profiles = PopupText();
    EXPECT_NE(profiles.find(std::string(chosenIcon.utf8) + "Off"), std::string::npos) << profiles;
    // Level 0, since this button opens the profiles directly and not through a name's menu.
    ClickChoice(0, "output:analog-stereo");
    ASSERT_EQ(cards->Choices().size(), 1u);
    EXPECT_EQ(cards->Choices()[0].choice, "output:analog-stereo");
}

// Listed as a disabled endpoint of its card, as the Linux sound service lists
// a card that is off, its row's menu has the profiles too.
TEST_F(CardSwitchedOff, ItsDisabledRowOffersTheProfilesWhenShown) {
    const std::string side = "card-sink:builtin";
    Add(Flow::playback, side, "Built-in Audio", EndpointState::disabled);
    Refresh();
    // The listing has no ports at all; it serves to tie the row to its card, which is where the
    // menu gets the profiles from.
    EndpointPorts ports;
    ports.endpointId = side;
    ports.cardId = builtin;
    cards->SetPorts(ports);
    appData.showDisabledDevices = true;
    ui.Settle();
    const ImGuiTable* table = ImGui::TableFindByID(HeadlessUi::Id(playbackWindow, {"DeviceTable"}));
    // The header, then analog, hdmi and the disabled row, which is drawn because
    // showDisabledDevices is set.
    ASSERT_EQ(HeadlessUi::TableRows(playbackWindow), 1 + 3);
    // The last row's name: the disabled one, listed after the active ones.
    const float rowHeight = ImGui::GetFrameHeight() + 2.0f * ImGui::GetStyle().CellPadding.y;
    ImGuiIO& io = ImGui::GetIO();
    // The height is counted up from the table's bottom edge, half a row, which is the middle of
    // the last row. OpenNameMenu would look for a mute button instead.
    io.MousePos = ImVec2(table->Columns[0].WorkMinX + 2.0f * ImGui::GetFontSize(),
                         table->OuterRect.Max.y - 0.5f * rowHeight);
    ui.Frame();
    io.MouseDown[1] = true;
    ui.Frame();
    io.MouseDown[1] = false;
    ui.Settle();
    const std::string menu = PopupText();
    EXPECT_NE(menu.find("Inthehotkeycycle"), std::string::npos) << menu;
    EXPECT_NE(menu.find("Profile"), std::string::npos) << menu;
}

TEST_F(CardSwitchedOff, ACardThatGoesWhileItsMenuIsOpenClosesTheMenu) {
    ui.ClickItem(cardsLineWindow, LineButtonId());
    ui.Settle();
    ASSERT_EQ(Popups().size(), 1u);
    // The card leaves the double first, so that it is already gone when the notification is
    // handled.
    cards->RemoveCard(builtin);
    cards->NotifyCardRemoved(builtin);
    ui.Settle();
    EXPECT_TRUE(Popups().empty());
    // The library keeps a window's record after it is no longer drawn, so Active is what tells
    // that the line has gone.
    EXPECT_FALSE(Window(cardsLineWindow)->Active);
}

TEST_F(CardChoices, WhileAProfileChangeIsUnderWayTheWindowKeepsItsHeight) {
    const float before = drawData.height;
    // The choice is taken but its answer waits for AnswerHeld, which keeps the change under way
    // for as long as the test needs.
    cards->holdAnswers = true;
    OpenNameMenu(analog);
    OpenProfileSubmenu();
    ClickChoice(1, "output:hdmi-stereo");
    // The server has taken the card's analogue sink away; the answer is still
    // to come, and the card still reads as before.
    system.RemoveEndpoint(analog);
    Refresh();
    ui.Settle();
    // The table has lost a row by now, so an equal height means that the row's room is being kept.
    EXPECT_EQ(drawData.height, before);
    cards->AnswerHeld();
    ui.Settle();
    EXPECT_EQ(drawData.height, before) << "the card does not give its new endpoint yet";
    CardListing card = cards->Cards().at(0);
    // The card names an endpoint again, which completes the change: the kept room is given up and
    // the window shrinks.
    card.endpointIds = {hdmi};
    cards->SetCard(card);
    cards->NotifyCardChanged(builtin);
    ui.Settle();
    EXPECT_LT(drawData.height, before);
}

TEST_F(CardChoices, RowsAboveThatGoLeaveTheRowsOfAScrolledWindowWhereTheyWere) {
    // Low enough that the 22 rows do not fit and the playback window has to scroll.
    heightLimit = 300.0f;
    const std::string chosen = "sink:more-10";
    for (int i = 0; i < 20; ++i) {
        Add(Flow::playback, "sink:more-" + std::to_string(i), "More " + std::to_string(i));
    }
    Refresh();
    CardListing card = cards->Cards().at(0);
    // The chosen row must belong to the card, or its menu would have no profiles to start a change
    // with.
    card.endpointIds = {analog, chosen};
    cards->SetCard(card);
    cards->NotifyCardChanged(builtin);
    ui.Settle();
    ImGuiWindow* playback = Window(playbackWindow);
    ASSERT_GT(playback->ScrollMax.y, 0.0f);
    // Part of the way down, so there are rows above to scroll back over. The floor keeps the
    // offset on whole pixels for the exact comparison below.
    ImGui::SetScrollY(playback, std::floor(playback->ScrollMax.y * 0.6f));
    ui.Settle();
    // Found by endpoint and not by row number, so the same row can be located after those above it
    // have gone.
    const ImGuiID mute =
        HeadlessUi::Id(playbackWindow, {"DeviceTable", ("bn_m_" + chosen).c_str(), "###mute"});
    const float before = ui.Locate(playbackWindow, mute).Min.y;

    cards->holdAnswers = true;
    OpenNameMenu(chosen);
    OpenProfileSubmenu();
    ClickChoice(1, "output:hdmi-stereo");
    // The two rows at the top go.
    system.RemoveEndpoint(analog);
    system.RemoveEndpoint(hdmi);
    Refresh();
    ui.Settle();
    EXPECT_EQ(ui.Locate(playbackWindow, mute).Min.y, before);
}

// As on Windows, and on a sound server with only virtual devices.
TEST(CardChoicesWithoutCards, ShowNothing) {
    // Built directly and not through CardChoices, whose SetUp would add a card and ports.
    InterfaceScene scene;
    scene.Add(Flow::playback, analog, "Built-in Analogue");
    scene.Refresh();
    scene.appData.cards->Start(std::make_unique<FakeAudioCards>());
    scene.ui.Settle();
    EXPECT_FALSE(scene.ui.Find(
        playbackWindow,
        HeadlessUi::Id(playbackWindow, {"DeviceTable", ("port_" + analog).c_str(), "##button"})));
    // Null and not merely inactive: the line was never drawn, so the library has no window of that
    // name.
    EXPECT_EQ(InterfaceScene::Window(cardsLineWindow), nullptr);
}

}  // namespace
