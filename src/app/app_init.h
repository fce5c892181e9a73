// The init callback the window host runs before it first shows the window.
#pragma once

#include "desktop/application_data.h"
#include "window/draw_data.h"

void AppInit(DrawData& drawData, ApplicationData& appData);
