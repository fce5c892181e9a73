#include "platform/linux/pulse/endpoint_id.h"

#include <array>

#include "platform/linux/process.h"

namespace {

struct Prefix {
    EndpointKind kind;
    const wchar_t* text;
};

constexpr std::array<Prefix, 4> prefixes{{
    {EndpointKind::sink, L"sink:"},
    {EndpointKind::source, L"source:"},
    {EndpointKind::cardSink, L"card-sink:"},
    {EndpointKind::cardSource, L"card-source:"},
}};

}  // namespace

std::wstring MakeEndpointId(EndpointKind kind, const std::string& name) {
    for (const Prefix& prefix : prefixes) {
        if (prefix.kind == kind) return prefix.text + WideFromUtf8(name);
    }
    return {};
}

std::optional<EndpointName> ParseEndpointId(const std::wstring& id) {
    for (const Prefix& prefix : prefixes) {
        const std::wstring text = prefix.text;
        if (id.size() > text.size() && id.compare(0, text.size(), text) == 0) {
            return EndpointName{prefix.kind, Utf8FromWide(id.substr(text.size()))};
        }
    }
    return std::nullopt;
}

EDataFlow FlowOf(EndpointKind kind) {
    return kind == EndpointKind::sink || kind == EndpointKind::cardSink ? eRender : eCapture;
}
