// Which endpoint a "next device" hotkey makes the default.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/audio_device.h"

// The first active endpoint after the current default (of the device role)
// in list order, the order on screen, wrapping around after the last and
// passing over the ids in leftOut (UTF-8). With no default, the first such
// endpoint. Null when none other than the default qualifies. From an
// endpoint that is listed, the cycle goes on from it instead of the default:
// a switch asked for and not yet made. The caller holds the model's lock.
const AudioDevice* NextInCycle(const std::vector<AudioDevice>& devices,
                               const std::set<std::string>& leftOut,
                               const std::optional<std::string>& from = std::nullopt);
