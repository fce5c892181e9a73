// How the sound server's view of a device becomes an endpoint's state bits.
//
// A sink or source the server lists is active whether it is running, idle or
// suspended: a suspended device starts again as soon as something plays.
// It is unplugged when its active port is known to be unavailable (a jack
// with nothing in it). The server has no disabled sinks or sources; the
// nearest thing is a card whose profile is off, which then has none at all.
// Such a card stands as one disabled endpoint per side that it has ports
// for, so the user still sees it in the list of disabled devices.
#pragma once

#include <pulse/introspect.h>

#include "platform/audio_endpoints.h"

template <class DeviceInfo>  // pa_sink_info or pa_source_info
uint32_t EndpointStateOf(const DeviceInfo& info) {
    if (info.active_port != nullptr && info.active_port->available == PA_PORT_AVAILABLE_NO) {
        return EndpointState::unplugged;
    }
    return EndpointState::active;
}

struct CardSides {
    bool render = false;
    bool capture = false;
};

// The sides of a card that stand as disabled endpoints: none unless its
// profile is off, then each side that has a port.
CardSides DisabledCardSides(const pa_card_info& card);
