// SystemFontsFor over fontconfig: for each code point, the system's preferred
// outline font whose character set has it, as the desktop's own text would be
// drawn. Only TrueType and OpenType files (the formats the atlas reads). The
// configuration is loaded for the query and freed after it, so a program
// whose names need no other font never holds fontconfig's caches.
#include "platform/system_fonts.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include <fontconfig/fontconfig.h>

namespace {

struct ConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

bool Readable(std::string_view path) {
    for (std::string_view ending : {".ttf", ".otf", ".ttc", ".otc", ".TTF", ".OTF", ".TTC"}) {
        if (path.ends_with(ending)) return true;
    }
    return false;
}

bool Covers(FcPattern* font, FcChar32 codePoint) {
    FcCharSet* charset = nullptr;
    return FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch &&
           FcCharSetHasChar(charset, codePoint);
}

// The first face in the system's order of preference that covers codePoint,
// with its character set (a reference the caller releases).
bool FaceFor(FcConfig* config, unsigned codePoint, SystemFontFace* face, FcCharSet** covered) {
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    std::unique_ptr<FcCharSet, decltype(&FcCharSetDestroy)> wanted(FcCharSetCreate(),
                                                                   FcCharSetDestroy);
    FcCharSetAddChar(wanted.get(), codePoint);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, FontSetDeleter> fonts(
        FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));
    if (fonts == nullptr) return false;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcChar8* file = nullptr;
        FcBool outline = FcFalse;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
        if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline) continue;
        const std::string path(reinterpret_cast<const char*>(file));
        if (!Readable(path) || !Covers(font, codePoint)) continue;
        int index = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        *face = {path, index};
        FcPatternGetCharSet(font, FC_CHARSET, 0, covered);
        *covered = FcCharSetCopy(*covered);
        return true;
    }
    return false;
}

}  // namespace

std::vector<SystemFontFace> SystemFontsFor(const std::vector<unsigned>& codePoints) {
    std::vector<SystemFontFace> faces;
    if (codePoints.empty()) return faces;
    std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
    if (config == nullptr) return faces;
    // A sort of every font per code point is slow; a face already chosen
    // takes the code points it covers (a name's script mostly comes whole).
    std::vector<FcCharSet*> chosen;
    for (unsigned codePoint : codePoints) {
        if (std::any_of(chosen.begin(), chosen.end(),
                        [&](FcCharSet* set) { return FcCharSetHasChar(set, codePoint); })) {
            continue;
        }
        SystemFontFace face;
        FcCharSet* covered = nullptr;
        if (!FaceFor(config.get(), codePoint, &face, &covered)) continue;
        chosen.push_back(covered);
        faces.push_back(face);
    }
    for (FcCharSet* set : chosen) FcCharSetDestroy(set);
    return faces;
}
