// One line of text drawn as the desktop's own widgets draw it: in visual
// order, each run shaped, with the glyphs the text font lacks taken from the
// system's fonts at the text font's em size, rasterised into a coverage image
// that the interface puts into its font texture.
//
// Linux: FriBidi orders the runs (the paragraph's direction from its first
// strong character), HarfBuzz shapes each run, FreeType rasterises the
// outlines unhinted, and fontconfig picks the face for characters the text
// font has no glyph for, as the desktop's text would take it.
// Windows: DirectWrite, the system's own shaping: a text layout in the text
// font with the paragraph's direction (from its first strong character)
// orders and shapes the runs, and the system's font fallback takes the
// characters the text font lacks; each glyph is rasterised at its whole-pixel
// origin. Wine 8 draws Devanagari unshaped.
//
// Threads: any one thread at a time; the faces opened stay open for the
// next call. Cannot: more than one line (the caller gives one), colour
// glyphs (emoji draw as their outlines, or not at all), font hinting.
#pragma once

#include <string>
#include <vector>

struct TextLineImage {
    int width = 0;   // pixels; 0 when nothing could be drawn
    int height = 0;  // pixels
    // From the image's top to the baseline, and from its left edge to where
    // the line's pen starts (ink may start before it).
    int ascent = 0;
    int originX = 0;
    // How far the pen advanced over the whole line, in pixels: the line's
    // width for layout.
    float advance = 0.0f;
    bool rightToLeft = false;          // the paragraph's direction
    std::vector<unsigned char> alpha;  // coverage, width × height, row by row
};

bool TextLinesAvailable();

// text: UTF-8, one line (control characters are drawn as whatever the fonts
// give them). textFont: the text font's file (UTF-8). pixelHeight: the size
// as the font atlas means it, the text font's ascent to descent in pixels;
// every face is drawn at the em size that gives the text font.
TextLineImage DrawTextLine(const std::string& text, const std::string& textFont, float pixelHeight);
