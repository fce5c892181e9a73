// How the program's sections of the settings file read their lines, and the
// one line of output that each line it cannot use gives: the key named, the
// value quoted and cut short, bytes that are not printable written as \xNN,
// so that a damaged or hostile file cannot flood or garble the terminal. Past
// a few such lines in one read, the rest are only counted, and the read ends
// with one line that says how many there were.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The line without its line end and trailing blanks.
std::string_view TrimmedSettingLine(std::string_view line);

// The value after "key=", when the line starts with exactly that key.
std::optional<std::string_view> SettingValue(std::string_view line, std::string_view key);

// A value as output quotes it: at most 32 bytes, in double quotes, escaped;
// a longer one is followed by its length.
std::string QuotedSettingText(std::string_view text);

// "Settings: key="value" cannot be read; kept is used instead."
void TellUnreadableSetting(std::string_view key, std::string_view value, std::string_view kept);

// A line of the section that sets nothing (no key of the section). An empty
// section name: a line before any section.
void TellUnknownSettingLine(std::string_view section, std::string_view line);

// A section of a type the program does not know.
void TellUnknownSettingSection(std::string_view header);

// A switch: "0" or "1" sets flag; anything else keeps it, and says so (kept
// names what is used then; empty: the flag's value).
void ReadSettingSwitch(std::string_view key, std::string_view value, bool& flag,
                       std::string_view kept = {});

// The end of a read: one line for the lines past the limit, if any.
void FinishSettingsRead();
