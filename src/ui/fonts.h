#pragma once

#include <string>
#include <vector>

// Loads the text font and merges the icon font into it, from utf8Directory
// (the executable's directory in UTF-8, without a trailing separator), or from
// the working directory by bare file names when utf8Directory is null.
void LoadFonts(const char* utf8Directory);

// Sets the atlas up again when the names (UTF-8) hold a character that no
// earlier call has asked for, with its glyph from the text font or else from
// a system font; one that no font has is drawn as U+FFFD. True when it did:
// the atlas must then be built and uploaded again. Only between frames,
// while ImGui has the atlas unlocked.
bool CoverNames(const std::vector<std::string>& names);

// The scale the fonts are rasterised at, 1.0 after LoadFonts; setting another
// sets the atlas up again at it (the interface's scale sets it).
float FontScale();
void SetFontScale(float scale);

// How often the atlas has been set up since LoadFonts, that one included.
int FontAtlasSetups();
