// How streams become application rows: grouped per endpoint and application,
// first seen first, a group keeping its place while its streams change.
#include "audio/application_streams.h"

#include <gtest/gtest.h>

namespace {

// The id follows from the order, so order 3 is "s3" in the expected shapes. An empty name, binary
// or title, or process 0, stands for a detail the stream lacks.
StreamListing Stream(uint64_t order, const std::string& endpoint, const std::string& application,
                     const std::string& binary = "", uint32_t process = 0,
                     const std::string& title = "") {
    StreamListing stream;
    stream.id = "s" + std::to_string(order);
    stream.order = order;
    stream.endpointId = endpoint;
    stream.application = application;
    stream.binary = binary;
    stream.processId = process;
    stream.title = title;
    return stream;
}

// "name:stream ids|..." per group of the endpoint.
std::string Shape(const std::map<std::string, std::vector<ApplicationGroup>>& groups,
                  const std::string& endpoint) {
    std::string shape;
    auto found = groups.find(endpoint);
    // An endpoint without an entry gives the same empty string as one with no groups.
    if (found == groups.end()) return shape;
    for (const ApplicationGroup& group : found->second) {
        if (!shape.empty()) shape += "|";
        shape += group.name + ":";
        for (const StreamListing& stream : group.streams) shape += stream.id;
    }
    return shape;
}

// Browser's stream is listed first but has order 3, so Player, with order 1, leads: the order
// decides, not the position in the list. Player on "b" is a row apart from Player on "a".
TEST(GroupStreams, OneRowPerApplicationAndEndpointFirstSeenFirst) {
    std::map<std::string, uint64_t> seen;
    uint64_t next = 0;
    const auto groups =
        GroupStreams({Stream(3, "a", "Browser"), Stream(1, "a", "Player"), Stream(2, "b", "Player"),
                      Stream(4, "a", "Player"), Stream(5, "", "Unlinked")},
                     seen, next);
    EXPECT_EQ(Shape(groups, "a"), "Player:s1s4|Browser:s3");
    EXPECT_EQ(Shape(groups, "b"), "Player:s2");
    EXPECT_EQ(groups.count(""), 0u);  // not yet on an endpoint
}

// Streams 1 and 2 share a row through their binary although their processes differ; 3 and 4 share
// one through process 12. With process 0 nothing joins 5 and 6, so each has its own row, and 6
// stays apart from s3s4 although both show the same name.
TEST(GroupStreams, WithoutANameTheExecutableThenTheProcessThenTheStreamItself) {
    std::map<std::string, uint64_t> seen;
    uint64_t next = 0;
    const auto groups =
        GroupStreams({Stream(1, "a", "", "mpv", 10), Stream(2, "a", "", "mpv", 11),
                      Stream(3, "a", "", "", 12), Stream(4, "a", "", "", 12),
                      Stream(5, "a", "", "", 0, "Alert"), Stream(6, "a", "", "", 0, "")},
                     seen, next);
    EXPECT_EQ(Shape(groups, "a"),
              "mpv:s1s2|Unknown application:s3s4|Alert:s5|Unknown application:s6");
}

// The same seen map and counter go through every call, since they carry the places from one
// listing to the next. With fresh ones, Browser's order 2 would put it ahead of Player's order 3.
TEST(GroupStreams, AGroupKeepsItsPlaceWhileItsStreamsComeAndGo) {
    std::map<std::string, uint64_t> seen;
    uint64_t next = 0;
    GroupStreams({Stream(1, "a", "Player"), Stream(2, "a", "Browser")}, seen, next);
    // Player's first stream ended and it started another, later than Browser's.
    auto groups = GroupStreams({Stream(2, "a", "Browser"), Stream(3, "a", "Player")}, seen, next);
    EXPECT_EQ(Shape(groups, "a"), "Player:s3|Browser:s2");
    // Gone altogether, it comes back as new: last.
    GroupStreams({Stream(2, "a", "Browser")}, seen, next);
    // The listing before this one had no Player, which is what costs it the first place.
    groups = GroupStreams({Stream(2, "a", "Browser"), Stream(7, "a", "Player")}, seen, next);
    EXPECT_EQ(Shape(groups, "a"), "Browser:s2|Player:s7");
    // One entry each for Browser and Player: the return left no second record.
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
