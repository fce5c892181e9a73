// Settings > "Hotkeys...": the four actions with their bindings. Choosing one
// waits for a key combination, with the whole keyboard where the platform
// allows it: Escape cancels, Backspace clears; Escape closes the editor when
// it does not wait. A combination that cannot be taken (another program
// holds it, the system keeps it, another action has it) is said in one line,
// and a binding another program holds is marked in the list.
#pragma once

#include "desktop/application_data.h"

// Opens the editor at the next DrawHotkeysEditor.
void OpenHotkeysEditor(ApplicationData& appData);
// Once per frame, after the menu bar.
void DrawHotkeysEditor(ApplicationData& appData);
// The item of a device row's name menu that says whether the next-device
// hotkeys pass over the endpoint (id in UTF-8); inside the open menu.
void DrawCycleChoiceItem(ApplicationData& appData, const std::string& id);
