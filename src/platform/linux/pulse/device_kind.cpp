/*
 * Turns the text properties of a sink or source into a form factor and a Bluetooth flag.
 * DeviceKindPropertiesOf collects the strings from a proplist, and DeviceKindOf matches them
 * against the two constant tables through Lookup. Each later property is tried only while the form
 * factor is still unknown. No state is kept between calls.
 */
#include "platform/linux/pulse/device_kind.h"

#include <string_view>

namespace {

struct Named {
    std::string_view name;
    FormFactor formFactor;
};

// The values of device.form_factor that PulseAudio and PipeWire give. The
// built-in, car, portable and computer kinds play through speakers.
constexpr Named formFactors[] = {
    {"speaker", FormFactor::speakers},  {"internal", FormFactor::speakers},
    {"computer", FormFactor::speakers}, {"car", FormFactor::speakers},
    {"portable", FormFactor::speakers}, {"headphone", FormFactor::headphones},
    {"headset", FormFactor::headset},   {"hands-free", FormFactor::headset},
    {"handset", FormFactor::handset},   {"microphone", FormFactor::microphone},
    {"webcam", FormFactor::microphone}, {"tv", FormFactor::hdmi},
    {"hifi", FormFactor::lineLevel},
};

// Icon names are freedesktop names, often with a suffix of their own
// ("audio-headset-bluetooth", "audio-card-pci"); the first word pair counts.
constexpr Named iconNames[] = {
    {"audio-headphones", FormFactor::headphones},       {"audio-headset", FormFactor::headset},
    {"audio-speakers", FormFactor::speakers},           {"video-display", FormFactor::hdmi},
    {"audio-input-microphone", FormFactor::microphone}, {"phone", FormFactor::handset},
};

// Returns the first match in table order, or unknown. With prefix set, a longer value also matches
// if a dash follows the entry's name: "audio-headset-bluetooth" matches "audio-headset", but
// "audio-headsets" does not.
FormFactor Lookup(const Named* begin, const Named* end, std::string_view value, bool prefix) {
    for (const Named* entry = begin; entry != end; ++entry) {
        if (value == entry->name) return entry->formFactor;
        // The size test comes first because it keeps the index of the dash within the value.
        if (prefix && value.size() > entry->name.size() && value.starts_with(entry->name) &&
            value[entry->name.size()] == '-') {
            return entry->formFactor;
        }
    }
    return FormFactor::unknown;
}

// A string_view must not be built from a null pointer, so an absent property becomes an empty
// view, which matches no table entry.
std::string_view Text(const char* text) {
    return text != nullptr ? std::string_view(text) : std::string_view();
}

}  // namespace

DeviceKind DeviceKindOf(const DeviceKindProperties& properties, Flow flow) {
    DeviceKind kind;
    const std::string_view icon = Text(properties.iconName);
    kind.bluetooth = Text(properties.bus) == "bluetooth" || icon.ends_with("-bluetooth");
    kind.formFactor =
        Lookup(std::begin(formFactors), std::end(formFactors), Text(properties.formFactor), false);
    if (kind.formFactor == FormFactor::unknown) {
        kind.formFactor = Lookup(std::begin(iconNames), std::end(iconNames), icon, true);
    }
    // The word may stand anywhere but must be lower case: "output:hdmi-stereo" matches.
    if (kind.formFactor == FormFactor::unknown &&
        Text(properties.profileName).find("hdmi") != std::string_view::npos) {
        kind.formFactor = FormFactor::hdmi;
    }
    // A microphone built into a laptop or a car kit is no speaker.
    if (flow == Flow::recording && kind.formFactor == FormFactor::speakers) {
        kind.formFactor = FormFactor::microphone;
    }
    return kind;
}

// The result borrows its strings from the proplist and activePortName, so use it before either is
// changed or freed.
DeviceKindProperties DeviceKindPropertiesOf(const pa_proplist* properties,
                                            const char* activePortName) {
    DeviceKindProperties kind;
    kind.formFactor = pa_proplist_gets(properties, PA_PROP_DEVICE_FORM_FACTOR);
    kind.iconName = pa_proplist_gets(properties, PA_PROP_DEVICE_ICON_NAME);
    kind.bus = pa_proplist_gets(properties, PA_PROP_DEVICE_BUS);
    kind.profileName = pa_proplist_gets(properties, PA_PROP_DEVICE_PROFILE_NAME);
    if (kind.profileName == nullptr) kind.profileName = activePortName;
    return kind;
}
