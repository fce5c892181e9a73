// Key combinations as the user reads and writes them: "Ctrl+Alt+F11".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/hotkeys.h"

// "Ctrl+Alt+Shift+Super+Key", modifiers in that order; "" for no combination.
std::string FormatKeyCombination(KeyCombination combination);
// The reverse; modifier and key names in any case, blanks around the parts
// allowed. "" reads as no combination; nothing when the text names no key,
// names one twice, or ends in a modifier.
std::optional<KeyCombination> ParseKeyCombination(std::string_view text);
// A key a binding may end in: letters, digits, F1 to F24, the editing and
// arrow keys, Space, Pause. Modifier keys themselves are not.
bool IsBindableKey(int key);
// Whether a combination is fit to take from every other program: it holds
// Ctrl, Alt or Super. A bare letter would leave the user unable to type it
// anywhere, a bare F5 unable to reload a page.
bool IsGlobalCombination(KeyCombination combination);
