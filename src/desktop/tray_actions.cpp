/*
 * Builds the tray menu from the flags in ApplicationData and carries out the command chosen from
 * it. A switch changes its flag and only marks the settings changed, which leaves the write to
 * SaveSettingsIfAsked. Every command ends by handing over a newly built menu.
 */
#include "desktop/tray_actions.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "desktop/autostart.h"
#include "desktop/tray_icon.h"
#include "desktop/window_behaviour.h"
#include "desktop/settings_file.h"

std::vector<TrayMenuEntry> TrayMenuEntries(const ApplicationData& appData) {
    return {
        {TrayCommand::Show, "Show", false, false},
        {TrayCommand::Docked, "Docked", true, appData.docked},
        {TrayCommand::Autostart, "Autostart", true, appData.autostart},
        {TrayCommand::ShowDisabledDevices, "Show Disabled Devices", true,
         appData.showDisabledDevices},
        {TrayCommand::Quit, "Quit", false, false},
    };
}

void RunTrayCommand(DrawData& drawData, ApplicationData& appData, TrayCommand command) {
    switch (command) {
        case TrayCommand::Show:
            OnTrayActivate(drawData);  // as a click on the icon
            break;
        case TrayCommand::Docked:
            // Flipped first, because ApplyDockedStyle reads the flag to choose the decoration and
            // the window kind.
            appData.docked = !appData.docked;
            ApplyDockedStyle(drawData, appData);
            MarkSettingsChanged(appData);
            break;
        case TrayCommand::Autostart:
            // A write that fails leaves the switch off, as in the menu bar.
            appData.autostart = ChangeAutostart(!appData.autostart);
            // Marked even if the flag ends as it was; SaveSettings writes nothing when the text
            // equals the file's.
            MarkSettingsChanged(appData);
            break;
        case TrayCommand::ShowDisabledDevices:
            appData.showDisabledDevices = !appData.showDisabledDevices;
            MarkSettingsChanged(appData);
            break;
        case TrayCommand::Quit:
            // This only sets GLFW's close flag; the window still exists when the menu is updated
            // below.
            glfwSetWindowShouldClose(drawData.window, GLFW_TRUE);
            break;
    }
    UpdateTrayMenu(appData);
}

void UpdateTrayMenu(const ApplicationData& appData) {
    SetTrayMenuEntries(TrayMenuEntries(appData));
}
