// The next device of a cycle, over lists written as text.
#include <gtest/gtest.h>

#include "audio/device_cycle.h"

namespace {

// "a b* c!": a record per word, in list order; * marks the default, ! a
// disabled endpoint, ? one whose id could not be read.
std::vector<AudioDevice> List(const std::string& text) {
    std::vector<AudioDevice> devices;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        start = end + 1;
        AudioDevice device;
        device.state = EndpointState::active;
        for (;;) {
            const char mark = word.back();
            if (mark == '*') {
                device.isDefaultConsole = true;
            } else if (mark == '!') {
                device.state = EndpointState::disabled;
            } else if (mark == '?') {
                word = "";
                break;
            } else {
                break;
            }
            word.pop_back();
        }
        device.id = std::string(word.begin(), word.end());
        devices.push_back(std::move(device));
    }
    return devices;
}

struct CycleCase {
    const char* list;
    std::set<std::string> leftOut;
    const char* next;  // "" for none
    // A switch asked for and not yet made: the cycle goes on from it.
    std::optional<std::string> from = std::nullopt;
};

const CycleCase cycleCases[] = {
    {"a* b c", {}, "b"},
    {"a b* c", {}, "c"},
    {"a b c*", {}, "a"},  // wraps after the last
    {"a b c", {}, "a"},   // no default: the first
    {"a* b! c", {}, "c"},
    {"a* b c", {"b"}, "c"},
    {"a b* c", {"c", "a"}, ""},  // nothing else to go to
    {"a* b? c", {}, "c"},
    {"a b! c*", {"a"}, ""},
    {"a!* b c", {}, "b"},    // a disabled default still marks the place
    {"a b* c", {"b"}, "c"},  // a left-out default too
    {"a*", {}, ""},
    {"", {}, ""},
    {"a* b c", {}, "c", "b"},
    {"a* b c", {}, "a", "c"},  // wraps, back to the default itself
    {"a b c*", {}, "c", "b"},  // on to the default, which it leaves
    {"a* b c", {"c"}, "a", "b"},
    {"a* b c", {}, "b", "x"},  // not listed: from the default
};

class CycleTest : public testing::TestWithParam<CycleCase> {};

TEST_P(CycleTest, PicksTheNextActiveEndpointInListOrder) {
    const CycleCase& c = GetParam();
    const std::vector<AudioDevice> devices = List(c.list);
    const AudioDevice* next = NextInCycle(devices, c.leftOut, c.from);
    const std::string got = next == nullptr ? "" : std::string(next->id.begin(), next->id.end());
    EXPECT_EQ(got, c.next) << c.list;
}

INSTANTIATE_TEST_SUITE_P(Lists, CycleTest, testing::ValuesIn(cycleCases));

}  // namespace
