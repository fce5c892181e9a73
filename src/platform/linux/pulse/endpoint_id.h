// Endpoint ids: what the program keys its records by, built from the sound
// server's own names so they stay the same across rebuilds, reconnections and
// runs. Sink and source names are separate namespaces on the server, so the
// kind is part of the id:
//   "sink:<sink name>"          a playback endpoint
//   "source:<source name>"      a recording endpoint (never a monitor)
//   "card-sink:<card name>"     the playback side of a card whose profile is off
//   "card-source:<card name>"   the recording side of such a card
#pragma once

#include <optional>
#include <string>

#include "platform/audio_endpoints.h"

enum class EndpointKind { sink, source, cardSink, cardSource };

struct EndpointName {
    EndpointKind kind;
    std::string name;  // UTF-8, as the server has it
};

std::string MakeEndpointId(EndpointKind kind, const std::string& name);
// nullopt for text that is not one of our ids.
std::optional<EndpointName> ParseEndpointId(const std::string& id);
Flow FlowOf(EndpointKind kind);
