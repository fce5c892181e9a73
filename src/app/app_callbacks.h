// The three application callbacks the window host runs.
#pragma once

#include "app/application_data.h"
#include "window/draw_data.h"

void AppInit(DrawData& drawData, ApplicationData& appData);     // app/app_init.cpp
void AppDraw(DrawData& drawData, ApplicationData& appData);     // ui/app_draw.cpp
void AppCleanup(DrawData& drawData, ApplicationData& appData);  // desktop/app_cleanup.cpp
