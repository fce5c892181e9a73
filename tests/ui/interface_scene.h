// The whole interface of a frame (menu bar and both device windows) drawn
// headless over the audio double.
#pragma once

#include "audio_scene.h"
#include "headless_ui.h"
#include "ui/app_draw.h"

constexpr const char* playbackWindow = " \xEE\xB8\x84 Playback";
constexpr const char* recordingWindow = " \xEE\xBD\x8F Recording";
constexpr const char* menuBarWindow = "##MainMenuBar";
constexpr const char* menuWindow = "##Menu_00";  // the one open menu

struct InterfaceScene : AudioScene {
    DrawData drawData;
    float heightLimit = FLT_MAX;  // the work area's, less the window's frame
    HeadlessUi ui{[this] { DrawInterface(drawData, appData, heightLimit); }, ImVec2(600, 1080)};

    InterfaceScene() {
        ui.prepare = [this] { return AppPrepare(drawData, appData); };
    }

    // A menu of the bar, by its title; opens with a click.
    static ImGuiID MenuId(const char* title) {
        return HeadlessUi::Id(menuBarWindow, {"##menubar", title});
    }
    void OpenMenu(const char* title) {
        ui.ClickItem(menuBarWindow, MenuId(title));
        ui.Settle();
    }
    void ClickMenuItem(const char* label) {
        ui.ClickItem(menuWindow, HeadlessUi::Id(menuWindow, {label}));
    }
    static ImGuiWindow* Window(const char* name) { return ImGui::FindWindowByName(name); }
};
