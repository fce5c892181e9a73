// A sound card for the tests, on machines without sound hardware: a PipeWire
// device of our own with profiles and routes (the pulse server's ports),
// exported to the PipeWire server, with a null sink or source node for each
// endpoint of the active profile. The pulse server then lists it as a card.
//
// Profiles: "off"; analogue stereo output; analogue duplex (playback and
// recording, like a headset); HDMI output; one that refuses to apply; and
// with --many N, N more outputs. The analogue sink has two ports, speakers and
// headphones; SIGUSR1 plugs the headphones in, SIGUSR2 pulls them out.
//
// Usage: pipewire_test_card [--name NAME] [--description TEXT] [--many N]
//                           [--headset]
// --headset makes it say it is a Bluetooth headset (its form factor and bus;
// it is no Bluetooth device to the session manager).
// Prints "ready" on its standard output once the card and its endpoints are
// on the server; runs until SIGTERM or SIGINT, or until the server goes.
#include <pipewire/pipewire.h>
#include <signal.h>
#include <spa/monitor/device.h>
#include <spa/monitor/utils.h>
#include <spa/param/audio/raw.h>
#include <spa/param/param.h>
#include <spa/param/props.h>
#include <spa/param/profile.h>
#include <spa/param/route.h>
#include <spa/pod/builder.h>
#include <spa/pod/filter.h>
#include <spa/pod/parser.h>
#include <spa/utils/hook.h>
#include <spa/utils/result.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Serves a PipeWire device whose whole state is one Card, changed only by callbacks on the main
// loop once main has set it up. The server reads the card's lists through DeviceEnumParams and
// BuildParam, and sets a profile or route through DeviceSetParam. A change is written to the Card
// first; Changed then announces it, so that the next read finds the new values. Nodes carry the
// device's id, so they are first made when the device is bound, and Announce waits until the
// pending ones are bound too.
enum Availability : uint32_t {
    availUnknown = SPA_PARAM_AVAILABILITY_unknown,
    availNo = SPA_PARAM_AVAILABILITY_no,
    availYes = SPA_PARAM_AVAILABILITY_yes,
};

// The endpoints the card can give, by the index the server knows them by
// (card.profile.device).
struct Endpoint {
    const char* suffix;  // of the node's name
    const char* description;
    bool playback;
};
// The order is fixed: kAnalogSink, kAnalogSource and kHdmiSink are positions in this table, and a
// position is also what the nodes carry as card.profile.device.
const Endpoint kEndpoints[] = {
    {"analog-stereo", "Analogue Stereo", true},
    {"analog-stereo-input", "Analogue Stereo Input", false},
    {"hdmi-stereo", "HDMI Stereo", true},
};
// These also index activeRoute, volumes and muted in Card, so a fourth endpoint needs a row in
// kEndpoints and a fourth entry in each of those arrays.
constexpr uint32_t kAnalogSink = 0, kAnalogSource = 1, kHdmiSink = 2;

struct Profile {
    std::string name;
    std::string description;
    // Only reported to the server; nothing here picks a profile by it.
    uint32_t priority;
    // Positions in kEndpoints. Empty, as for "off", means that the profile has no nodes and no
    // active routes.
    std::vector<uint32_t> endpoints;
    bool refuses = false;
};

struct Route {
    const char* name;
    const char* description;
    uint32_t endpoint;
    // Reported to the server and also compared by ChooseBestRoutes, where the highest wins.
    uint32_t priority;
    uint32_t available;
    // Positions in Card::profiles, so moving a profile means correcting these lists.
    std::vector<uint32_t> profiles;
};

// PipeWire holds pointers to this object and to the hooks inside it, so it must not move or go
// away before main has destroyed the proxies and the core.
struct Card {
    pw_main_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    spa_hook coreListener{};

    std::string name = "ovq_card";
    std::string description = "Oviquel Test Card";
    const char* formFactor = "internal";
    const char* bus = "pci";
    std::vector<Profile> profiles;
    std::vector<Route> routes;
    uint32_t activeProfile = 0;
    // The active route of each endpoint, and its volume: the pulse server
    // reads and sets a card's endpoint's volume on its route.
    uint32_t activeRoute[3] = {0, 2, 3};
    // By endpoint, then by channel, left before right, the order of the channel map in BuildRoute.
    // They belong to the endpoint and not to the route, so speakers and headphones share one
    // volume.
    float volumes[3][2] = {{1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}};
    bool muted[3] = {false, false, false};

    spa_device device{};
    spa_hook_list hooks{};
    // Kept between emissions because Changed flips a flag relative to its last value.
    spa_param_info params[4]{};
    pw_proxy* deviceProxy = nullptr;
    spa_hook deviceProxyListener{};
    // Stays invalid until OnDeviceBound, which Announce takes to mean that the card is not yet on
    // the server.
    uint32_t deviceId = SPA_ID_INVALID;
    std::vector<pw_proxy*> nodes;
    // Nodes asked for and not yet bound.
    uint32_t nodesPending = 0;
    bool announced = false;
};

// Slots in Card::params, not SPA param ids; main fills the slots in this order.
constexpr uint32_t kParamEnumProfile = 0, kParamProfile = 1, kParamEnumRoute = 2, kParamRoute = 3;

void BuildCard(Card& c, int many) {
    // Positions matter: the microphone and HDMI routes below name profiles 2 and 3 by number, so
    // new profiles belong at the end.
    c.profiles = {
        {"off", "Off", 0, {}},
        {"output:analog-stereo", "Analogue Stereo Output", 6500, {kAnalogSink}},
        {"output:analog-stereo+input:analog-stereo",
         "Analogue Stereo Duplex",
         6600,
         {kAnalogSink, kAnalogSource}},
        {"output:hdmi-stereo", "Digital Stereo (HDMI) Output", 5900, {kHdmiSink}},
        {"output:refusing", "Refusing Output", 10, {kAnalogSink}, true},
    };
    // The extras start at position 5, so --many 2 gives positions 5 and 6. Zero or a negative
    // count adds none.
    for (int i = 1; i <= many; ++i) {
        c.profiles.push_back({"output:extra-" + std::to_string(i),
                              "Extra Output " + std::to_string(i),
                              100,
                              {kAnalogSink}});
    }
    // Gathers the profiles that use the analogue sink, after the extras are in: 1, 2 and 4 without
    // extras, and 1, 2, 4, 5 and 6 with --many 2.
    std::vector<uint32_t> analogOut;
    for (uint32_t i = 0; i < c.profiles.size(); ++i) {
        for (uint32_t e : c.profiles[i].endpoints) {
            if (e == kAnalogSink) analogOut.push_back(i);
        }
    }
    // Order counts here too: the initial activeRoute values 0, 2 and 3 are the speakers,
    // microphone and HDMI, and SetHeadphones takes position 1.
    c.routes = {
        // Headphones rank below the speakers so that the session manager's
        // policy does not move the port by itself when they are plugged in.
        {"analog-output-speaker", "Speakers", kAnalogSink, 10000, availUnknown, analogOut},
        {"analog-output-headphones", "Headphones", kAnalogSink, 9000, availNo, analogOut},
        {"analog-input-mic", "Microphone", kAnalogSource, 8700, availUnknown, {2}},
        {"hdmi-output-0", "HDMI / DisplayPort", kHdmiSink, 5900, availYes, {3}},
    };
    c.activeProfile = 2;  // the highest priority: what a session manager would pick
}

// --- params ---------------------------------------------------------------

void AddIntArray(spa_pod_builder* b, const std::vector<uint32_t>& values) {
    // The frame remembers where the array began, and the pop closes it there. A caller that wants
    // the array as a property's value writes the property's key just before.
    spa_pod_frame f;
    spa_pod_builder_push_array(b, &f);
    for (uint32_t v : values) spa_pod_builder_int(b, static_cast<int32_t>(v));
    spa_pod_builder_pop(b, &f);
}

// Describes one profile in the caller's buffer, which must outlive the returned pod. The same
// function serves the list of profiles and the active one; `id` tells them apart.
spa_pod* BuildProfile(Card& c, spa_pod_builder* b, uint32_t id, uint32_t index) {
    const Profile& p = c.profiles[index];
    spa_pod_frame f[2];
    spa_pod_builder_push_object(b, &f[0], SPA_TYPE_OBJECT_ParamProfile, id);
    spa_pod_builder_add(b, SPA_PARAM_PROFILE_index, SPA_POD_Int(index), SPA_PARAM_PROFILE_name,
                        SPA_POD_String(p.name.c_str()), SPA_PARAM_PROFILE_description,
                        SPA_POD_String(p.description.c_str()), SPA_PARAM_PROFILE_priority,
                        SPA_POD_Int(p.priority), SPA_PARAM_PROFILE_available, SPA_POD_Id(availYes),
                        0);
    // The server wants the endpoints grouped by media class, so they are split by direction first.
    std::vector<uint32_t> sinks, sources;
    for (uint32_t e : p.endpoints) (kEndpoints[e].playback ? sinks : sources).push_back(e);
    spa_pod_builder_prop(b, SPA_PARAM_PROFILE_classes, 0);
    spa_pod_builder_push_struct(b, &f[1]);
    // The number of class structs that follow, which must match what the loop writes. Duplex gives
    // 2, one struct holding device 0 and one holding device 1; "off" gives 0 and no structs.
    spa_pod_builder_int(b, (sinks.empty() ? 0 : 1) + (sources.empty() ? 0 : 1));
    for (int pass = 0; pass < 2; ++pass) {
        const auto& list = pass == 0 ? sinks : sources;
        if (list.empty()) continue;
        spa_pod_frame g;
        spa_pod_builder_push_struct(b, &g);
        spa_pod_builder_string(b, pass == 0 ? "Audio/Sink" : "Audio/Source");
        spa_pod_builder_int(b, static_cast<int32_t>(list.size()));
        spa_pod_builder_string(b, "card.profile.devices");
        AddIntArray(b, list);
        spa_pod_builder_pop(b, &g);
    }
    spa_pod_builder_pop(b, &f[1]);
    // Only the active profile carries a save flag; the entries of the list of choices do without
    // it.
    if (id == SPA_PARAM_Profile)
        spa_pod_builder_add(b, SPA_PARAM_PROFILE_save, SPA_POD_Bool(false), 0);
    return static_cast<spa_pod*>(spa_pod_builder_pop(b, &f[0]));
}

// Here `index` is a position in Card::routes even for the active routes: BuildParam has already
// turned the list position into a route.
spa_pod* BuildRoute(Card& c, spa_pod_builder* b, uint32_t id, uint32_t index) {
    const Route& r = c.routes[index];
    spa_pod_frame f;
    spa_pod_builder_push_object(b, &f, SPA_TYPE_OBJECT_ParamRoute, id);
    spa_pod_builder_add(
        b, SPA_PARAM_ROUTE_index, SPA_POD_Int(index), SPA_PARAM_ROUTE_direction,
        SPA_POD_Id(kEndpoints[r.endpoint].playback ? SPA_DIRECTION_OUTPUT : SPA_DIRECTION_INPUT),
        SPA_PARAM_ROUTE_name, SPA_POD_String(r.name), SPA_PARAM_ROUTE_description,
        SPA_POD_String(r.description), SPA_PARAM_ROUTE_priority, SPA_POD_Int(r.priority),
        SPA_PARAM_ROUTE_available, SPA_POD_Id(r.available), 0);
    spa_pod_builder_prop(b, SPA_PARAM_ROUTE_profiles, 0);
    AddIntArray(b, r.profiles);
    spa_pod_builder_prop(b, SPA_PARAM_ROUTE_devices, 0);
    AddIntArray(b, {r.endpoint});
    // The list of choices says only what a port is. An active route also carries its present mute
    // and volumes, its endpoint and the profile it is active in.
    if (id == SPA_PARAM_Route) {
        const uint32_t positions[2] = {SPA_AUDIO_CHANNEL_FL, SPA_AUDIO_CHANNEL_FR};
        spa_pod_frame props;
        spa_pod_builder_prop(b, SPA_PARAM_ROUTE_props, 0);
        spa_pod_builder_push_object(b, &props, SPA_TYPE_OBJECT_Props, SPA_PARAM_Route);
        spa_pod_builder_add(
            b, SPA_PROP_mute, SPA_POD_Bool(c.muted[r.endpoint]), SPA_PROP_channelVolumes,
            SPA_POD_Array(sizeof(float), SPA_TYPE_Float, 2, c.volumes[r.endpoint]),
            SPA_PROP_channelMap, SPA_POD_Array(sizeof(uint32_t), SPA_TYPE_Id, 2, positions),
            SPA_PROP_volumeBase, SPA_POD_Float(1.0f), SPA_PROP_volumeStep,
            SPA_POD_Float(1.0f / 65536.0f), 0);
        spa_pod_builder_pop(b, &props);
        // Written after the inner object is closed, since these keys belong to the route and not
        // to its Props.
        spa_pod_builder_add(b, SPA_PARAM_ROUTE_device, SPA_POD_Int(r.endpoint),
                            SPA_PARAM_ROUTE_profile, SPA_POD_Int(c.activeProfile),
                            SPA_PARAM_ROUTE_save, SPA_POD_Bool(false), 0);
    }
    return static_cast<spa_pod*>(spa_pod_builder_pop(b, &f));
}

// The param at position `index` of the list `id`, or null past its end.
spa_pod* BuildParam(Card& c, spa_pod_builder* b, uint32_t id, uint32_t index) {
    switch (id) {
        case SPA_PARAM_EnumProfile:
            // The null past the end is what stops the loop in DeviceEnumParams.
            return index < c.profiles.size() ? BuildProfile(c, b, id, index) : nullptr;
        case SPA_PARAM_Profile:
            // A card has one active profile, so this list has a single entry.
            return index == 0 ? BuildProfile(c, b, id, c.activeProfile) : nullptr;
        case SPA_PARAM_EnumRoute:
            return index < c.routes.size() ? BuildRoute(c, b, id, index) : nullptr;
        case SPA_PARAM_Route: {
            // One active route per endpoint of the active profile. With duplex at the start, index
            // 0 is endpoint 0 on route 0 (speakers), index 1 is endpoint 1 on route 2
            // (microphone), and index 2 ends the list.
            const auto& eps = c.profiles[c.activeProfile].endpoints;
            return index < eps.size() ? BuildRoute(c, b, id, c.activeRoute[eps[index]]) : nullptr;
        }
    }
    return nullptr;
}

// --- the endpoints' nodes ---------------------------------------------------

void Announce(Card& c) {
    // Called after each bind, whichever comes last, so it checks everything itself. The latch
    // keeps a later profile switch, which binds new nodes, from printing a second "ready".
    if (c.announced || c.deviceId == SPA_ID_INVALID || c.nodesPending > 0) return;
    c.announced = true;
    std::printf("ready\n");
    // Standard output into a pipe is buffered in full, so without the flush a waiting test would
    // not see the line.
    std::fflush(stdout);
}

void OnNodeBound(void* data, uint32_t) {
    auto* c = static_cast<Card*>(data);
    // The count is unsigned; the test keeps it from wrapping around below zero.
    if (c->nodesPending > 0) --c->nodesPending;
    Announce(*c);
}

// The events' tables are filled by assignment: the headers add members in
// later versions, which designated initializers would each have to name.
pw_proxy_events ProxyEvents(void (*bound)(void*, uint32_t)) {
    // Zeroed first, so each event not set here stays null and PipeWire passes over it.
    pw_proxy_events e{};
    e.version = PW_VERSION_PROXY_EVENTS;
    e.bound = bound;
    return e;
}

// A listener keeps a pointer to its table, not a copy, so the table needs to live as long as the
// program.
const pw_proxy_events kNodeProxyEvents = ProxyEvents(OnNodeBound);

// Lives in the proxy's user data, so each node's hook lasts exactly as long as its proxy and needs
// no freeing of its own.
struct NodeListener {
    spa_hook hook;
};

void MakeNodes(Card& c) {
    // The old nodes go first because the new profile may use the same endpoint: going from duplex
    // to analogue output makes a node with the same name again.
    for (pw_proxy* n : c.nodes) pw_proxy_destroy(n);
    c.nodes.clear();
    // The destroyed proxies will report no more binds, so the count starts afresh.
    c.nodesPending = 0;
    for (uint32_t e : c.profiles[c.activeProfile].endpoints) {
        const Endpoint& ep = kEndpoints[e];
        // With the default name, endpoint 0 becomes "ovq_output.ovq_card.analog-stereo" and
        // endpoint 1 "ovq_input.ovq_card.analog-stereo-input".
        std::string nodeName =
            (ep.playback ? "ovq_output." : "ovq_input.") + c.name + "." + ep.suffix;
        std::string nodeDescription = c.description + " " + ep.description;
        // The properties copy their strings, so the temporaries from to_string need to last only
        // for this call. The null ends the list of pairs.
        pw_properties* props = pw_properties_new(
            "factory.name", "support.null-audio-sink", PW_KEY_MEDIA_CLASS,
            ep.playback ? "Audio/Sink" : "Audio/Source", PW_KEY_NODE_NAME, nodeName.c_str(),
            PW_KEY_NODE_DESCRIPTION, nodeDescription.c_str(), "audio.position", "[ FL FR ]",
            "card.profile.device", std::to_string(e).c_str(), PW_KEY_DEVICE_ID,
            std::to_string(c.deviceId).c_str(), "priority.session", "1000", nullptr);
        auto* node = static_cast<pw_proxy*>(
            pw_core_create_object(c.core, "adapter", PW_TYPE_INTERFACE_Node, PW_VERSION_NODE,
                                  &props->dict, sizeof(NodeListener)));
        pw_properties_free(props);
        if (node == nullptr) {
            std::fprintf(stderr, "pipewire_test_card: cannot create the node %s\n",
                         nodeName.c_str());
            continue;
        }
        auto* l = static_cast<NodeListener*>(pw_proxy_get_user_data(node));
        pw_proxy_add_listener(node, &l->hook, &kNodeProxyEvents, &c);
        c.nodes.push_back(node);
        // The bound event comes from the loop, which runs again only after this function returns,
        // so it cannot arrive before it is counted.
        ++c.nodesPending;
    }
}

// --- the device -------------------------------------------------------------

void EmitInfo(Card& c, bool full) {
    // The items, the dictionary and the info are all on the stack and valid only during the
    // emission; a listener must copy what it wants to keep.
    spa_dict_item items[] = {
        {PW_KEY_MEDIA_CLASS, "Audio/Device"},
        {PW_KEY_DEVICE_NAME, c.name.c_str()},
        {PW_KEY_DEVICE_DESCRIPTION, c.description.c_str()},
        {PW_KEY_DEVICE_API, "oviquel-test"},
        {"device.form-factor", c.formFactor},
        {PW_KEY_DEVICE_BUS, c.bus},
    };
    spa_dict dict = SPA_DICT_INIT_ARRAY(items);
    spa_device_info info = SPA_DEVICE_INFO_INIT();
    info.change_mask = SPA_DEVICE_CHANGE_MASK_PARAMS;
    // The properties do not change after the start, so they are sent only to a new listener.
    if (full) info.change_mask |= SPA_DEVICE_CHANGE_MASK_PROPS;
    info.props = &dict;
    info.params = c.params;
    info.n_params = SPA_N_ELEMENTS(c.params);
    spa_device_emit_info(&c.hooks, &info);
}

// Tells the server that a list changed, so that it reads it again: the
// server reads again the lists whose flags differ from what it last saw.
void Changed(Card& c, std::initializer_list<uint32_t> which) {
    for (uint32_t i : which) {
        c.params[i].user++;
        // Flipped rather than set: at a second change a bit already set would look the same, and
        // the server would not read the list again.
        c.params[i].flags ^= SPA_PARAM_INFO_SERIAL;
    }
    EmitInfo(c, false);
}

int DeviceAddListener(void* object, spa_hook* listener, const spa_device_events* events,
                      void* data) {
    auto* c = static_cast<Card*>(object);
    spa_hook_list save;
    // For a moment the new listener is alone on the list, so the full information goes to it and
    // not again to those already there; the join puts them back.
    spa_hook_list_isolate(&c->hooks, &save, listener, events, data);
    EmitInfo(*c, true);
    spa_hook_list_join(&c->hooks, &save);
    return 0;
}

int DeviceSync(void* object, int seq) {
    auto* c = static_cast<Card*>(object);
    // The device's methods finish their work before they return, so a sync can be answered at once
    // under the caller's number.
    spa_device_emit_result(&c->hooks, seq, 0, 0, nullptr);
    return 0;
}

// Sends up to `num` params from position `start`, each as a result event before the return. With
// start 1 and num 2 on the four routes, it sends positions 1 and 2, the last with next at 3, where
// the caller can go on.
int DeviceEnumParams(void* object, int seq, uint32_t id, uint32_t start, uint32_t num,
                     const spa_pod* filter) {
    auto* c = static_cast<Card*>(object);
    // The count is compared only after it is raised, so a zero would not match and the whole list
    // would go out.
    if (num == 0) return -EINVAL;
    spa_result_device_params result{};
    result.id = id;
    result.next = start;
    uint32_t count = 0;
    for (;;) {
        // A new buffer each round: the result points into it, so listeners must use the param
        // while the event is being sent.
        uint8_t buffer[8192];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        // Moves `next` on before anything can skip the round; otherwise a param that the filter
        // rejects would be tried again for ever.
        result.index = result.next++;
        spa_pod* param = BuildParam(*c, &b, id, result.index);
        if (param == nullptr) break;
        // A param that does not match the filter is left out and does not count towards `num`.
        if (spa_pod_filter(&b, &result.param, param, filter) < 0) continue;
        spa_device_emit_result(&c->hooks, seq, 0, SPA_RESULT_TYPE_DEVICE_PARAMS, &result);
        if (++count == num) break;
    }
    return 0;
}

// Gives each endpoint its highest-ranking route that is not marked unavailable, whether or not the
// profile uses the endpoint. Even with headphones plugged in, the analogue sink gets the speakers,
// 10000 against 9000, so a profile change undoes an earlier choice of headphones.
void ChooseBestRoutes(Card& c) {
    for (uint32_t e = 0; e < SPA_N_ELEMENTS(c.activeRoute); ++e) {
        int best = -1;
        for (uint32_t r = 0; r < c.routes.size(); ++r) {
            const Route& route = c.routes[r];
            if (route.endpoint != e || route.available == availNo) continue;
            // The strict comparison leaves the earlier route in place on a tie.
            if (best < 0 || route.priority > c.routes[best].priority) best = static_cast<int>(r);
        }
        // An endpoint without a usable route keeps the one it had, so activeRoute stays a valid
        // position.
        if (best >= 0) c.activeRoute[e] = static_cast<uint32_t>(best);
    }
}

int SetProfile(Card& c, const spa_pod* param) {
    int32_t index = -1;
    if (param == nullptr || spa_pod_parse_object(param, SPA_TYPE_OBJECT_ParamProfile, nullptr,
                                                 SPA_PARAM_PROFILE_index, SPA_POD_Int(&index)) < 0)
        return -EINVAL;
    // The sign is tested before the cast, which would turn -1 into a huge position.
    if (index < 0 || static_cast<uint32_t>(index) >= c.profiles.size()) return -EINVAL;
    // Refused before anything is changed, so the old profile and its nodes go on as they were.
    if (c.profiles[index].refuses) {
        std::fprintf(stderr, "pipewire_test_card: refusing the profile %s\n",
                     c.profiles[index].name.c_str());
        return -EIO;
    }
    // Setting the active profile again must not destroy and remake its nodes.
    if (static_cast<uint32_t>(index) != c.activeProfile) {
        c.activeProfile = static_cast<uint32_t>(index);
        // Done before Changed, which makes the server read the routes again.
        ChooseBestRoutes(c);
        MakeNodes(c);
    }
    // The active routes are listed per endpoint of the active profile, so they change along with
    // it. This is sent even when the profile was already active.
    Changed(c, {kParamProfile, kParamRoute});
    return 0;
}

// A volume or mute set on the route (a volume set on the card's sink).
void SetVolume(Card& c, uint32_t endpoint, const spa_pod* props) {
    // The cast itself reads nothing; `object` is used only after the type check that follows.
    const spa_pod_object* object = reinterpret_cast<const spa_pod_object*>(props);
    if (!spa_pod_is_object_type(props, SPA_TYPE_OBJECT_Props)) return;
    const spa_pod_prop* prop;
    SPA_POD_OBJECT_FOREACH(object, prop) {
        if (prop->key == SPA_PROP_mute) {
            bool muted = c.muted[endpoint];
            // A value that is not a boolean leaves the mute as it was.
            if (spa_pod_get_bool(&prop->value, &muted) == 0) c.muted[endpoint] = muted;
        } else if (prop->key == SPA_PROP_channelVolumes) {
            float values[2];
            // Copies two values at most, and none when the array holds another type, which leaves
            // the volumes alone.
            const uint32_t n =
                spa_pod_copy_array(&prop->value, SPA_TYPE_Float, values, SPA_N_ELEMENTS(values));
            for (uint32_t i = 0; i < n; ++i) c.volumes[endpoint][i] = values[i];
            // A single value stands for both channels: 0.5 alone sets left and right to 0.5.
            if (n == 1) c.volumes[endpoint][1] = values[0];
        }
    }
}

int SetRoute(Card& c, const spa_pod* param) {
    int32_t index = -1, device = -1;
    spa_pod* props = nullptr;
    // The props are optional: a request without them changes the port and keeps the volume and
    // mute.
    if (param == nullptr ||
        spa_pod_parse_object(param, SPA_TYPE_OBJECT_ParamRoute, nullptr, SPA_PARAM_ROUTE_index,
                             SPA_POD_Int(&index), SPA_PARAM_ROUTE_device, SPA_POD_Int(&device),
                             SPA_PARAM_ROUTE_props, SPA_POD_OPT_Pod(&props)) < 0)
        return -EINVAL;
    if (index < 0 || static_cast<uint32_t>(index) >= c.routes.size()) return -EINVAL;
    const Route& r = c.routes[index];
    // The route must belong to the device named with it: route 3 (HDMI) with device 0 is turned
    // down before anything changes.
    if (static_cast<int32_t>(r.endpoint) != device) return -EINVAL;
    c.activeRoute[r.endpoint] = static_cast<uint32_t>(index);
    if (props != nullptr) SetVolume(c, r.endpoint, props);
    Changed(c, {kParamRoute});
    return 0;
}

// Takes only the two params that main marks as writable; the flags argument is not used.
int DeviceSetParam(void* object, uint32_t id, uint32_t, const spa_pod* param) {
    auto* c = static_cast<Card*>(object);
    switch (id) {
        case SPA_PARAM_Profile:
            return SetProfile(*c, param);
        case SPA_PARAM_Route:
            return SetRoute(*c, param);
    }
    return -ENOENT;
}

const spa_device_methods kDeviceMethods = {
    .version = SPA_VERSION_DEVICE_METHODS,
    .add_listener = DeviceAddListener,
    .sync = DeviceSync,
    .enum_params = DeviceEnumParams,
    .set_param = DeviceSetParam,
};

void OnDeviceBound(void* data, uint32_t global) {
    auto* c = static_cast<Card*>(data);
    // The id must be stored first, since MakeNodes writes it into each node and Announce tests it.
    c->deviceId = global;
    MakeNodes(*c);
    // Prints at once only if the profile needs no nodes; otherwise the last OnNodeBound does it.
    Announce(*c);
}

const pw_proxy_events kDeviceProxyEvents = ProxyEvents(OnDeviceBound);

// --- the headphone jack and the end ----------------------------------------

void SetHeadphones(Card& c, uint32_t available) {
    // Position 1 is the headphones, by the order in BuildCard.
    Route& r = c.routes[1];
    // A repeated signal changes nothing and tells the server nothing.
    if (r.available == available) return;
    r.available = available;
    // The availability stands in both lists. The active route is left alone: plugging in only
    // makes the port available, and choosing it is up to the session manager or a client.
    Changed(c, {kParamEnumRoute, kParamRoute});
}

// The loop delivers signals as ordinary callbacks, not in a signal handler, so this can change the
// card and emit events freely.
void OnPlug(void* data, int) {
    SetHeadphones(*static_cast<Card*>(data), availYes);
}
void OnUnplug(void* data, int) {
    SetHeadphones(*static_cast<Card*>(data), availNo);
}
void OnQuit(void* data, int) {
    // Only makes pw_main_loop_run return; main then does the cleaning up.
    pw_main_loop_quit(static_cast<Card*>(data)->loop);
}

void OnCoreError(void* data, uint32_t id, int, int res, const char* message) {
    auto* c = static_cast<Card*>(data);
    std::fprintf(stderr, "pipewire_test_card: error on %u: %s (%s)\n", id, message,
                 spa_strerror(res));
    // An error on the core, such as a lost connection, ends the program; an error on another
    // object is only printed.
    if (id == PW_ID_CORE) pw_main_loop_quit(c->loop);
}

pw_core_events CoreEvents() {
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.error = OnCoreError;
    return e;
}

const pw_core_events kCoreEvents = CoreEvents();

}  // namespace

int main(int argc, char** argv) {
    Card c;
    int many = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that takes a value counts only if one follows, so a trailing "--name" ends in
        // the usage message and exit code 2.
        if (i + 1 < argc && a == "--name") {
            c.name = argv[++i];
        } else if (i + 1 < argc && a == "--description") {
            c.description = argv[++i];
        } else if (i + 1 < argc && a == "--many") {
            // Text that is not a number gives 0, and so no extra profiles.
            many = std::atoi(argv[++i]);
        } else if (a == "--headset") {
            c.formFactor = "headset";
            c.bus = "bluetooth";
        } else {
            std::fprintf(stderr,
                         "usage: pipewire_test_card [--name NAME] [--description TEXT] "
                         "[--many N] [--headset]\n");
            return 2;
        }
    }
    BuildCard(c, many);

    // Blocked before PipeWire starts its threads, which inherit the mask, so
    // that the signals reach only the loop's signal sources.
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGUSR1, SIGUSR2, SIGTERM, SIGINT}) sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    pw_init(&argc, &argv);
    c.loop = pw_main_loop_new(nullptr);
    pw_loop* loop = pw_main_loop_get_loop(c.loop);
    pw_loop_add_signal(loop, SIGUSR1, OnPlug, &c);
    pw_loop_add_signal(loop, SIGUSR2, OnUnplug, &c);
    pw_loop_add_signal(loop, SIGTERM, OnQuit, &c);
    pw_loop_add_signal(loop, SIGINT, OnQuit, &c);
    c.context = pw_context_new(loop, nullptr, 0);
    c.core = c.context ? pw_context_connect(c.context, nullptr, 0) : nullptr;
    if (c.core == nullptr) {
        std::fprintf(stderr, "pipewire_test_card: cannot connect to PipeWire\n");
        return 1;
    }
    pw_core_add_listener(c.core, &c.coreListener, &kCoreEvents, &c);

    // The params, the hook list and the interface must be ready before the export, which adds a
    // listener and so makes DeviceAddListener send them.
    c.params[kParamEnumProfile] = SPA_PARAM_INFO(SPA_PARAM_EnumProfile, SPA_PARAM_INFO_READ);
    c.params[kParamProfile] = SPA_PARAM_INFO(SPA_PARAM_Profile, SPA_PARAM_INFO_READWRITE);
    c.params[kParamEnumRoute] = SPA_PARAM_INFO(SPA_PARAM_EnumRoute, SPA_PARAM_INFO_READ);
    c.params[kParamRoute] = SPA_PARAM_INFO(SPA_PARAM_Route, SPA_PARAM_INFO_READWRITE);
    spa_hook_list_init(&c.hooks);
    // The last argument is what comes back as `object` in each device method, hence the casts to
    // Card there.
    c.device.iface =
        SPA_INTERFACE_INIT(SPA_TYPE_INTERFACE_Device, SPA_VERSION_DEVICE, &kDeviceMethods, &c);

    pw_properties* props =
        pw_properties_new(PW_KEY_MEDIA_CLASS, "Audio/Device", PW_KEY_DEVICE_NAME, c.name.c_str(),
                          PW_KEY_DEVICE_DESCRIPTION, c.description.c_str(), PW_KEY_DEVICE_API,
                          "oviquel-test", "device.form-factor", "internal", nullptr);
    c.deviceProxy = pw_core_export(c.core, SPA_TYPE_INTERFACE_Device, &props->dict, &c.device, 0);
    pw_properties_free(props);
    if (c.deviceProxy == nullptr) {
        std::fprintf(stderr, "pipewire_test_card: cannot export the device\n");
        return 1;
    }
    // Nothing is missed by listening only now, since the bound event is handled once the loop
    // runs.
    pw_proxy_add_listener(c.deviceProxy, &c.deviceProxyListener, &kDeviceProxyEvents, &c);

    pw_main_loop_run(c.loop);

    // Taken down in reverse order of making: proxies before their core, the core before its
    // context, the context before the loop it runs on.
    for (pw_proxy* n : c.nodes) pw_proxy_destroy(n);
    pw_proxy_destroy(c.deviceProxy);
    pw_core_disconnect(c.core);
    pw_context_destroy(c.context);
    pw_main_loop_destroy(c.loop);
    pw_deinit();
    return 0;
}
