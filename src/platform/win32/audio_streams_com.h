// The seam by which the Windows tests put a Core Audio double, and a double
// of the audio policy config factory, under the stream service.
#pragma once

#include <memory>

#include "platform/audio_streams.h"
#include "platform/win32/audio_policy_config.h"
#include "platform/win32/win32_system.h"

#include <audioclient.h>
#include <audiopolicy.h>

// The service over an enumerator that the caller made; it takes the caller's
// reference. refusal is set to the one line to print when the system cannot
// list sessions at all (then the service lists none). activate reaches the
// audio policy config factory, once, here; without it nothing moves.
// StartAudioStreams makes the system's enumerator and passes
// ActivateAudioPolicyConfig.
std::unique_ptr<AudioStreams> AudioStreamsOver(IMMDeviceEnumerator* enumerator,
                                               std::string* refusal,
                                               const PolicyConfigActivation& activate);
