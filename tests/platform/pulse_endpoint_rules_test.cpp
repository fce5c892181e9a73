// The sound server layer's own rules that no virtual device can show: ids,
// the kind of device its properties make, the state of a device behind a port, which sides of a
// card whose profile is off stand as disabled endpoints, and which socket a server would appear on.
#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/pulse/device_kind.h"
#include "platform/linux/pulse/endpoint_id.h"
#include "platform/linux/pulse/endpoint_state.h"
#include "platform/linux/pulse/socket_watch.h"

namespace {

// A row is read in both directions: kind and name must give the id, and the id must give back the
// same kind and name. The flow is checked from the kind alone.
struct IdCase {
    EndpointKind kind;
    std::string name;
    std::string id;
    Flow flow;
};

class EndpointIdTest : public testing::TestWithParam<IdCase> {};

TEST_P(EndpointIdTest, BuildsAndParsesBack) {
    const IdCase& c = GetParam();
    // The id is compared with literal text, so a prefix renamed in both the building and the
    // parsing code still fails here, where a bare round trip would pass.
    EXPECT_EQ(MakeEndpointId(c.kind, c.name), c.id);
    const auto parsed = ParseEndpointId(c.id);
    // ASSERT rather than EXPECT, because the lines below dereference the optional and must not run
    // when it is empty.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->kind, c.kind);
    EXPECT_EQ(parsed->name, c.name);
    EXPECT_EQ(FlowOf(c.kind), c.flow);
}

// The row "sink:bluez:sink:é" shows that the split is at the first colon: kind sink, name
// "bluez:sink:é". A split at the last colon would leave "é" as the name. The two card rows share
// one name, so the prefix alone tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EndpointIdTest,
    testing::Values(
        IdCase{EndpointKind::sink, "alsa_output.pci-0000_00_1f.3.analog-stereo",
               "sink:alsa_output.pci-0000_00_1f.3.analog-stereo", Flow::playback},
        IdCase{EndpointKind::source, "ovq_source_1", "source:ovq_source_1", Flow::recording},
        // A name may hold the separator itself and any UTF-8.
        IdCase{EndpointKind::sink, "bluez:sink:é", "sink:bluez:sink:\xc3\xa9", Flow::playback},
        IdCase{EndpointKind::cardSink, "alsa_card.usb", "card-sink:alsa_card.usb", Flow::playback},
        IdCase{EndpointKind::cardSource, "alsa_card.usb", "card-source:alsa_card.usb",
               Flow::recording}));

// "sink:x" and "source:x" differ by prefix, so a name used in both directions does not collide. A
// plain TEST can share the suite name with the TEST_P above because the parameterised suite
// registers as "Kinds/EndpointIdTest", which keeps the two fixtures apart.
TEST(EndpointIdTest, SameNameInBothDirectionsGivesTwoIds) {
    EXPECT_NE(MakeEndpointId(EndpointKind::sink, "x"), MakeEndpointId(EndpointKind::source, "x"));
}

// Covers text with no known prefix, a known prefix with nothing after the colon ("sink:"), a known
// word without a colon ("source"), and a prefix in the wrong case ("Sink:x").
TEST(EndpointIdTest, RejectsForeignText) {
    for (const char* text : {"", "sink:", "{0.0.0.00000000}.{guid}", "Sink:x", "source"}) {
        EXPECT_FALSE(ParseEndpointId(text).has_value()) << text;
    }
}

// What real devices carry: ALSA cards (an icon name with a bus suffix and a
// profile), Bluetooth ones (bus and icon), USB headsets and webcams (a form
// factor), and virtual sinks (nothing).
struct KindCase {
    // In the string fields nullptr stands for a property the device lacks; the last row of the
    // table expects empty strings to give the same result.
    const char* formFactor;
    const char* iconName;
    const char* bus;
    // Consulted after the form factor and icon have named nothing: with "audio-card-pci",
    // "hdmi-stereo-extra1" gives hdmi while "analog-stereo" leaves the kind unknown.
    const char* profileName;
    // Settles values that fit both directions: "internal" is speakers for playback and a
    // microphone for recording.
    Flow flow;
    FormFactor kind;
    // Found independently of the form factor. Either the bus or the icon's "-bluetooth" suffix is
    // enough, and it can be true while the kind stays unknown, as in the "a2dp-sink" row.
    bool bluetooth;
};

class DeviceKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(DeviceKindTest, FollowsTheFirstPropertyThatNamesOne) {
    const KindCase& c = GetParam();
    // The braces fill the properties by position, and the four arguments have the same type, so a
    // swapped pair would still compile.
    const DeviceKind kind = DeviceKindOf({c.formFactor, c.iconName, c.bus, c.profileName}, c.flow);
    EXPECT_EQ(kind.formFactor, c.kind);
    EXPECT_EQ(kind.bluetooth, c.bluetooth);
}

constexpr Flow out = Flow::playback;
constexpr Flow in = Flow::recording;
// Word matching by example: in "audio-headphones-bluetooth" a hyphen follows the known prefix, so
// it counts, while the "x" in "audio-headsetx" makes it another word and the kind stays unknown.
INSTANTIATE_TEST_SUITE_P(
    Properties, DeviceKindTest,
    testing::Values(
        KindCase{nullptr, nullptr, nullptr, nullptr, out, FormFactor::unknown, false},
        KindCase{"headphone", nullptr, nullptr, nullptr, out, FormFactor::headphones, false},
        KindCase{"speaker", nullptr, nullptr, nullptr, out, FormFactor::speakers, false},
        KindCase{"internal", nullptr, nullptr, nullptr, out, FormFactor::speakers, false},
        KindCase{"car", nullptr, nullptr, nullptr, out, FormFactor::speakers, false},
        KindCase{"portable", nullptr, nullptr, nullptr, out, FormFactor::speakers, false},
        KindCase{"computer", nullptr, nullptr, nullptr, out, FormFactor::speakers, false},
        KindCase{"headset", nullptr, "usb", nullptr, in, FormFactor::headset, false},
        KindCase{"hands-free", nullptr, nullptr, nullptr, out, FormFactor::headset, false},
        KindCase{"handset", nullptr, nullptr, nullptr, out, FormFactor::handset, false},
        KindCase{"microphone", nullptr, nullptr, nullptr, in, FormFactor::microphone, false},
        KindCase{"webcam", "camera-web", "usb", nullptr, in, FormFactor::microphone, false},
        KindCase{"tv", nullptr, nullptr, nullptr, out, FormFactor::hdmi, false},
        KindCase{"hifi", nullptr, nullptr, nullptr, out, FormFactor::lineLevel, false},
        // A built-in microphone is no speaker.
        KindCase{"internal", nullptr, "pci", nullptr, in, FormFactor::microphone, false},
        // The form factor wins over the icon; an unknown one gives way to it.
        KindCase{"headphone", "audio-speakers", nullptr, nullptr, out, FormFactor::headphones,
                 false},
        KindCase{"something-new", "audio-headset", nullptr, nullptr, out, FormFactor::headset,
                 false},
        KindCase{nullptr, "audio-headphones-bluetooth", "bluetooth", nullptr, out,
                 FormFactor::headphones, true},
        KindCase{nullptr, "audio-headset-bluetooth", nullptr, "headset-head-unit", in,
                 FormFactor::headset, true},
        KindCase{nullptr, "audio-speakers", nullptr, nullptr, out, FormFactor::speakers, false},
        KindCase{nullptr, "video-display", nullptr, nullptr, out, FormFactor::hdmi, false},
        KindCase{nullptr, "audio-input-microphone-usb", nullptr, nullptr, in,
                 FormFactor::microphone, false},
        // "audio-card" says nothing; the profile or port may.
        KindCase{nullptr, "audio-card-pci", "pci", "analog-stereo", out, FormFactor::unknown,
                 false},
        KindCase{nullptr, "audio-card-pci", "pci", "hdmi-stereo-extra1", out, FormFactor::hdmi,
                 false},
        KindCase{nullptr, "audio-card", nullptr, "hdmi-output-0", out, FormFactor::hdmi, false},
        // A prefix counts only as a whole word.
        KindCase{nullptr, "audio-headsetx", nullptr, nullptr, out, FormFactor::unknown, false},
        KindCase{nullptr, nullptr, "bluetooth", "a2dp-sink", out, FormFactor::unknown, true},
        KindCase{"", "", "", "", out, FormFactor::unknown, false}));

// The state follows the active port's availability alone: a suspended or
// idle device is as active as a running one.
struct PortCase {
    // Varied to show that it has no effect: an idle sink is active with a port of unknown
    // availability but unplugged with an unavailable one.
    pa_sink_state_t runState;
    int portAvailability;  // -1: the device has no port
    uint32_t state;
};

class EndpointStateTest : public testing::TestWithParam<PortCase> {};

TEST_P(EndpointStateTest, MapsPortAvailability) {
    const PortCase& c = GetParam();
    pa_sink_port_info port{};
    port.available = c.portAvailability;
    pa_sink_info sink{};
    sink.state = c.runState;
    // The availability constants are not negative, which leaves -1 free as the mark for no port.
    // The device then gets a null active_port, which the rule must accept and report as active.
    sink.active_port = c.portAvailability < 0 ? nullptr : &port;
    EXPECT_EQ(EndpointStateOf(sink), c.state);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndpointStateTest,
    testing::Values(PortCase{PA_SINK_RUNNING, -1, EndpointState::active},
                    PortCase{PA_SINK_IDLE, -1, EndpointState::active},
                    PortCase{PA_SINK_SUSPENDED, -1, EndpointState::active},
                    PortCase{PA_SINK_RUNNING, PA_PORT_AVAILABLE_YES, EndpointState::active},
                    PortCase{PA_SINK_IDLE, PA_PORT_AVAILABLE_UNKNOWN, EndpointState::active},
                    PortCase{PA_SINK_IDLE, PA_PORT_AVAILABLE_NO, EndpointState::unplugged},
                    PortCase{PA_SINK_SUSPENDED, PA_PORT_AVAILABLE_NO, EndpointState::unplugged}));

// Sources have their own libpulse structs, so this goes through a separate overload. The zeroed
// state field means running, and the unavailable port still makes the source unplugged.
TEST(EndpointStateTest, SourcesFollowTheSameRule) {
    pa_source_port_info port{};
    port.available = PA_PORT_AVAILABLE_NO;
    pa_source_info source{};
    source.active_port = &port;
    EXPECT_EQ(EndpointStateOf(source), EndpointState::unplugged);
}

// The name becomes the test's suffix, so it must be unique and hold just letters, digits or
// underscores.
struct CardCase {
    const char* name;
    int activeProfile;  // index into the profiles below, -1 for none
    // One port is built per entry. Two outputs still make a single render side.
    std::vector<int> portDirections;
    bool render;
    bool capture;
};

class CardSidesTest : public testing::TestWithParam<CardCase> {};

TEST_P(CardSidesTest, ListsTheSidesOfAnOffCard) {
    const CardCase& c = GetParam();
    // Has the name "off" and also zero sinks and sources, so it differs from the other two
    // profiles by name and by counts alike.
    pa_card_profile_info2 off{};
    off.name = const_cast<char*>("off");
    pa_card_profile_info2 duplex{};
    duplex.name = const_cast<char*>("output:analog-stereo+input:analog-stereo");
    duplex.n_sinks = 1;
    duplex.n_sources = 1;
    pa_card_profile_info2 inputOnly{};
    inputOnly.name = const_cast<char*>("input:analog-stereo");
    inputOnly.n_sources = 1;
    // The order is what activeProfile indexes: 0 is off, 1 duplex, 2 input only. Reordering it
    // changes the meaning of the table's rows.
    pa_card_profile_info2* profiles[] = {&off, &duplex, &inputOnly};

    // Sized once and never grown, since portList keeps pointers to its elements and a reallocation
    // would leave them dangling.
    std::vector<pa_card_port_info> ports(c.portDirections.size());
    std::vector<pa_card_port_info*> portList;
    for (size_t i = 0; i < ports.size(); ++i) {
        ports[i].direction = c.portDirections[i];
        portList.push_back(&ports[i]);
    }
    // libpulse ends its port arrays with a null pointer, so the fake card does too. The terminator
    // is not counted: two ports give n_ports 2 and three entries in portList.
    portList.push_back(nullptr);
    pa_card_info card{};
    // A card without an active profile is expected to behave like one that is off: with one input
    // port it yields the capture side.
    card.active_profile2 = c.activeProfile < 0 ? nullptr : profiles[c.activeProfile];
    card.n_ports = static_cast<uint32_t>(ports.size());
    card.ports = portList.data();

    const CardSides sides = DisabledCardSides(card);
    EXPECT_EQ(sides.render, c.render);
    EXPECT_EQ(sides.capture, c.capture);
}

// In "InputOnlyProfile" the card has an output port that the active profile leaves unused, yet
// render stays false: a side is not called disabled merely because the current profile omits it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CardSidesTest,
    testing::Values(
        CardCase{"OffWithBothPorts", 0, {PA_DIRECTION_OUTPUT, PA_DIRECTION_INPUT}, true, true},
        CardCase{"OffWithOutputsOnly", 0, {PA_DIRECTION_OUTPUT, PA_DIRECTION_OUTPUT}, true, false},
        CardCase{"NoActiveProfile", -1, {PA_DIRECTION_INPUT}, false, true},
        CardCase{"OffWithoutPorts", 0, {}, false, false},
        // An active profile lists its own devices; the card adds none.
        CardCase{"Duplex", 1, {PA_DIRECTION_OUTPUT, PA_DIRECTION_INPUT}, false, false},
        CardCase{"InputOnlyProfile", 2, {PA_DIRECTION_OUTPUT, PA_DIRECTION_INPUT}, false, false}),
    [](const testing::TestParamInfo<CardCase>& info) { return info.param.name; });

// The three middle fields are passed as arguments, so the test neither reads nor changes the
// environment of its own process; nullptr means unset.
struct SocketCase {
    const char* label;
    const char* pulseServer;
    const char* runtimePath;
    const char* xdgRuntimeDir;
    // Empty when the settings give no single local socket path, as with a TCP server, a list of
    // servers or nothing set.
    const char* socket;
};

class SocketPathTest : public testing::TestWithParam<SocketCase> {};

TEST_P(SocketPathTest, IsTheSocketLibpulseTriesFirst) {
    const SocketCase& c = GetParam();
    EXPECT_EQ(ServerSocketPath(c.pulseServer, c.runtimePath, c.xdgRuntimeDir), c.socket);
}

// The order of precedence is the server, then the runtime path plus "/native", then the XDG
// directory plus "/pulse/native". "named_unix_socket" sets all three and gets the server's path
// without "unix:". A server that names no single socket does not fall through: "tcp_server" gives
// an empty path although the XDG directory is set.
INSTANTIATE_TEST_SUITE_P(
    Environments, SocketPathTest,
    testing::Values(SocketCase{"session_default", nullptr, nullptr, "/run/user/1000",
                               "/run/user/1000/pulse/native"},
                    SocketCase{"runtime_path_first", nullptr, "/tmp/p", "/run/user/1000",
                               "/tmp/p/native"},
                    SocketCase{"named_unix_socket", "unix:/tmp/s/native", "/tmp/p",
                               "/run/user/1000", "/tmp/s/native"},
                    SocketCase{"bare_path", "/tmp/s/native", nullptr, nullptr, "/tmp/s/native"},
                    SocketCase{"tcp_server", "tcp:host:4713", nullptr, "/run/user/1000", ""},
                    SocketCase{"server_list", "/tmp/a /tmp/b", nullptr, "/run/user/1000", ""},
                    SocketCase{"nothing_set", nullptr, nullptr, nullptr, ""},
                    SocketCase{"empty_server_counts_as_unset", "", nullptr, "/run/user/1000",
                               "/run/user/1000/pulse/native"}),
    [](const auto& info) { return info.param.label; });

}  // namespace
