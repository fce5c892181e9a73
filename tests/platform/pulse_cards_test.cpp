// The sound cards service against PipeWire with WirePlumber and its pulse
// server (pulse_on_pipewire.sh), with pipewire_test_card as the card, and
// against PulseAudio (scripts/test-env.sh), which has no cards here.
#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/audio_cards.h"
#include "../support/test_card_process.h"
#include "pulse_test_support.h"

namespace {

// Decides which tests apply: PipeWire's pulse server names PipeWire in its server information.
// Output without that word, even empty output, counts as not PipeWire.
bool OnPipeWire() {
    return Shell("pactl info").find("PipeWire") != std::string::npos;
}

// Fills in the path of the card program, a macro that must be defined when this file is compiled,
// so that tests pass only the card's options.
class TestCard : public TestCardProcess {
  public:
    explicit TestCard(std::vector<std::string> options = {})
        : TestCardProcess(OVQ_TEST_CARD, std::move(options)) {}
};

class PipeWireCardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from this function only. A derived SetUp that calls this one goes on
        // running and has to ask IsSkipped() itself.
        if (!OnPipeWire()) GTEST_SKIP() << "the test card needs PipeWire";
    }
};

// Uses pactl alone and leaves the cards service out, so a failure here points at the test card or
// the server and not at the code under test.
TEST_F(PipeWireCardTest, TheServerListsTheTestCardWithItsProfilesAndPorts) {
    TestCard card({"--name", "ovq_smoke", "--description", "Smoke Card"});
    ASSERT_TRUE(card.ready);
    // The card being ready does not mean that the server lists it yet, so the listing is polled.
    ASSERT_TRUE(Eventually(
        [] { return Shell("pactl list short cards").find("ovq_smoke") != std::string::npos; }));
    const std::string cards = Shell("pactl list cards");
    for (const char* expected :
         {"Smoke Card", "off: Off", "output:analog-stereo+input:analog-stereo:",
          "(sinks: 1, sources: 1,", "analog-output-headphones: Headphones",
          "Active Profile: output:analog-stereo+input:analog-stereo"}) {
        EXPECT_NE(cards.find(expected), std::string::npos) << expected << "\n" << cards;
    }
    // The sink is a separate object from the card and may show up later, so it gets its own wait.
    EXPECT_TRUE(Eventually([] {
        return Shell("pactl list sinks").find("Active Port: analog-output-speaker") !=
               std::string::npos;
    }));
    card.Stop();
    EXPECT_TRUE(Eventually(
        [] { return Shell("pactl list short cards").find("ovq_smoke") == std::string::npos; }));
}

// One call of the listener, kept as data. For changed, removed and profileChosen the id is the
// card's name; for ports and portChosen it is an endpoint's id with its prefix, such as
// "sink:ovq_output.ovq_jack.analog-stereo". The choice and code fields are filled for the two
// chosen kinds and keep their defaults otherwise.
struct CardNotice {
    enum class Kind { changed, removed, ports, profileChosen, portChosen } kind;
    std::string id;
    std::string choice{};
    AudioResult code = 0;
};

// Stores the service's notices so that a test can wait for one. The mutex guards the list, because
// notices may arrive on another thread while the test waits.
class RecordingCardListener : public AudioCardListener {
  public:
    void OnCardChanged(const std::string& id) override { Record({CardNotice::Kind::changed, id}); }
    void OnCardRemoved(const std::string& id) override { Record({CardNotice::Kind::removed, id}); }
    void OnPortsChanged(const std::string& id) override { Record({CardNotice::Kind::ports, id}); }
    void OnProfileChosen(const std::string& id, const std::string& profile,
                         AudioResult code) override {
        Record({CardNotice::Kind::profileChosen, id, profile, code});
    }
    void OnPortChosen(const std::string& id, const std::string& port, AudioResult code) override {
        Record({CardNotice::Kind::portChosen, id, port, code});
    }
    // The first notice of the kind for id from now on (or already in).
    std::optional<CardNotice> WaitFor(CardNotice::Kind kind, const std::string& id,
                                      std::chrono::milliseconds timeout = 5s) {
        std::unique_lock<std::mutex> lock(mutex);
        std::optional<CardNotice> found;
        // The condition is checked before the first wait, so a notice that is already in returns
        // at once. Nothing is taken out of the list: a second wait for the same kind and id finds
        // the same first notice again unless Clear() comes between. A timeout gives nullopt.
        arrived.wait_for(lock, timeout, [&] {
            for (const CardNotice& n : received) {
                if (n.kind == kind && n.id == id) {
                    found = n;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // Call this before the action whose notice is awaited; called after it, it could drop that
    // very notice.
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        received.clear();
    }

  private:
    void Record(CardNotice notice) {
        {
            // The inner block releases the mutex before notify_all, so the woken test does not run
            // straight into a lock that is still held.
            std::lock_guard<std::mutex> lock(mutex);
            received.push_back(std::move(notice));
        }
        arrived.notify_all();
    }
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<CardNotice> received;
};

// Returns a copy of the card as listed at this moment. Later changes do not reach it, so a test
// that waits for a change has to call this again.
std::optional<CardListing> FindCard(AudioCards& cards, const std::string& id) {
    for (CardListing& card : cards.Cards()) {
        if (card.id == id) return card;
    }
    return std::nullopt;
}

const char* AvailabilityWord(Availability a) {
    return a == Availability::yes ? "yes" : a == Availability::no ? "no" : "unknown";
}

// A card as the service lists it, in the words of pactl's JSON.
std::string ServiceCardText(const CardListing& card, AudioCards& cards) {
    // The text must match PactlCardText line for line: the card, its profiles, then each endpoint
    // followed by its ports. The first line looks like "ovq_list|Listed
    // Card|output:analog-stereo+input:analog-stereo".
    std::string text = card.id + "|" + card.description + "|" + card.activeProfile + "\n";
    for (const ProfileListing& p : card.profiles) {
        // For profiles pactl's JSON has just true or false, so an unknown availability is written
        // as false here. Ports have three states and go through AvailabilityWord.
        text += p.name + "|" + p.description + "|" + std::to_string(p.priority) + "|" +
                (p.available == Availability::yes ? "true" : "false") + "|" +
                std::to_string(p.playbackEndpoints) + "|" + std::to_string(p.recordingEndpoints) +
                "\n";
    }
    for (const std::string& endpoint : card.endpointIds) {
        const EndpointPorts ports = cards.Ports(endpoint);
        text += endpoint + "|" + ports.cardId + "|" + ports.activePort + "\n";
        for (const PortListing& port : ports.ports) {
            text += port.name + "|" + port.description + "|" + std::to_string(port.priority) + "|" +
                    AvailabilityWord(port.available) + "\n";
        }
    }
    return text;
}

// The same card as pactl lists it.
std::string PactlCardText(const std::string& id) {
    const std::string card = "select(.name==\"" + id + "\")";
    // The newline at the end closes the last profile line, as ServiceCardText does; the text from
    // Shell is used as having none.
    std::string text = Shell("pactl -f json list cards | jq -r '.[] | " + card +
                             " | \"\\(.name)|\\(.properties.\"device.description\")|"
                             "\\(.active_profile)\", (.profiles | to_entries[] | "
                             "\"\\(.key)|\\(.value.description)|\\(.value.priority)|"
                             "\\(.value.available)|\\(.value.sinks)|\\(.value.sources)\")'") +
                       "\n";
    // Sinks come before sources, which is also the order the service's endpointIds must have for
    // the texts to agree. The prefix turns the server's name into the service's endpoint id.
    for (const char* kind : {"sinks", "sources"}) {
        const std::string prefix = std::string(kind) == "sinks" ? "sink:" : "source:";
        // Each sink has a monitor source that belongs to the same device but is not listed by the
        // service as an endpoint, so it is filtered out. The // "" in the jq filter covers objects
        // without a device class.
        const std::string out =
            Shell("pactl -f json list " + std::string(kind) +
                  " | jq -r '.[] | select(.properties.\"device.name\"==\"" + id +
                  "\" and (.properties.\"device.class\" // \"\") != \"monitor\") | \"" + prefix +
                  "\\(.name)|" + id +
                  "|\\(.active_port)\", (.ports[] | \"\\(.name)|\\(.description)|"
                  "\\(.priority)|\\(.availability)\")'");
        // A side without endpoints adds nothing; a lone newline would be a line that the service's
        // text does not have.
        if (!out.empty()) text += out + "\n";
    }
    return text;
}

// pactl says "available", "not available", "availability unknown".
std::string PactlWords(std::string text) {
    // The bar before and the newline after tie each phrase to a whole last field: "|100|not
    // available\n" becomes "|100|no\n", while the same words inside a description stay. For that
    // reason "|available\n" cannot match within "|not available\n" either.
    for (auto [from, to] : {std::pair<std::string, std::string>{"|not available\n", "|no\n"},
                            {"|availability unknown\n", "|unknown\n"},
                            {"|available\n", "|yes\n"}}) {
        // The search goes on from the replaced spot. This ends because no replacement contains the
        // phrase it replaces.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
            text.replace(at, from.size(), to);
        }
    }
    return text;
}

// Runs the endpoints service and the cards service against the live server, with a listener that
// records notices. Tests check what the service says against what pactl says, so an error in the
// service cannot confirm itself.
class CardServiceTest : public PipeWireCardTest {
  protected:
    void SetUp() override {
        PipeWireCardTest::SetUp();
        // Without this check a skipped test would still start both services, since the skip in the
        // base class leaves only the base's SetUp.
        if (IsSkipped()) return;
        endpoints = StartService();
        ASSERT_NE(endpoints, nullptr);
        cards = StartAudioCards();
        listener = std::make_shared<RecordingCardListener>();
        ASSERT_EQ(cards->Listen(listener), 0);
    }
    void TearDown() override {
        // TearDown also runs after a skip or a failed SetUp, when cards is still null.
        if (cards) cards->StopListening();
    }
    // A card of the test's own: the session manager remembers the profile
    // chosen for a name.
    std::unique_ptr<TestCard> StartCard(const std::string& name,
                                        std::vector<std::string> more = {}) {
        std::vector<std::string> options{"--name", name};
        options.insert(options.end(), more.begin(), more.end());
        // The caller must keep the returned pointer for as long as the card is needed, even if the
        // test does not use it again.
        auto card = std::make_unique<TestCard>(options);
        EXPECT_TRUE(card->ready);
        // Waits for the service's own listing, not the server's, and for endpoints too, because a
        // card can be listed before its sinks and sources. Tests can then use endpoint ids
        // straight away.
        EXPECT_TRUE(Eventually([&] {
            auto listed = FindCard(*this->cards, name);
            return listed && !listed->endpointIds.empty();
        })) << name;
        return card;
    }
    static std::string ActiveProfile(const std::string& card) {
        return Shell("pactl -f json list cards | jq -r '.[] | select(.name==\"" + card +
                     "\") | .active_profile'");
    }
    // Takes the server's name of the sink, without the "sink:" prefix that the service's calls
    // need.
    static std::string ActivePort(const std::string& sink) {
        return Shell("pactl -f json list sinks | jq -r '.[] | select(.name==\"" + sink +
                     "\") | .active_port'");
    }
    // Members are destroyed in reverse order, so the listener reference and the cards service go
    // before the endpoints service.
    std::unique_ptr<AudioEndpoints> endpoints;
    std::unique_ptr<AudioCards> cards;
    std::shared_ptr<RecordingCardListener> listener;
};

TEST_F(CardServiceTest, ListsWhatTheServerLists) {
    const std::string name = "ovq_list";
    auto card = StartCard(name, {"--description", "Listed Card"});
    // The server fills in a sink's ports a moment after the card: compared
    // once both agree or the time is out.
    std::string service, pactl;
    // Both strings live outside the lambda, so a timeout prints the last pair that was compared.
    EXPECT_TRUE(Eventually([&] {
        auto listed = FindCard(*cards, name);
        if (!listed) return false;
        service = ServiceCardText(*listed, *cards);
        pactl = PactlWords(PactlCardText(name));
        return service == pactl;
    })) << "service:\n"
        << service << "pactl:\n"
        << pactl;
    auto listed = FindCard(*cards, name);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->endpointIds.size(), 2u);  // the duplex profile: a sink and a source
    // The sink's two ports are the speaker and the headphones.
    EXPECT_EQ(cards->Ports("sink:ovq_output." + name + ".analog-stereo").ports.size(), 2u);
}

TEST_F(CardServiceTest, ACardsKindIsWhatItsPropertiesSay) {
    auto headset = StartCard("ovq_kind_headset", {"--headset"});
    auto builtIn = StartCard("ovq_kind_internal");
    auto listed = FindCard(*cards, "ovq_kind_headset");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->formFactor, FormFactor::headset);
    EXPECT_TRUE(listed->bluetooth);
    listed = FindCard(*cards, "ovq_kind_internal");
    ASSERT_TRUE(listed);
    EXPECT_FALSE(listed->bluetooth);
    // The form factor of the plain card is not pinned to one value; it just must not be a headset.
    EXPECT_NE(listed->formFactor, FormFactor::headset);
}

// pactl's JSON cannot carry these, so its plain listing is the reference.
TEST_F(CardServiceTest, NamesInAnyScript) {
    const std::string name = "ovq_карта_测试";
    const std::string description = "Карта 测试 カード ελληνικά العربية";
    auto card = StartCard(name, {"--description", description});
    auto listed = FindCard(*cards, name);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->description, description);
    const std::string pactl = Shell("pactl list cards");
    EXPECT_NE(pactl.find("Name: " + name), std::string::npos) << pactl;
    EXPECT_NE(pactl.find(description), std::string::npos) << pactl;
    // Sends the name back to the server as an id, which shows that it survives both directions and
    // not just the listing.
    ASSERT_EQ(cards->ChooseProfile(name, "output:hdmi-stereo"), 0);
    auto answer = listener->WaitFor(CardNotice::Kind::profileChosen, name);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code, 0);
}

TEST_F(CardServiceTest, AChoiceChangesTheServersProfileAndPort) {
    const std::string name = "ovq_choose";
    auto card = StartCard(name);
    const std::string sink = "ovq_output." + name + ".analog-stereo";
    // The returned 0 says that the request was taken. The outcome comes later through
    // OnPortChosen, with the endpoint's id, the chosen port and a code.
    ASSERT_EQ(cards->ChoosePort("sink:" + sink, "analog-output-headphones"), 0);
    auto answer = listener->WaitFor(CardNotice::Kind::portChosen, "sink:" + sink);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code, 0);
    EXPECT_EQ(answer->choice, "analog-output-headphones");
    // No polling here: once the answer is in, both the server and the service must already show
    // the new port.
    EXPECT_EQ(ActivePort(sink), "analog-output-headphones");
    EXPECT_EQ(cards->Ports("sink:" + sink).activePort, "analog-output-headphones");

    // The port has to be chosen before this, because the analog sink goes away with its profile.
    ASSERT_EQ(cards->ChooseProfile(name, "output:hdmi-stereo"), 0);
    answer = listener->WaitFor(CardNotice::Kind::profileChosen, name);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code, 0);
    EXPECT_EQ(ActiveProfile(name), "output:hdmi-stereo");
    auto listed = FindCard(*cards, name);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->activeProfile, "output:hdmi-stereo");
    // The endpoints may follow the profile a moment later, so they are polled. The HDMI profile
    // has an output and no input, which leaves a single sink whose name ends in the new profile.
    EXPECT_TRUE(Eventually([&] {
        auto now = FindCard(*cards, name);
        return now && now->endpointIds ==
                          std::vector<std::string>{"sink:ovq_output." + name + ".hdmi-stereo"};
    }));
}

TEST_F(CardServiceTest, AChangeMadeElsewhereIsNoticed) {
    const std::string name = "ovq_elsewhere";
    auto card = StartCard(name);
    // Starting the card may already have recorded a changed notice, which would satisfy the wait
    // below without the outside change.
    listener->Clear();
    Shell("pactl set-card-profile " + name + " off");
    EXPECT_TRUE(listener->WaitFor(CardNotice::Kind::changed, name));
    EXPECT_TRUE(Eventually([&] {
        auto listed = FindCard(*cards, name);
        return listed && listed->activeProfile == "off" && listed->endpointIds.empty();
    }));
    // Its sides are still rows of the endpoints' lists, which lead to it.
    EXPECT_TRUE(Eventually([&] { return cards->Ports("card-sink:" + name).cardId == name; }));
    // With the profile off the card has no sink, so its side leads to the card but has no ports to
    // choose from.
    EXPECT_TRUE(cards->Ports("card-sink:" + name).ports.empty());
}

TEST_F(CardServiceTest, APluggedJackIsNoticed) {
    const std::string name = "ovq_jack";
    auto card = StartCard(name);
    const std::string sink = "sink:ovq_output." + name + ".analog-stereo";
    auto headphones = [&] {
        for (const PortListing& port : cards->Ports(sink).ports) {
            if (port.name == "analog-output-headphones") return port.available;
        }
        // A port that is missing gives unknown, which satisfies neither the wait for yes nor the
        // one for no.
        return Availability::unknown;
    };
    // The jack starts unplugged. Waiting for this state first makes the later yes a real change.
    ASSERT_TRUE(Eventually([&] { return headphones() == Availability::no; }));
    listener->Clear();
    // The test card takes SIGUSR1 as plugging the headphones in and SIGUSR2 as pulling them out.
    card->Signal(SIGUSR1);
    EXPECT_TRUE(listener->WaitFor(CardNotice::Kind::ports, sink));
    EXPECT_TRUE(Eventually([&] { return headphones() == Availability::yes; }));
    // Needed because WaitFor would otherwise return the notice of the plugging in.
    listener->Clear();
    card->Signal(SIGUSR2);
    EXPECT_TRUE(listener->WaitFor(CardNotice::Kind::ports, sink));
    EXPECT_TRUE(Eventually([&] { return headphones() == Availability::no; }));
}

TEST_F(CardServiceTest, ARefusedProfileIsAnsweredNoAndTheListsKeepTheRealState) {
    const std::string name = "ovq_refuse";
    auto card = StartCard(name);
    const std::string before = FindCard(*cards, name)->activeProfile;
    // The request itself is accepted with 0; the refusal arrives as a negative code in the answer.
    ASSERT_EQ(cards->ChooseProfile(name, "output:refusing"), 0);
    auto answer = listener->WaitFor(CardNotice::Kind::profileChosen, name);
    ASSERT_TRUE(answer);
    EXPECT_LT(answer->code, 0);
    EXPECT_EQ(answer->choice, "output:refusing");
    // The service must not show the wanted profile in advance or keep it after the refusal; its
    // list and the server both stay at the old one.
    EXPECT_EQ(FindCard(*cards, name)->activeProfile, before);
    EXPECT_EQ(ActiveProfile(name), before);
    // One the server does not know at all is refused by the server itself.
    listener->Clear();
    // The first refusal had the same kind, id and sign of code, so without the Clear above it
    // would pass for this answer.
    ASSERT_EQ(cards->ChooseProfile(name, "no-such-profile"), 0);
    answer = listener->WaitFor(CardNotice::Kind::profileChosen, name);
    ASSERT_TRUE(answer);
    EXPECT_LT(answer->code, 0);
}

TEST_F(CardServiceTest, ACardThatGoesIsRemovedAndAChoiceOnItIsAnswered) {
    const std::string name = "ovq_gone";
    auto card = StartCard(name);
    ASSERT_EQ(cards->ChooseProfile(name, "output:hdmi-stereo"), 0);
    // The card stops right after the choice, so either may win. The test therefore asks for an
    // answer but does not check its code.
    card->Stop();
    EXPECT_TRUE(listener->WaitFor(CardNotice::Kind::removed, name));
    EXPECT_TRUE(listener->WaitFor(CardNotice::Kind::profileChosen, name, 5s));
    EXPECT_FALSE(FindCard(*cards, name));
    EXPECT_TRUE(cards->Ports("sink:ovq_output." + name + ".analog-stereo").ports.empty());
    // For a card that is no longer listed the call fails at once with a negative code, instead of
    // returning 0 and answering later.
    EXPECT_LT(cards->ChooseProfile(name, "off"), 0);
}

TEST_F(CardServiceTest, HundredsOfProfilesAreAllListed) {
    const std::string name = "ovq_many";
    auto card = StartCard(name, {"--many", "400"});
    EXPECT_TRUE(Eventually([&] {
        auto listed = FindCard(*cards, name);
        // The 400 extra profiles come on top of the card's own five, hence 405. The server's count
        // is checked as well, so both sides must have the full list.
        return listed && listed->profiles.size() == 405;
    }));
    EXPECT_EQ(Shell("pactl -f json list cards | jq '.[] | select(.name==\"" + name +
                    "\") | .profiles | length'"),
              "405");
    ASSERT_EQ(cards->ChooseProfile(name, "output:extra-400"), 0);
    auto answer = listener->WaitFor(CardNotice::Kind::profileChosen, name);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code, 0);
}

// Run by pulse_on_pipewire.sh with a way to kill and start the pulse server.
class PulseServerRestartTest : public CardServiceTest {};

TEST_F(PulseServerRestartTest, CardsGoWithTheServerAndComeBack) {
    const char* control = std::getenv("OVQ_SERVER_CONTROL");
    // The control program can stop and start the server under test; without it there is nothing to
    // restart.
    if (control == nullptr) GTEST_SKIP() << "no way to restart this server";
    const std::string name = "ovq_restart";
    auto card = StartCard(name);
    listener->Clear();
    Shell(std::string(control) + " kill");
    // Only the server is killed and the card's process is left alone, so the service must report
    // the card as removed because the connection is lost.
    EXPECT_TRUE(listener->WaitFor(CardNotice::Kind::removed, name));
    EXPECT_FALSE(FindCard(*cards, name));
    Shell(std::string(control) + " start");
    // Server, card, endpoints and ports come back one after another, so this waits for the last
    // step, a first endpoint with both its ports, and allows 10 seconds.
    EXPECT_TRUE(Eventually(
        [&] {
            auto listed = FindCard(*cards, name);
            return listed && listed->endpointIds.size() == 2 &&
                   cards->Ports(listed->endpointIds[0]).ports.size() == 2;
        },
        10s));
    // The notice was probably recorded during the polling above; WaitFor also finds notices that
    // are already in.
    EXPECT_TRUE(listener->WaitFor(CardNotice::Kind::changed, name));
}

// PulseAudio here has null sinks only: no card, no port.
TEST(PulseAudioCardTest, ListsNoCardsAndNoPorts) {
    if (OnPipeWire()) GTEST_SKIP() << "for PulseAudio";
    auto endpoints = StartService();
    ASSERT_NE(endpoints, nullptr);
    auto cards = StartAudioCards();
    // Waits until the endpoints are listed, so that the empty card list below is the server's
    // answer and not a service that has yet to hear from it.
    ASSERT_TRUE(Eventually([&] { return !endpoints->List(Flow::playback).endpoints.empty(); }));
    EXPECT_TRUE(cards->Cards().empty());
    for (const EndpointListing& endpoint : endpoints->List(Flow::playback).endpoints) {
        // An endpoint without a card is a normal case: Ports must return an empty card id and no
        // ports for it.
        const EndpointPorts ports = cards->Ports(endpoint.id);
        EXPECT_TRUE(ports.ports.empty()) << endpoint.id;
        EXPECT_TRUE(ports.cardId.empty()) << endpoint.id;
    }
    EXPECT_LT(cards->ChooseProfile("no-such-card", "off"), 0);
}

}  // namespace
