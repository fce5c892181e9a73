// The sound cards service on Windows, which has no cards: it lists nothing
// and every choice fails with notSupported.
#include <gtest/gtest.h>

#include "platform/audio_cards.h"

namespace {

// Counts notices of every kind alike, since the test needs only to know that none came.
class SilentListener : public AudioCardListener {
  public:
    void OnCardChanged(const std::string&) override { ++notices; }
    void OnCardRemoved(const std::string&) override { ++notices; }
    void OnPortsChanged(const std::string&) override { ++notices; }
    void OnProfileChosen(const std::string&, const std::string&, AudioResult) override {
        ++notices;
    }
    void OnPortChosen(const std::string&, const std::string&, AudioResult) override { ++notices; }
    int notices = 0;
};

TEST(WindowsAudioCardsTest, ListsNothingAndRefusesEveryChoice) {
    std::unique_ptr<AudioCards> cards = StartAudioCards();
    ASSERT_NE(cards, nullptr);
    auto listener = std::make_shared<SilentListener>();
    // Listening succeeds although there are no cards, so a caller need not treat this system as a
    // failure.
    EXPECT_EQ(cards->Listen(listener), 0);
    EXPECT_TRUE(cards->Cards().empty());
    const EndpointPorts ports = cards->Ports("{0.0.0.00000000}.{a-speaker}");
    // The answer names the endpoint that was asked about even though it has no ports and no card.
    EXPECT_EQ(ports.endpointId, "{0.0.0.00000000}.{a-speaker}");
    EXPECT_TRUE(ports.ports.empty());
    EXPECT_TRUE(ports.cardId.empty());
    EXPECT_EQ(cards->ChooseProfile("a card", "off"), audio_cards::notSupported);
    EXPECT_EQ(cards->ChoosePort("{0.0.0.00000000}.{a-speaker}", "headphones"),
              audio_cards::notSupported);
    cards->StopListening();
    // Read last, so that a notice sent by a refused choice or by StopListening would be counted
    // too.
    EXPECT_EQ(listener->notices, 0);
}

}  // namespace
