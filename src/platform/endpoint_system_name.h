// The name the system itself knows an endpoint by, for a row whose own name
// shows nothing (only spaces or zero-width characters).
//
// Linux: the sink's, source's or card's name on the sound server, which is
// in the endpoint's id after its kind ("sink:alsa_output.pci-0000_00_1f.3").
// Windows: the endpoint's id, the one name the system never leaves empty.
// Any thread; no call to the system.
#pragma once

#include <string>

// id: the endpoint's id in UTF-8.
std::string EndpointSystemName(const std::string& id);
