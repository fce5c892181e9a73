// What a row shows for an endpoint's name: one line, with every control
// character (line ends and tabs among them) shown as a space, and the
// system's own name for the endpoint where the name would show nothing.
#pragma once

#include <string>

#include "audio/audio_device.h"

// UTF-8 in, UTF-8 out; a sequence that is not UTF-8 is kept as it is.
std::string OneLine(const std::string& text);
// True when nothing in text would leave ink: only spaces, control
// characters and characters drawn with no width (zero-width spaces and
// joiners, direction marks, variation selectors, the byte-order mark), or
// nothing at all.
bool ShowsNothing(const std::string& text);
std::string ShownName(const AudioDevice& device);
// Whether the font atlas can draw text as it is: ASCII only. Other text is
// shaped, where the platform can (platform/text_lines.h).
bool IsAscii(const std::string& text);
