// The glyphs of the icon font that the interface draws. The atlas takes only
// these from the icon font: each glyph it holds stays in the font texture for
// the whole run, and the font has more than two thousand. An icon drawn
// anywhere in the interface is one of these.
#pragma once

#include <imgui.h>

// A code point of the icon font and its UTF-8, to stand inside any string.
// The font's glyphs are in the private use area U+E000 to U+F8FF, which UTF-8
// writes in three bytes.
struct Icon {
    ImWchar codePoint;
    char utf8[4];

    constexpr explicit Icon(ImWchar c)
        : codePoint(c),
          utf8{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
               static_cast<char>(0x80 | (c & 0x3F)), '\0'} {}
};

inline constexpr Icon playbackIcon(0xEE04);
inline constexpr Icon microphoneIcon(0xEF4F);
inline constexpr Icon microphoneMutedIcon(0xEF51);
inline constexpr Icon consoleIcon(0xEF82);
inline constexpr Icon communicationsIcon(0xEFE9);
inline constexpr Icon speakerMutedIcon(0xF29D);
inline constexpr Icon speakerIcon(0xF2A1);
inline constexpr Icon closedIcon(0xEA6E);
inline constexpr Icon openIcon(0xEA4E);
inline constexpr Icon outputChoiceIcon(0xEA62);
inline constexpr Icon chosenIcon(0xEB7B);

// The kinds of device a row shows.
inline constexpr Icon bluetoothIcon(0xEACB);
inline constexpr Icon headsetIcon(0xEC0B);
inline constexpr Icon networkIcon(0xEDCE);
inline constexpr Icon headphonesIcon(0xEE04);
inline constexpr Icon lineIcon(0xF018);
inline constexpr Icon handsetIcon(0xF159);
inline constexpr Icon digitalIcon(0xF161);
inline constexpr Icon speakersIcon(0xF172);
inline constexpr Icon displayIcon(0xF234);

inline constexpr Icon interfaceIcons[] = {
    playbackIcon,     microphoneIcon, microphoneMutedIcon, consoleIcon, communicationsIcon,
    speakerMutedIcon, speakerIcon,    closedIcon,          openIcon,    outputChoiceIcon,
    chosenIcon,       bluetoothIcon,  headsetIcon,         networkIcon, lineIcon,
    handsetIcon,      digitalIcon,    speakersIcon,        displayIcon};
