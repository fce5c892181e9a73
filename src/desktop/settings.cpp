// The application's section of "imgui.ini": ImGui finds the section and
// splits its lines; these callbacks read and write the three stored flags of
// the ApplicationData that the handler carries as its user data.
#include "desktop/settings.h"

#include <cstdlib>
#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "desktop/application_data.h"

namespace {

constexpr const char* typeName = "ApplicationSettings";

// "key=" at the very start of the line, then an integer as %i reads it (blanks,
// a sign, 0x for hexadecimal, a leading 0 for octal). strtol with base 0 is that
// conversion, and unlike sscanf it is defined for numbers too large for int.
// True when the line set the flag.
bool ReadFlag(const char* line, const char* key, bool& flag) {
    const size_t keyLength = std::strlen(key);
    if (std::strncmp(line, key, keyLength) != 0 || line[keyLength] != '=') return false;
    const char* number = line + keyLength + 1;
    char* end = nullptr;
    const long value = std::strtol(number, &end, 0);
    if (end == number) return false;
    flag = value != 0;
    return true;
}

}  // namespace

void* SettingsReadOpen(ImGuiContext*, ImGuiSettingsHandler* handler, const char*) {
    auto& appData = *static_cast<ApplicationData*>(handler->UserData);
    appData.autostart = false;
    appData.docked = false;
    appData.showDisabledDevices = false;
    appData.autostartStored = false;
    return &appData;
}

void SettingsReadLine(ImGuiContext*, ImGuiSettingsHandler*, void* entry, const char* line) {
    auto& appData = *static_cast<ApplicationData*>(entry);
    ReadFlag(line, "docked", appData.docked);
    if (ReadFlag(line, "autostart", appData.autostart)) appData.autostartStored = true;
    ReadFlag(line, "showDisabledDevices", appData.showDisabledDevices);
}

void SettingsWriteAll(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* buffer) {
    const auto& appData = *static_cast<const ApplicationData*>(handler->UserData);
    buffer->appendf("[%s][%s]\n", typeName, typeName);
    buffer->appendf("docked=%i\n", appData.docked ? 1 : 0);
    buffer->appendf("autostart=%i\n", appData.autostart ? 1 : 0);
    buffer->appendf("showDisabledDevices=%i\n", appData.showDisabledDevices ? 1 : 0);
    buffer->append("\n");
}

void RegisterSettingsHandler(ApplicationData& appData) {
    ImGuiSettingsHandler handler;  // every field none until set
    handler.TypeName = typeName;
    handler.TypeHash = ImHashStr(typeName);
    handler.ReadOpenFn = SettingsReadOpen;
    handler.ReadLineFn = SettingsReadLine;
    handler.WriteAllFn = SettingsWriteAll;
    handler.UserData = &appData;  // what the callbacks read and write
    ImGui::GetCurrentContext()->SettingsHandlers.push_back(handler);
}
