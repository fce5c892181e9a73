// Names of keys and modifiers, one table each, read in both directions.
#include "desktop/key_combination.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace {

struct ModifierName {
    unsigned modifier;
    const char* name;
};

// In the order they are written.
constexpr ModifierName modifierNames[] = {
    {hotkey_modifier::ctrl, "Ctrl"},
    {hotkey_modifier::alt, "Alt"},
    {hotkey_modifier::shift, "Shift"},
    {hotkey_modifier::super, "Super"},
};

struct KeyName {
    int key;
    const char* name;
};

constexpr KeyName namedKeys[] = {
    {GLFW_KEY_SPACE, "Space"},
    {GLFW_KEY_INSERT, "Insert"},
    {GLFW_KEY_DELETE, "Delete"},
    {GLFW_KEY_HOME, "Home"},
    {GLFW_KEY_END, "End"},
    {GLFW_KEY_PAGE_UP, "PageUp"},
    {GLFW_KEY_PAGE_DOWN, "PageDown"},
    {GLFW_KEY_LEFT, "Left"},
    {GLFW_KEY_RIGHT, "Right"},
    {GLFW_KEY_UP, "Up"},
    {GLFW_KEY_DOWN, "Down"},
    {GLFW_KEY_PAUSE, "Pause"},
};

constexpr int functionKeys = 24;

bool IsLetterOrDigit(int key) {
    return (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) || (key >= GLFW_KEY_0 && key <= GLFW_KEY_9);
}

bool IsFunctionKey(int key) {
    return key >= GLFW_KEY_F1 && key < GLFW_KEY_F1 + functionKeys;
}

std::string KeyText(int key) {
    if (IsLetterOrDigit(key)) return std::string(1, static_cast<char>(key));
    // Appended rather than "F" + ...: GCC 12 at -O3 warns falsely on that form.
    if (IsFunctionKey(key)) return std::string("F").append(std::to_string(key - GLFW_KEY_F1 + 1));
    for (const KeyName& named : namedKeys) {
        if (named.key == key) return named.name;
    }
    return {};
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<int> KeyNamed(std::string_view name) {
    if (name.size() == 1) {
        const int c = std::toupper(static_cast<unsigned char>(name[0]));
        if (IsLetterOrDigit(c)) return c;
        return std::nullopt;
    }
    for (const KeyName& named : namedKeys) {
        if (SameName(name, named.name)) return named.key;
    }
    if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3 &&
        std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        name[1] != '0') {
        const int number = std::stoi(std::string(name.substr(1)));
        if (number >= 1 && number <= functionKeys) return GLFW_KEY_F1 + number - 1;
    }
    return std::nullopt;
}

std::optional<unsigned> ModifierNamed(std::string_view name) {
    for (const ModifierName& named : modifierNames) {
        if (SameName(name, named.name)) return named.modifier;
    }
    if (SameName(name, "Control")) return hotkey_modifier::ctrl;
    return std::nullopt;
}

}  // namespace

std::string FormatKeyCombination(KeyCombination combination) {
    const std::string key = KeyText(combination.key);
    if (key.empty()) return {};
    std::string text;
    for (const ModifierName& named : modifierNames) {
        if ((combination.modifiers & named.modifier) != 0) text += std::string(named.name) + "+";
    }
    return text + key;
}

std::optional<KeyCombination> ParseKeyCombination(std::string_view text) {
    text = Trimmed(text);
    if (text.empty()) return KeyCombination{};
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t plus = text.find('+', start);
        parts.push_back(Trimmed(text.substr(start, plus - start)));
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    KeyCombination combination;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::optional<unsigned> modifier = ModifierNamed(parts[i]);
        if (!modifier || (combination.modifiers & *modifier) != 0) return std::nullopt;
        combination.modifiers |= *modifier;
    }
    const std::optional<int> key = KeyNamed(parts.back());
    if (!key) return std::nullopt;
    combination.key = *key;
    return combination;
}

bool IsBindableKey(int key) {
    return !KeyText(key).empty();
}

bool IsGlobalCombination(KeyCombination combination) {
    if (!IsBindableKey(combination.key)) return false;
    const unsigned chording = hotkey_modifier::ctrl | hotkey_modifier::alt | hotkey_modifier::super;
    return (combination.modifiers & chording) != 0;
}
