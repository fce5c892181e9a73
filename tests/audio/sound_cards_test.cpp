/*
 * Checks the labels, choices and announcements for sound cards, their profiles and their ports.
 * The first half calls free functions on listings built by Port() and Ports(). The second half
 * runs SoundCards over a fake service: a test changes the fake or makes a choice, calls
 * RefreshIfStale so that the model takes in notices and answers, and then looks at the lists, the
 * pending state, the printed lines and the port changes left to announce.
 */
#include "audio/sound_cards.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_audio_cards.h"

namespace {

// Availability defaults to unknown, which the labels treat like available: no mark is added.
PortListing Port(const std::string& name, const std::string& description,
                 Availability available = Availability::unknown) {
    PortListing port;
    port.name = name;
    port.description = description;
    port.available = available;
    return port;
}

// The ids are fixed, and match the card that SoundCardsModel sets up, so the same helper serves
// both the plain functions and the model.
EndpointPorts Ports(const std::string& active, std::vector<PortListing> listed = {}) {
    EndpointPorts ports;
    ports.endpointId = "sink:analog";
    ports.cardId = "card:builtin";
    ports.ports = std::move(listed);
    ports.activePort = active;
    return ports;
}

struct LabelCase {
    const char* name;
    std::string description;
    Availability available;
    std::string port;
    std::string profile;
};

class Labels : public testing::TestWithParam<LabelCase> {};

TEST_P(Labels, MarkWhatTheSystemCannotGiveNowAsPavucontrolDoes) {
    const LabelCase& c = GetParam();
    // The same name, description and availability go to both labels, so a case shows that only the
    // mark differs: "(unplugged)" for a port, "(unavailable)" for a profile.
    EXPECT_EQ(PortLabel(Port("analog-output", c.description, c.available)), c.port);
    ProfileListing profile;
    profile.name = "analog-output";
    profile.description = c.description;
    profile.available = c.available;
    EXPECT_EQ(ProfileLabel(profile), c.profile);
}

// The name is used only when the description is empty, and still gets the mark: "analog-output
// (unplugged)". Text outside ASCII passes through unchanged. The empty first argument leaves the
// test names without a prefix.
INSTANTIATE_TEST_SUITE_P(
    , Labels,
    testing::Values(
        LabelCase{"Available", "Headphones", Availability::yes, "Headphones", "Headphones"},
        LabelCase{"Unknown", "Headphones", Availability::unknown, "Headphones", "Headphones"},
        LabelCase{"Not", "Headphones", Availability::no, "Headphones (unplugged)",
                  "Headphones (unavailable)"},
        LabelCase{"NoDescription", "", Availability::no, "analog-output (unplugged)",
                  "analog-output (unavailable)"},
        LabelCase{"OtherScript", "\xD0\x9D\xD0\xB0\xD1\x83\xD1\x88\xD0\xBD\xD0\xB8\xD0\xBA\xD0\xB8",
                  Availability::yes,
                  "\xD0\x9D\xD0\xB0\xD1\x83\xD1\x88\xD0\xBD\xD0\xB8\xD0\xBA\xD0\xB8",
                  "\xD0\x9D\xD0\xB0\xD1\x83\xD1\x88\xD0\xBD\xD0\xB8\xD0\xBA\xD0\xB8"}),
    [](const testing::TestParamInfo<LabelCase>& info) { return info.param.name; });

TEST(PortChoice, OnlyWithMoreThanOnePort) {
    EXPECT_FALSE(OffersPortChoice(Ports("")));
    EXPECT_FALSE(OffersPortChoice(Ports("speaker", {Port("speaker", "Speakers")})));
    EXPECT_TRUE(OffersPortChoice(
        Ports("speaker", {Port("speaker", "Speakers"), Port("headphones", "Headphones")})));
}

TEST(CardsWithoutEndpoint, AreThoseWhoseProfileGivesNone) {
    // An empty endpointIds list is what selects a card; the result keeps the order of the cards,
    // so "off" comes before "also off".
    std::vector<CardListing> cards(3);
    cards[0].id = "off";
    cards[1].id = "stereo";
    cards[1].endpointIds = {"sink:stereo"};
    cards[2].id = "also off";
    std::vector<std::string> ids;
    for (const CardListing* card : CardsWithoutEndpoint(cards)) ids.push_back(card->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"off", "also off"}));
}

struct ChangeCase {
    const char* name;
    std::string before;
    std::string after;
    // The port the user chose, or nullopt when no choice was made.
    std::optional<std::string> asked;
    bool announced;
};

class PortChanges : public testing::TestWithParam<ChangeCase> {};

TEST_P(PortChanges, OnlyAChangeNobodyAskedForIsAnnounced) {
    const ChangeCase& c = GetParam();
    // Both readings list the same two ports, so the active port is the only difference between
    // them.
    const std::vector<PortListing> listed{Port("speaker", "Speakers"),
                                          Port("headphones", "Headphones")};
    const std::optional<PortChange> change =
        UnaskedPortChange(Ports(c.before, listed), Ports(c.after, listed), c.asked);
    ASSERT_EQ(change.has_value(), c.announced);
    if (!change) return;
    EXPECT_EQ(change->endpointId, "sink:analog");
    // The change carries the port's description, for display, and not its name.
    EXPECT_EQ(change->port, c.after == "headphones" ? "Headphones" : "Speakers");
}

// A choice silences only the port it named: with "line" asked for, a move to "headphones" is still
// announced. An empty port on either side means the endpoint has just come or its port has gone,
// which is no move from one port to another.
INSTANTIATE_TEST_SUITE_P(
    , PortChanges,
    testing::Values(ChangeCase{"JackPlugged", "speaker", "headphones", std::nullopt, true},
                    ChangeCase{"Unchanged", "speaker", "speaker", std::nullopt, false},
                    ChangeCase{"AskedFor", "speaker", "headphones", "headphones", false},
                    ChangeCase{"AnotherThanAsked", "speaker", "headphones", "line", true},
                    ChangeCase{"NewEndpoint", "", "headphones", std::nullopt, false},
                    ChangeCase{"PortGone", "speaker", "", std::nullopt, false}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

TEST(PortChangeText, NamesThePortAndTheDevice) {
    EXPECT_EQ(PortChangeText({"sink:analog", "Headphones", "Built-in Audio"}),
              "Headphones \xE2\x80\x94 Built-in Audio");
    // Without a device name the separator goes too, so that no dash is left hanging.
    EXPECT_EQ(PortChangeText({"sink:analog", "Headphones", ""}), "Headphones");
}

// The model over the double: a card with a sink of two ports.
class SoundCardsModel : public testing::Test {
  protected:
    // Not owned here: SetUp hands the fake to the model and keeps this pointer so that tests can
    // still steer it.
    FakeAudioCards* service = nullptr;
    SoundCards cards;

    void SetUp() override {
        auto owned = std::make_unique<FakeAudioCards>();
        service = owned.get();
        CardListing card;
        card.id = "card:builtin";
        card.description = "Built-in Audio";
        for (const char* name : {"output:analog-stereo", "off"}) {
            ProfileListing profile;
            profile.name = name;
            // The comparison goes through std::string because name is a char pointer; == on two
            // pointers would compare addresses and not text.
            profile.description = name == std::string("off") ? "Off" : "Analogue Stereo";
            card.profiles.push_back(profile);
        }
        card.activeProfile = "output:analog-stereo";
        card.endpointIds = {"sink:analog"};
        // The card and its ports are set before Start, so the model's first reading has them and
        // no notice is left over to make it stale.
        service->SetCard(card);
        service->SetPorts(Ports("speaker", {Port("speaker", "Speakers", Availability::yes),
                                            Port("headphones", "Headphones", Availability::no)}));
        cards.Start(std::move(owned));
    }
};

TEST_F(SoundCardsModel, FollowsTheCardsEndpointsFromTheStart) {
    ASSERT_EQ(cards.Cards().size(), 1u);
    // CardOf gives the address of the element in Cards(), not a copy of the card.
    EXPECT_EQ(cards.CardOf("sink:analog"), &cards.Cards()[0]);
    EXPECT_EQ(cards.Ports("sink:analog").activePort, "speaker");
    EXPECT_FALSE(cards.RefreshIfStale()) << "read again with no notice";
}

TEST_F(SoundCardsModel, AJackThatMovesThePortIsAnnouncedOnceAndAChosenPortIsNot) {
    // One step stands for the jack: it makes the headphones available and makes them the active
    // port, with no ChoosePort before it.
    service->SetPortAvailable("sink:analog", "headphones", Availability::yes, "headphones");
    ASSERT_TRUE(cards.RefreshIfStale());
    EXPECT_EQ(cards.Ports("sink:analog").ports[1].available, Availability::yes);
    std::vector<PortChange> changes = cards.TakePortChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(PortChangeText(changes[0]), "Headphones \xE2\x80\x94 Built-in Audio");
    // Taking the changes empties them, so the same move is not announced twice.
    EXPECT_TRUE(cards.TakePortChanges().empty());

    // The move back is just as real as the jack's, but it was asked for, so the refresh takes it
    // in and leaves nothing to announce.
    cards.ChoosePort("sink:analog", "speaker", "Built-in Audio Analogue Stereo");
    ASSERT_TRUE(cards.RefreshIfStale());
    EXPECT_EQ(cards.Ports("sink:analog").activePort, "speaker");
    EXPECT_TRUE(cards.TakePortChanges().empty());
}

TEST_F(SoundCardsModel, AChosenPortIsNotAnnouncedWhenItsAnswerComesLater) {
    service->holdAnswers = true;
    cards.ChoosePort("sink:analog", "headphones", "Analogue");
    // The notice comes before the answer, so a refresh runs while the choice is still open.
    // Whichever of the two refreshes sees the port move, it has to count as asked for.
    service->NotifyPortsChanged("sink:analog");
    cards.RefreshIfStale();
    service->holdAnswers = false;
    service->AnswerHeld();
    cards.RefreshIfStale();
    EXPECT_EQ(cards.Ports("sink:analog").activePort, "headphones");
    EXPECT_TRUE(cards.TakePortChanges().empty());
}

TEST_F(SoundCardsModel, ARefusedChoiceIsOneLineNamingBothAndTheListsKeepTheRealState) {
    service->refused = {"off", "headphones"};
    testing::internal::CaptureStdout();
    cards.ChooseProfile("card:builtin", "off");
    // The refusal has not been taken in yet: the choice stays pending until the refresh, which
    // reads the answer and ends it.
    EXPECT_TRUE(cards.ProfileChoicePending());
    cards.RefreshIfStale();
    cards.ChoosePort("sink:analog", "headphones", "Built-in Audio Analogue Stereo");
    cards.RefreshIfStale();
    // The profile and its card are named by their descriptions, looked up from the ids. The port's
    // line ends with the device name that was passed to ChoosePort.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to set profile \"Off\" of \"Built-in Audio\": 80004005\n"
              "Failed to set port \"Headphones\" of \"Built-in Audio Analogue "
              "Stereo\": 80004005\n");
    EXPECT_FALSE(cards.ProfileChoicePending());
    EXPECT_EQ(cards.Cards()[0].activeProfile, "output:analog-stereo");
    EXPECT_EQ(cards.Ports("sink:analog").activePort, "speaker");
    EXPECT_TRUE(cards.TakePortChanges().empty());
}

TEST_F(SoundCardsModel, AProfileChoiceIsUnderWayUntilTheCardHasItWithItsEndpointsListed) {
    service->holdAnswers = true;
    cards.ChooseProfile("card:builtin", "off");
    EXPECT_TRUE(cards.ProfileChoicePending());
    // The answer comes before the card's new state.
    CardListing card = service->Cards()[0];
    service->AnswerHeld();
    service->SetCard(card);
    cards.RefreshIfStale();
    cards.SettleProfileChoices({});
    EXPECT_TRUE(cards.ProfileChoicePending()) << "settled while the card still read as before";

    // The second half separates the other condition: the card now has the wanted profile, but its
    // endpoint "sink:analog" is not among the ids passed to SettleProfileChoices. The choice ends
    // only when that id is there.
    card.activeProfile = "output:analog-stereo";
    card.endpointIds = {"sink:analog"};
    service->SetCard(card);
    service->holdAnswers = false;
    cards.ChooseProfile("card:builtin", "output:analog-stereo");
    cards.RefreshIfStale();
    cards.SettleProfileChoices({});
    EXPECT_TRUE(cards.ProfileChoicePending()) << "settled before its endpoint was listed";
    cards.SettleProfileChoices({"sink:analog"});
    // Nothing is left of the earlier choice of "off" either, although no refresh ever showed the
    // card with it: the later choice for the same card has replaced it.
    EXPECT_FALSE(cards.ProfileChoicePending());
}

TEST_F(SoundCardsModel, AChoiceThatCannotBeSentIsToldAtOnce) {
    service->sendFailure = audio_cards::notSupported;
    testing::internal::CaptureStdout();
    // The failure is in the sending, so no answer will follow. The line is printed within this
    // call, without a refresh, and nothing becomes pending.
    cards.ChooseProfile("card:builtin", "off");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to set profile \"Off\" of \"Built-in Audio\": 80004001\n");
    EXPECT_FALSE(cards.ProfileChoicePending());
}

TEST_F(SoundCardsModel, ACardThatGoesLeavesNothingStale) {
    service->RemoveCard("card:builtin");
    service->NotifyCardRemoved("card:builtin");
    ASSERT_TRUE(cards.RefreshIfStale({"sink:other"}));
    EXPECT_TRUE(cards.Cards().empty());
    // The endpoint's link to its card goes with the card, so no pointer to the removed entry is
    // handed out. An id without ports gives an empty listing and not an error.
    EXPECT_EQ(cards.CardOf("sink:analog"), nullptr);
    EXPECT_TRUE(cards.Ports("sink:other").ports.empty());
}

TEST(SoundCardsWithoutService, ShowNothing) {
    SoundCards cards;
    cards.Start(nullptr);
    // Without a service there is nothing to become stale, so even a new endpoint id causes no
    // reading.
    EXPECT_FALSE(cards.RefreshIfStale({"sink:a"}));
    EXPECT_TRUE(cards.Cards().empty());
    EXPECT_TRUE(cards.Ports("sink:a").ports.empty());
    cards.ChooseProfile("card", "off");  // nothing to send it to, nothing said
}

}  // namespace
