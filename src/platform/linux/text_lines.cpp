// DrawTextLine over FriBidi, HarfBuzz, FreeType and fontconfig. The text is
// cut into runs of one embedding level, one script and one face; the runs are
// put in visual order, each is shaped in its own direction, and the glyphs'
// outlines are rasterised unhinted where HarfBuzz places them.
#include "platform/text_lines.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <fribidi.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include "platform/system_fonts.h"

namespace {

struct Face {
    std::string path;
    int index = 0;
    FT_Face ft = nullptr;
    hb_font_t* font = nullptr;
    float emPixels = 0.0f;  // the size both are set to

    ~Face() {
        if (font != nullptr) hb_font_destroy(font);
        if (ft != nullptr) FT_Done_Face(ft);
    }
    bool Has(char32_t c) const { return FT_Get_Char_Index(ft, c) != 0; }
    void SetSize(float em) {
        if (em == emPixels) return;
        emPixels = em;
        FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(em * 64.0f)), 72, 72);
        const int scale = static_cast<int>(std::lround(em * 64.0f));
        hb_font_set_scale(font, scale, scale);
    }
};

// The faces stay open between calls: names come again on every rebuild.
struct Faces {
    FT_Library library = nullptr;
    std::vector<std::unique_ptr<Face>> open;  // the text font first when it opened

    Faces() { FT_Init_FreeType(&library); }
    ~Faces() {
        open.clear();
        if (library != nullptr) FT_Done_FreeType(library);
    }

    Face* Find(const std::string& path, int index) {
        for (const auto& face : open) {
            if (face->path == path && face->index == index) return face.get();
        }
        auto face = std::make_unique<Face>();
        face->path = path;
        face->index = index;
        if (library == nullptr || FT_New_Face(library, path.c_str(), index, &face->ft) != 0) {
            face->ft = nullptr;
            return nullptr;
        }
        // HarfBuzz's own font functions: the outlines' unhinted advances.
        hb_face_t* hbFace = hb_ft_face_create_referenced(face->ft);
        face->font = hb_font_create(hbFace);
        hb_face_destroy(hbFace);
        open.push_back(std::move(face));
        return open.back().get();
    }
};

Faces& OpenFaces() {
    static Faces faces;
    return faces;
}

std::vector<char32_t> Decode(const std::string& text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        int length = byte < 0x80           ? 1
                     : (byte >> 5) == 0x6  ? 2
                     : (byte >> 4) == 0xE  ? 3
                     : (byte >> 3) == 0x1E ? 4
                                           : 0;
        char32_t c = length == 1   ? byte
                     : length == 2 ? byte & 0x1F
                     : length == 3 ? byte & 0x0F
                                   : byte & 0x07;
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c);
        i += length;
    }
    return out;
}

bool IsCommon(hb_script_t script) {
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED ||
           script == HB_SCRIPT_UNKNOWN;
}

struct Run {
    size_t start = 0;
    size_t length = 0;
    FriBidiLevel level = 0;
    hb_script_t script = HB_SCRIPT_COMMON;
    Face* face = nullptr;
};

// The face of each character: the text font where it has the glyph, else
// the first system face that has it. Spaces, punctuation and marks stay in
// their neighbour's face where it has them, so a word's spacing is its own
// script's.
std::vector<Face*> ChooseFaces(const std::vector<char32_t>& text, Face* textFace,
                               const std::vector<hb_script_t>& scripts) {
    Faces& faces = OpenFaces();
    std::vector<unsigned> missing;
    for (char32_t c : text) {
        const bool covered = std::any_of(faces.open.begin(), faces.open.end(),
                                         [&](const auto& face) { return face->Has(c); });
        if (!covered) missing.push_back(c);
    }
    if (!missing.empty()) {
        std::sort(missing.begin(), missing.end());
        missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
        for (const SystemFontFace& found : SystemFontsFor(missing))
            faces.Find(found.path, found.index);
    }
    auto firstWith = [&](char32_t c) -> Face* {
        if (textFace != nullptr && textFace->Has(c)) return textFace;
        for (const auto& face : faces.open) {
            if (face.get() != textFace && face->Has(c)) return face.get();
        }
        return textFace != nullptr ? textFace
                                   : (faces.open.empty() ? nullptr : faces.open[0].get());
    };
    std::vector<Face*> chosen(text.size(), nullptr);
    for (size_t i = 0; i < text.size(); ++i) {
        if (!IsCommon(scripts[i])) chosen[i] = firstWith(text[i]);
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (chosen[i] != nullptr) continue;
        if (i > 0 && chosen[i - 1] != nullptr && chosen[i - 1]->Has(text[i])) {
            chosen[i] = chosen[i - 1];
            continue;
        }
        for (size_t j = i + 1; j < text.size(); ++j) {
            if (!IsCommon(scripts[j])) {
                if (chosen[j] != nullptr && chosen[j]->Has(text[i])) chosen[i] = chosen[j];
                break;
            }
        }
        if (chosen[i] == nullptr) chosen[i] = firstWith(text[i]);
    }
    return chosen;
}

std::vector<hb_script_t> Scripts(const std::vector<char32_t>& text) {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> own(text.size());
    for (size_t i = 0; i < text.size(); ++i) own[i] = hb_unicode_script(unicode, text[i]);
    return own;
}

// Marks and spaces take the script of what they follow (or, leading, of what
// comes first after them), as HarfBuzz wants one script per run.
std::vector<hb_script_t> Resolved(const std::vector<hb_script_t>& own) {
    std::vector<hb_script_t> resolved = own;
    hb_script_t last = HB_SCRIPT_COMMON;
    for (hb_script_t& script : resolved) {
        if (IsCommon(script)) {
            script = last;
        } else {
            last = script;
        }
    }
    hb_script_t next = HB_SCRIPT_COMMON;
    for (size_t i = resolved.size(); i-- > 0;) {
        if (!IsCommon(own[i])) next = own[i];
        if (IsCommon(resolved[i])) resolved[i] = next;
    }
    return resolved;
}

// Runs in visual order: from the highest level down to the lowest odd one,
// every sequence of runs at that level or above is reversed.
void Reorder(std::vector<Run>& runs) {
    if (runs.empty()) return;
    FriBidiLevel highest = 0, lowestOdd = 255;
    for (const Run& run : runs) {
        highest = std::max(highest, run.level);
        if (run.level % 2 == 1) lowestOdd = std::min(lowestOdd, run.level);
    }
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (size_t i = 0; i < runs.size();) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < runs.size() && runs[end].level >= level) ++end;
            std::reverse(runs.begin() + static_cast<long>(i),
                         runs.begin() + static_cast<long>(end));
            i = end;
        }
    }
}

struct GlyphBitmap {
    int left = 0, top = 0;  // of its top-left pixel, y up from the baseline
    int width = 0, rows = 0;
    std::vector<unsigned char> coverage;
};

// Each glyph's origin on the nearest whole pixel, as cairo puts glyphs on
// the desktop (its image surfaces place them so); the pen itself keeps the
// fractions, so the line is as long as HarfBuzz made it.
GlyphBitmap Rasterise(Face& face, unsigned glyph, FT_Pos x, FT_Pos y) {
    GlyphBitmap out;
    if (FT_Load_Glyph(face.ft, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return out;
    FT_GlyphSlot slot = face.ft->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return out;
    const auto wholeX = static_cast<FT_Pos>(std::lround(static_cast<double>(x) / 64.0));
    const auto wholeY = static_cast<FT_Pos>(std::lround(static_cast<double>(y) / 64.0));
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return out;
    const FT_Bitmap& bitmap = slot->bitmap;
    out.left = static_cast<int>(wholeX) + slot->bitmap_left;
    out.top = static_cast<int>(wholeY) + slot->bitmap_top;
    out.width = static_cast<int>(bitmap.width);
    out.rows = static_cast<int>(bitmap.rows);
    out.coverage.resize(static_cast<size_t>(out.width) * out.rows);
    for (int row = 0; row < out.rows; ++row) {
        const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        std::copy(source, source + out.width,
                  out.coverage.begin() + static_cast<ptrdiff_t>(row) * out.width);
    }
    return out;
}

}  // namespace

bool TextLinesAvailable() {
    return true;
}

TextLineImage DrawTextLine(const std::string& utf8, const std::string& textFont,
                           float pixelHeight) {
    TextLineImage image;
    const std::vector<char32_t> text = Decode(utf8);
    if (text.empty()) return image;
    Faces& faces = OpenFaces();
    Face* textFace = faces.Find(textFont, 0);
    // The atlas's size is the text font's ascent to descent; that em size
    // serves every face, so the system's letters match the text font's.
    float em = pixelHeight;
    if (textFace != nullptr && textFace->ft->ascender - textFace->ft->descender > 0) {
        em = pixelHeight * static_cast<float>(textFace->ft->units_per_EM) /
             static_cast<float>(textFace->ft->ascender - textFace->ft->descender);
    }

    const auto n = static_cast<FriBidiStrIndex>(text.size());
    std::vector<FriBidiChar> chars(text.begin(), text.end());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> levels(text.size(), 0);
    fribidi_get_bidi_types(chars.data(), n, types.data());
    fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction,
                                            levels.data()) == 0) {
        std::fill(levels.begin(), levels.end(), 0);
        direction = FRIBIDI_PAR_LTR;
    }
    image.rightToLeft = FRIBIDI_IS_RTL(direction);

    const std::vector<hb_script_t> own = Scripts(text);
    const std::vector<hb_script_t> scripts = Resolved(own);
    const std::vector<Face*> chosen = ChooseFaces(text, textFace, own);
    std::vector<Run> runs;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!runs.empty() && runs.back().level == levels[i] && runs.back().face == chosen[i] &&
            runs.back().script == scripts[i]) {
            ++runs.back().length;
        } else {
            runs.push_back({i, 1, levels[i], scripts[i], chosen[i]});
        }
    }
    Reorder(runs);

    std::vector<GlyphBitmap> glyphs;
    FT_Pos pen = 0;  // 26.6
    hb_buffer_t* buffer = hb_buffer_create();
    for (const Run& run : runs) {
        if (run.face == nullptr) continue;
        run.face->SetSize(em);
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()),
                            static_cast<int>(text.size()), static_cast<unsigned>(run.start),
                            static_cast<int>(run.length));
        hb_buffer_set_direction(buffer, run.level % 2 == 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, run.script);
        hb_buffer_guess_segment_properties(buffer);  // the language
        hb_shape(run.face->font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
        for (unsigned g = 0; g < count; ++g) {
            GlyphBitmap bitmap = Rasterise(*run.face, info[g].codepoint, pen + position[g].x_offset,
                                           position[g].y_offset);
            if (!bitmap.coverage.empty()) glyphs.push_back(std::move(bitmap));
            pen += position[g].x_advance;
        }
    }
    hb_buffer_destroy(buffer);

    image.advance = static_cast<float>(pen) / 64.0f;
    int minX = 0, maxX = static_cast<int>(std::ceil(image.advance)), top = 0, bottom = 0;
    for (const GlyphBitmap& glyph : glyphs) {
        minX = std::min(minX, glyph.left);
        maxX = std::max(maxX, glyph.left + glyph.width);
        top = std::max(top, glyph.top);
        bottom = std::min(bottom, glyph.top - glyph.rows);
    }
    image.width = maxX - minX;
    image.height = top - bottom;
    image.ascent = top;
    image.originX = -minX;
    image.alpha.assign(static_cast<size_t>(image.width) * image.height, 0);
    for (const GlyphBitmap& glyph : glyphs) {
        for (int row = 0; row < glyph.rows; ++row) {
            const int y = top - glyph.top + row;
            for (int column = 0; column < glyph.width; ++column) {
                const int x = glyph.left - minX + column;
                unsigned char& to = image.alpha[static_cast<size_t>(y) * image.width + x];
                const int from = glyph.coverage[static_cast<size_t>(row) * glyph.width + column];
                // Overlapping glyphs (marks on their base) cover as one.
                to = static_cast<unsigned char>(from + to * (255 - from) / 255);
            }
        }
    }
    return image;
}
