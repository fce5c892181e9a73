// For the settings tests: one ImGui frame, on a context without a window.
#pragma once

#include <imgui.h>

// One frame, with the clock moved on far enough for a pending save.
inline void FrameAfterSavingDelay() {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(400, 300);
    io.DeltaTime = io.IniSavingRate + 1.0f;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    ImGui::NewFrame();
    ImGui::Render();
}
