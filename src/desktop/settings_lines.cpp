/*
 * Takes settings lines apart into key and value, and prints a message for what cannot be used. The
 * Tell functions, and ReadSettingSwitch through TellUnreadableSetting, ask MayTell first, so they
 * share one allowance of ten messages. FinishSettingsRead has to end each read: it reports how
 * many lines were only counted and gives the next read a full allowance.
 */
#include "desktop/settings_lines.h"

#include <cstdio>

namespace {

constexpr size_t shownBytes = 32;
constexpr int toldPerRead = 10;

// The lines told in this read, and those past the limit; the user-interface
// thread's, which reads the settings.
int told = 0;
long untold = 0;

// False once the read has told enough: the line is then only counted.
bool MayTell() {
    if (told < toldPerRead) {
        ++told;
        return true;
    }
    ++untold;
    return false;
}

void Print(const std::string& line) {
    std::printf("Settings: %s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

std::string_view TrimmedSettingLine(std::string_view line) {
    // Only the end is trimmed: a leading blank stays, and the key then matches nothing.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' ||
                             line.back() == '\t')) {
        line.remove_suffix(1);
    }
    return line;
}

std::optional<std::string_view> SettingValue(std::string_view line, std::string_view key) {
    // The length test comes first, so that line[key.size()] is inside the line. "docked=" passes
    // with an empty value, "docked" alone does not.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=')
        return std::nullopt;
    return line.substr(key.size() + 1);
}

std::string QuotedSettingText(std::string_view text) {
    std::string quoted = "\"";
    const std::string_view shown = text.substr(0, shownBytes);
    for (const char c : shown) {
        // Where char is signed, 0xe9 would reach snprintf as a negative int and be written as
        // \xff.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte > 0x7e) {
            char escaped[5];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    // The limit counts bytes before escaping: a value of 40 bytes shows its first 32, then "...
    // (40 bytes)".
    if (shown.size() < text.size()) quoted += "... (" + std::to_string(text.size()) + " bytes)";
    return quoted;
}

void TellUnreadableSetting(std::string_view key, std::string_view value, std::string_view kept) {
    if (!MayTell()) return;
    Print(std::string(key) + "=" + QuotedSettingText(value) + " cannot be read; " +
          std::string(kept) + " is used instead.");
}

void TellUnknownSettingLine(std::string_view section, std::string_view line) {
    if (!MayTell()) return;
    if (section.empty()) {
        Print(QuotedSettingText(line) + " stands before any section; it is ignored.");
    } else {
        Print(QuotedSettingText(line) + " in [" + std::string(section) +
              "] is no setting; it is ignored.");
    }
}

void TellUnknownSettingSection(std::string_view header) {
    if (!MayTell()) return;
    Print("the section " + QuotedSettingText(header) + " is not known; it is ignored.");
}

void ReadSettingSwitch(std::string_view key, std::string_view value, bool& flag,
                       std::string_view kept) {
    if (value == "0" || value == "1") {
        flag = value == "1";
        return;
    }
    // flag is untouched here, so the message names the value that stays in force.
    TellUnreadableSetting(key, value, kept.empty() ? (flag ? "1" : "0") : kept);
}

void FinishSettingsRead() {
    if (untold > 0) {
        Print(std::to_string(untold) + " more lines that cannot be read are ignored.");
    }
    told = 0;
    untold = 0;
}
