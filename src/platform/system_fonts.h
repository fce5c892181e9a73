// Fonts of the system that draw the characters the program's own text font
// lacks: names of devices in other scripts.
#pragma once

#include <string>
#include <vector>

struct SystemFontFace {
    std::string path;  // UTF-8
    int index = 0;     // the face within a collection file
};

// Faces to take the code points' glyphs from, each once, in the order to try
// them: a glyph is taken from the first face that has it. Code points that no
// face of the system covers as far as can be told are left to the caller's
// replacement character.
std::vector<SystemFontFace> SystemFontsFor(const std::vector<unsigned>& codePoints);
