// Endpoint ids: what the program keys its records by, built from the sound
// server's own names so they stay the same across rebuilds, reconnections and
// runs. Sink and source names are separate namespaces on the server, so the
// kind is part of the id:
//   L"sink:<sink name>"          a render endpoint
//   L"source:<source name>"      a capture endpoint (never a monitor)
//   L"card-sink:<card name>"     the render side of a card whose profile is off
//   L"card-source:<card name>"   the capture side of such a card
#pragma once

#include <optional>
#include <string>

#include "platform/linux/mmdevice.h"

enum class EndpointKind { sink, source, cardSink, cardSource };

struct EndpointName {
    EndpointKind kind;
    std::string name;  // UTF-8, as the server has it
};

std::wstring MakeEndpointId(EndpointKind kind, const std::string& name);
// nullopt for text that is not one of our ids.
std::optional<EndpointName> ParseEndpointId(const std::wstring& id);
EDataFlow FlowOf(EndpointKind kind);
