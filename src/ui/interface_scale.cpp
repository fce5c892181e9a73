#include "ui/interface_scale.h"

#include <imgui.h>

#include "ui/fonts.h"

float InterfaceScale() {
    return FontScale();
}

bool SetInterfaceScale(float scale) {
    // A scale the window system cannot mean (none reported) leaves things be.
    if (!(scale > 0.0f) || scale == FontScale()) return false;
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    ApplyLook(style);
    style.ScaleAllSizes(scale);
    ImGui::GetStyle() = style;
    SetFontScale(scale);
    return true;
}

void ApplyLook(ImGuiStyle& style) {
    style.Colors[ImGuiCol_PopupBg].w = 1.0f;
    style.Colors[ImGuiCol_TitleBgActive] = style.Colors[ImGuiCol_TitleBg];
}
