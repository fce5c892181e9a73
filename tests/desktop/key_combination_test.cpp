// Key combinations between their text and their codes.
#include <gtest/gtest.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "desktop/key_combination.h"

namespace {

using namespace hotkey_modifier;

// Checks that a text parses into a key and modifier bits and that the result is written back in
// one fixed form. A table drives the parser over accepted and refused texts; a second test goes
// the other way, from key codes through the formatter and the parser back to the same combination,
// so both functions must agree on the names. The last test holds IsGlobalCombination against a
// small table of its own.
struct ParseCase {
    const char* text;
    std::optional<KeyCombination> expected;
    const char* formatted;  // how the result is written back
};

// Names match in either case, blanks around a part are dropped, and the order of the modifiers
// does not matter: "alt+ctrl+m" comes back as "Ctrl+Alt+M". The empty text is a valid, empty
// combination, not a failure.
const ParseCase parseCases[] = {
    {"Ctrl+Alt+F11", KeyCombination{GLFW_KEY_F11, ctrl | alt}, "Ctrl+Alt+F11"},
    {"alt+ctrl+m", KeyCombination{GLFW_KEY_M, ctrl | alt}, "Ctrl+Alt+M"},
    {" Control + Shift + 7 ", KeyCombination{GLFW_KEY_7, ctrl | shift}, "Ctrl+Shift+7"},
    {"Super+PageDown", KeyCombination{GLFW_KEY_PAGE_DOWN, super}, "Super+PageDown"},
    {"F24", KeyCombination{GLFW_KEY_F24, 0}, "F24"},
    {"Ctrl+Alt+Shift+Super+Space", KeyCombination{GLFW_KEY_SPACE, ctrl | alt | shift | super},
     "Ctrl+Alt+Shift+Super+Space"},
    {"", KeyCombination{}, ""},
    {"F25", std::nullopt, nullptr},
    {"F0", std::nullopt, nullptr},
    {"F011", std::nullopt, nullptr},
    {"Ctrl+Alt", std::nullopt, nullptr},
    {"Ctrl+", std::nullopt, nullptr},
    {"Ctrl+Ctrl+A", std::nullopt, nullptr},
    {"Ctrl+A+B", std::nullopt, nullptr},
    {"Hyper+A", std::nullopt, nullptr},
    {"Ctrl+Banana", std::nullopt, nullptr},
    {"Ctrl+%", std::nullopt, nullptr},
};

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsTheCombinationAndWritesItBackInOrder) {
    const ParseCase& c = GetParam();
    const std::optional<KeyCombination> parsed = ParseKeyCombination(c.text);
    ASSERT_EQ(parsed.has_value(), c.expected.has_value());
    // The assertion above made both sides agree, so below this line expected holds a value;
    // refused texts, whose formatted is null, stop here.
    if (!parsed) return;
    EXPECT_EQ(parsed->key, c.expected->key);
    EXPECT_EQ(parsed->modifiers, c.expected->modifiers);
    EXPECT_EQ(FormatKeyCombination(*parsed), c.formatted);
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseTest, testing::ValuesIn(parseCases));

TEST(KeyCombination, EveryBindableKeyRoundTrips) {
    int bindable = 0;
    for (int key = 0; key <= GLFW_KEY_LAST; ++key) {
        const KeyCombination combination{key, ctrl | alt};
        if (!IsBindableKey(key)) {
            EXPECT_EQ(FormatKeyCombination(combination), "") << key;
            continue;
        }
        ++bindable;
        const std::optional<KeyCombination> back =
            ParseKeyCombination(FormatKeyCombination(combination));
        ASSERT_TRUE(back.has_value()) << key;
        EXPECT_EQ(*back, combination) << FormatKeyCombination(combination);
    }
    // 72 keys. The round trip alone would not notice a key that stopped being bindable.
    EXPECT_EQ(bindable, 26 + 10 + 24 + 12);
    EXPECT_FALSE(IsBindableKey(GLFW_KEY_LEFT_CONTROL));
}

struct GlobalCase {
    KeyCombination combination;
    bool global;
};

// A key taken from every program without Ctrl, Alt or Super is one the user
// can no longer press anywhere else: F5 would reload no page again.
TEST(KeyCombination, AGlobalCombinationNeedsCtrlAltOrSuper) {
    // Left Alt is refused even with the alt bit set, because a modifier key is not bindable.
    const GlobalCase cases[] = {
        {{GLFW_KEY_A, 0}, false},         {{GLFW_KEY_A, shift}, false},
        {{GLFW_KEY_SPACE, shift}, false}, {{GLFW_KEY_A, ctrl}, true},
        {{GLFW_KEY_A, super}, true},      {{GLFW_KEY_F5, 0}, false},
        {{GLFW_KEY_F5, shift}, false},    {{GLFW_KEY_PAUSE, 0}, false},
        {{GLFW_KEY_F5, alt}, true},       {{GLFW_KEY_LEFT_ALT, alt}, false},
    };
    for (const GlobalCase& c : cases) {
        EXPECT_EQ(IsGlobalCombination(c.combination), c.global)
            << c.combination.key << " " << c.combination.modifiers;
    }
}

}  // namespace
