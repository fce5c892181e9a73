#pragma once

#include <imgui.h>

#include "desktop/application_data.h"
#include "window/draw_data.h"

// Draws the main menu bar; its size, or (0, 0) when it did not open.
ImVec2 DrawMenuBar(DrawData& drawData, ApplicationData& appData);
