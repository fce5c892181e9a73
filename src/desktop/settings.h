// The application's section of "imgui.ini".
#pragma once

class ApplicationData;
struct ImGuiContext;
struct ImGuiSettingsHandler;
struct ImGuiTextBuffer;

void* SettingsReadOpen(ImGuiContext* context, ImGuiSettingsHandler* handler, const char* name);
void SettingsReadLine(ImGuiContext* context, ImGuiSettingsHandler* handler, void* entry,
                      const char* line);
// The end of a read: what was left untold of the unreadable lines.
void SettingsApplyAll(ImGuiContext* context, ImGuiSettingsHandler* handler);
void SettingsWriteAll(ImGuiContext* context, ImGuiSettingsHandler* handler,
                      ImGuiTextBuffer* buffer);
// Appends the "ApplicationSettings" handler for appData to the current ImGui
// context; appData must outlive the context, which saves when it ends.
void RegisterSettingsHandler(ApplicationData& appData);
