// How a row shows what kind of device its endpoint is: a glyph of the icon
// font and the words of its tooltip. A device reached over Bluetooth shows
// the Bluetooth glyph whatever its kind; one of no known kind shows the
// speaker or the microphone of its flow.
#pragma once

#include <string>

#include "platform/audio_endpoints.h"
#include "ui/icons.h"

struct DeviceKindLook {
    const Icon& icon;
    std::string text;
};

inline DeviceKindLook LookOfKind(FormFactor kind, bool bluetooth, Flow flow) {
    const bool recording = flow == Flow::recording;
    const Icon* icon = recording ? &microphoneIcon : &speakerIcon;
    const char* text = recording ? "Recording device" : "Playback device";
    switch (kind) {
        case FormFactor::speakers:
            icon = &speakersIcon, text = "Speakers";
            break;
        case FormFactor::headphones:
            icon = &headphonesIcon, text = "Headphones";
            break;
        case FormFactor::headset:
            icon = &headsetIcon, text = "Headset";
            break;
        case FormFactor::handset:
            icon = &handsetIcon, text = "Handset";
            break;
        case FormFactor::microphone:
            icon = &microphoneIcon, text = "Microphone";
            break;
        case FormFactor::lineLevel:
            icon = &lineIcon, text = recording ? "Line in" : "Line out";
            break;
        case FormFactor::digital:
            icon = &digitalIcon, text = "Digital (S/PDIF)";
            break;
        case FormFactor::hdmi:
            icon = &displayIcon, text = "HDMI or display";
            break;
        case FormFactor::network:
            icon = &networkIcon, text = "Network device";
            break;
        case FormFactor::unknown:
            break;
    }
    if (!bluetooth) return {*icon, text};
    if (kind == FormFactor::unknown) return {bluetoothIcon, "Bluetooth device"};
    std::string words = text;
    // "Headset" reads "Bluetooth headset"; an initialism keeps its capitals.
    if (words[1] >= 'a' && words[1] <= 'z') words[0] = static_cast<char>(words[0] - 'A' + 'a');
    return {bluetoothIcon, "Bluetooth " + words};
}
