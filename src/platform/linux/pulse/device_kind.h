// What kind of device a sink or source is, from what the server says of it:
// its device.form_factor first, else its device.icon_name, else an HDMI
// profile or port; whether it is reached over Bluetooth comes from its
// device.bus (or a "-bluetooth" icon name) whatever the form factor says.
#pragma once

#include <pulse/proplist.h>

#include "platform/audio_endpoints.h"

// Each may be null where the server gives no such property.
struct DeviceKindProperties {
    const char* formFactor = nullptr;
    const char* iconName = nullptr;
    const char* bus = nullptr;
    const char* profileName = nullptr;  // the device's profile, or its active port
};

struct DeviceKind {
    FormFactor formFactor = FormFactor::unknown;
    bool bluetooth = false;
};

// A recording device that names no kind of its own beyond being built in
// (internal, computer, ...) is a microphone.
DeviceKind DeviceKindOf(const DeviceKindProperties& properties, Flow flow);

// The properties of a sink's or source's proplist, with its active port's
// name standing in for a profile that the proplist lacks.
DeviceKindProperties DeviceKindPropertiesOf(const pa_proplist* properties,
                                            const char* activePortName);
