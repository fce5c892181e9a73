// The main menu bar: the settings switches, a manual refresh and, in docked
// mode where the window has no title bar, its "-" and "x" buttons.
#include "ui/menu_bar.h"

#include <GLFW/glfw3.h>
#include <imgui_internal.h>  // PushItemFlag

#include "audio/audio_data.h"
#include "desktop/autostart.h"
#include "desktop/window_behaviour.h"
#include "ui/hotkeys_editor.h"
#include "ui/interface_scale.h"
#include "desktop/settings_file.h"

namespace {

// From the right end of the bar's content region to the "-" button.
constexpr float windowButtonsOffset = 33.0f;

// A switch of the menu: lit up under the pointer as the menu's items are,
// checked while on; the menu stays open, so that several can be set.
bool Switch(const char* label, bool* on) {
    ImGui::PushItemFlag(ImGuiItemFlags_SelectableDontClosePopup, true);
    const bool changed = ImGui::MenuItem(label, nullptr, on);
    ImGui::PopItemFlag();
    return changed;
}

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
        // A stored switch that changes is written at the end of this frame,
        // not only at an orderly exit.
        if (Switch("Docked", &appData.docked)) {
            ApplyDockedStyle(drawData, appData);
            dockedChanged = true;
            MarkSettingsChanged(appData);
        }
        if (Switch("Show Disabled Devices", &appData.showDisabledDevices)) {
            MarkSettingsChanged(appData);
        }
        if (Switch("Autostart", &appData.autostart)) {
            appData.autostart = ChangeAutostart(appData.autostart);
            MarkSettingsChanged(appData);
        }
        ImGui::Separator();
        hotkeysChosen = ImGui::MenuItem("Hotkeys...");
        if (Switch("Communications Role Follows", &appData.hotkeys.communicationsFollow)) {
            MarkSettingsChanged(appData);
        }
        if (Switch("Notify on Switch", &appData.hotkeys.notifyOnSwitch)) {
            MarkSettingsChanged(appData);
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
        if (ImGui::SmallButton("-")) glfwIconifyWindow(drawData.window);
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
