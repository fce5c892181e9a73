/*
 * Joins an endpoint's kind and server name into one text id and splits it again. Both directions
 * read the same prefix table, so an id made from a non-empty name parses back to the same kind and
 * name.
 */
#include "platform/linux/pulse/endpoint_id.h"

#include <array>
#include <string_view>

namespace {

struct Prefix {
    EndpointKind kind;
    std::string_view text;
};

constexpr std::array<Prefix, 4> prefixes{{
    {EndpointKind::sink, "sink:"},
    {EndpointKind::source, "source:"},
    {EndpointKind::cardSink, "card-sink:"},
    {EndpointKind::cardSource, "card-source:"},
}};

}  // namespace

std::string MakeEndpointId(EndpointKind kind, const std::string& name) {
    for (const Prefix& prefix : prefixes) {
        if (prefix.kind == kind) return std::string(prefix.text) + name;
    }
    return {};
}

// "card-sink:a:b" gives cardSink and "a:b": the prefix must stand at the start, and later colons
// stay in the name. A bare "sink:" gives nullopt.
std::optional<EndpointName> ParseEndpointId(const std::string& id) {
    for (const Prefix& prefix : prefixes) {
        if (id.size() > prefix.text.size() && id.compare(0, prefix.text.size(), prefix.text) == 0) {
            return EndpointName{prefix.kind, id.substr(prefix.text.size())};
        }
    }
    return std::nullopt;
}

Flow FlowOf(EndpointKind kind) {
    return kind == EndpointKind::sink || kind == EndpointKind::cardSink ? Flow::playback
                                                                        : Flow::recording;
}
