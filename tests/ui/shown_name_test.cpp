#include "ui/shown_name.h"

#include <gtest/gtest.h>

namespace {

struct LineCase {
    const char* label;
    const char* name;
    const char* line;
    bool showsNothing;
};

class NameAsShown : public testing::TestWithParam<LineCase> {};

TEST_P(NameAsShown, IsOneLineWithControlsAsSpaces) {
    const LineCase& c = GetParam();
    EXPECT_EQ(OneLine(c.name), c.line);
    EXPECT_EQ(ShowsNothing(OneLine(c.name)), c.showsNothing);
}

INSTANTIATE_TEST_SUITE_P(
    , NameAsShown,
    testing::Values(
        LineCase{"Plain", "Speakers", "Speakers", false},
        LineCase{"LineEnds", "Line one\nLine two\r\n", "Line one Line two  ", false},
        LineCase{"TabAndEscape",
                 "A\tB\x1B"
                 "C\x7F",
                 "A B C ", false},
        // C1 controls and the line and paragraph separators.
        LineCase{"C1AndSeparators",
                 "A\xC2\x85"
                 "B\xE2\x80\xA8"
                 "C\xE2\x80\xA9",
                 "A B C ", false},
        LineCase{"Arabic", "\xD8\xB3\xD9\x85\xD8\xA7\xD8\xB9", "\xD8\xB3\xD9\x85\xD8\xA7\xD8\xB9",
                 false},
        // Not UTF-8: kept, and drawn as U+FFFD, which shows.
        LineCase{"NotUtf8", "\xFF", "\xFF", false}, LineCase{"Empty", "", "", true},
        LineCase{"Spaces", "   ", "   ", true}, LineCase{"OnlyControls", "\n\t", "  ", true},
        // Zero-width space and joiner, word joiner, no-break and ideographic
        // spaces, a right-to-left mark, the byte-order mark, a variation
        // selector.
        LineCase{"ZeroWidthAndBlanks",
                 "\xE2\x80\x8B\xE2\x80\x8D\xE2\x81\xA0\xC2\xA0\xE3\x80\x80\xE2\x80\x8F\xEF\xBB\xBF"
                 "\xEF\xB8\x8F",
                 "\xE2\x80\x8B\xE2\x80\x8D\xE2\x81\xA0\xC2\xA0\xE3\x80\x80\xE2\x80\x8F\xEF\xBB\xBF"
                 "\xEF\xB8\x8F",
                 true},
        LineCase{"ZeroWidthAroundALetter", "\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B",
                 false}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.label; });

AudioDevice Device(const std::string& id, const std::string& name) {
    AudioDevice device;
    device.id = id;
    device.name = name;
    return device;
}

TEST(ShownName, IsTheNameOnOneLine) {
    EXPECT_EQ(ShownName(Device("sink:usb", "USB\nHeadset")), "USB Headset");
}

// The system's name is in the id: the server's name after the kind on
// Linux, the id itself on Windows.
TEST(ShownName, OfANameThatShowsNothingIsTheSystemsName) {
    const std::string id = "sink:alsa_output.usb-Headset.analog-stereo";
    const std::string shown =
        ShownName(Device(id, " \xE2\x80\x8B\n"));
    EXPECT_FALSE(ShowsNothing(shown));
    EXPECT_TRUE(id.ends_with(shown)) << shown;
    EXPECT_NE(shown.find("alsa_output.usb-Headset.analog-stereo"), std::string::npos) << shown;
}

}  // namespace
