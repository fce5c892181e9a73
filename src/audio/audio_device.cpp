/*
 * Compares a record with an endpoint id for the lists' searches.
 */
#include "audio/audio_device.h"

bool MatchesId(const AudioDevice& device, const std::string& id) {
    return !device.id.empty() && device.id == id;
}
