// The failure codes of the Linux audio service. They are the ones Windows
// gives for the same failures, so the program's failure lines read the same
// on both systems.
#pragma once

#include <cstdint>

#include "platform/audio_endpoints.h"

namespace audio_codes {
inline constexpr AudioResult serviceNotRunning = static_cast<int32_t>(0x88890010);
inline constexpr AudioResult deviceInvalidated = static_cast<int32_t>(0x88890004);
inline constexpr AudioResult invalidArgument = static_cast<int32_t>(0x80070057);
inline constexpr AudioResult notFound = static_cast<int32_t>(0x80070490);
inline constexpr AudioResult failed = static_cast<int32_t>(0x80004005);
inline constexpr AudioResult timedOut = static_cast<int32_t>(0x800705B4);  // ERROR_TIMEOUT
}  // namespace audio_codes
