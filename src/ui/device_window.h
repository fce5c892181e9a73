#pragma once

#include <string>
#include <vector>

#include <imgui.h>

#include "desktop/application_data.h"
#include "audio/audio_device.h"

// Draws one device window with its table; returns the window's size.
ImVec2 DrawDeviceWindow(ApplicationData& appData, std::vector<AudioDevice>& devices,
                        const char* title);
// The height a device window takes when it fits its content, as last laid
// out; 0 before its first frame.
float DeviceWindowFitHeight(const char* title);
// A small icon button with its tooltip, or an invisible placeholder of the
// glyph's size.
bool IconButton(const std::string& prefix, const std::string& key, const char* glyph, bool visible,
                const char* tooltip = nullptr);
// A small button that Tab stops at, as at every control of the rows.
bool TabStopButton(const char* label);
// One line of text in any script (a shaped line where the platform shapes
// it), avail wide at most: a longer one ends in an ellipsis and shows whole
// in a tooltip. Never read as a format string.
void DrawTextLine(const std::string& text, float avail);
// The dot in front of the next item.
void DrawDefaultMarker(float radius, ImU32 color);
