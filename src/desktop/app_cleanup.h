// The cleanup callback the window host runs once its frame loop has ended.
#pragma once

#include "desktop/application_data.h"
#include "window/draw_data.h"

void AppCleanup(DrawData& drawData, ApplicationData& appData);
