// The main menu bar: the settings switches, a manual refresh and, in docked
// mode where the window has no title bar, its "-" and "x" buttons.
#include "ui/menu_bar.h"

#include <GLFW/glfw3.h>
#include <imgui_internal.h>  // MarkIniSettingsDirty

#include "audio/audio_data.h"
#include "desktop/autostart.h"
#include "desktop/window_behaviour.h"
#include "ui/hotkeys_editor.h"
#include "ui/interface_scale.h"

namespace {

// From the right end of the bar's content region to the "-" button.
constexpr float windowButtonsOffset = 33.0f;

// Escape closes the open menu, as menus do elsewhere on the desktop.
void CloseMenuOnEscape() {
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) ImGui::CloseCurrentPopup();
}

}  // namespace

ImVec2 DrawMenuBar(DrawData& drawData, ApplicationData& appData) {
    ImVec2 size(0.0f, 0.0f);
    bool dockedChanged = false;
    bool hotkeysChosen = false;
    if (!ImGui::BeginMainMenuBar()) return size;

    if (ImGui::BeginMenu("Settings")) {
        // The stored switches mark the settings dirty, so a change reaches
        // "imgui.ini" within ImGui's save delay, not only at an orderly exit.
        if (ImGui::Checkbox("Docked", &appData.docked)) {
            ApplyDockedStyle(drawData, appData);
            dockedChanged = true;
            ImGui::MarkIniSettingsDirty();
        }
        if (ImGui::Checkbox("Show Disabled Devices", &appData.showDisabledDevices)) {
            ImGui::MarkIniSettingsDirty();
        }
        if (ImGui::Checkbox("Autostart", &appData.autostart)) {
            appData.autostart = ChangeAutostart(appData.autostart);
            ImGui::MarkIniSettingsDirty();
        }
        ImGui::Separator();
        hotkeysChosen = ImGui::MenuItem("Hotkeys...");
        if (ImGui::Checkbox("Communications Role Follows", &appData.hotkeys.communicationsFollow)) {
            ImGui::MarkIniSettingsDirty();
        }
        if (ImGui::Checkbox("Notify on Switch", &appData.hotkeys.notifyOnSwitch)) {
            ImGui::MarkIniSettingsDirty();
        }
        CloseMenuOnEscape();
        ImGui::EndMenu();
    }

    if (ImGui::BeginMenu("Debug")) {
        // The refresh is done at once: the menu has nothing more to offer.
        if (ImGui::Button("Manual Refresh")) {
            appData.audioData->RefreshBothLists();
            ImGui::CloseCurrentPopup();
        }
        CloseMenuOnEscape();
        ImGui::EndMenu();
    }

    // Read now, so that a change made above already counts.
    if (appData.docked) {
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x -
                             Scaled(windowButtonsOffset));
        if (ImGui::SmallButton("-")) PutWindowAway(drawData.window, appData);
        if (ImGui::SmallButton("x")) glfwSetWindowShouldClose(drawData.window, GLFW_TRUE);
    }

    size = ImGui::GetWindowSize();
    ImGui::EndMainMenuBar();

    // Focus goes to the frame's implicit window, which also closes "Settings".
    if (dockedChanged) ImGui::SetWindowFocus();
    // Outside the menu, where the editor is drawn, so that both name one popup.
    if (hotkeysChosen) OpenHotkeysEditor(appData);
    return size;
}
