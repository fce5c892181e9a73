#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>

// Loads the text font and merges the icon font into it, from utf8Directory
// (the executable's directory in UTF-8, without a trailing separator), or from
// the working directory by bare file names when utf8Directory is null.
void LoadFonts(const char* utf8Directory);

// Sets the atlas up again when the names (UTF-8, one line each) hold one
// that no earlier call has been given. Where the platform shapes text, each
// name becomes a shaped line of its own in the atlas (FindShapedText);
// elsewhere its characters' glyphs come from the text font or else from a
// system font, and one that no font has is drawn as U+FFFD. True when it
// did: the atlas must then be built and uploaded again. Only between frames,
// while ImGui has the atlas unlocked.
bool CoverNames(const std::vector<std::string>& names);

// The scale the fonts are rasterised at, 1.0 after LoadFonts; setting another
// sets the atlas up again at it (the interface's scale sets it).
float FontScale();
void SetFontScale(float scale);

// A shaped line's picture in the atlas, in pixels at the current scale.
struct ShapedText {
    ImVec2 uv0, uv1;       // in the atlas's texture
    ImVec2 size;           // of the picture; zero when the line leaves no ink
    float ascent = 0.0f;   // from the picture's top to the baseline
    float originX = 0.0f;  // from its left edge to where the pen starts
    float advance = 0.0f;  // the line's width for layout
    bool rightToLeft = false;
};
// The line CoverNames made of text; null for a text it was not given or
// could not shape (where the platform does not), which the atlas's glyphs
// draw.
const ShapedText* FindShapedText(const std::string& text);

// A colour picture (an application's icon) in the atlas, in pixels.
struct AtlasPicture {
    ImVec2 uv0, uv1;
    ImVec2 size;
};
struct PictureSource {
    std::string key;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // straight RGBA, row by row
};
// Sets the atlas up again when the pictures' keys are not the ones it has:
// then it holds these, and no others. True when it did (build and upload it
// again). Only between frames, like CoverNames.
bool CoverPictures(const std::vector<PictureSource>& pictures);
// The picture of that key in the atlas; null when it has none.
const AtlasPicture* FindPicture(const std::string& key);

// How often the atlas has been set up since LoadFonts, that one included.
int FontAtlasSetups();
