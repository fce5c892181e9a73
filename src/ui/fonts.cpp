// The interface's one font: the text font, with the interface's icons from
// the icon font merged into it so that an icon can stand inside any UTF-8
// string by its code point, and with the glyphs the names need beyond it: from
// the text font where it has them, else from the system's fonts, else U+FFFD.
//
// The atlas is the current ImGui context's. What it is built from is kept
// here beside it, since the atlas drops its sources once it is on the GPU
// and a rebuild loads the files again.
#include "ui/fonts.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>  // ImFileOpen: opens a UTF-8 path the way ImGui will

#include "platform/executable_file.h"
#include "platform/system_fonts.h"
#include "ui/icons.h"

namespace {

constexpr const char* textFontFile = "Montserrat-Regular.ttf";
constexpr const char* iconFontFile = "remixicon.ttf";
constexpr float textFontSize = 18.0f;
constexpr float iconFontSize = 14.0f;
constexpr ImWchar replacementChar = 0xFFFD;

// The icons the interface draws, each a range of its own, ended by 0. ImGui
// keeps a pointer to the ranges, so they must outlive the atlas.
constexpr auto iconGlyphRanges = [] {
    std::array<ImWchar, 2 * std::size(interfaceIcons) + 1> ranges = {};
    for (size_t i = 0; i < std::size(interfaceIcons); i++) {
        ranges[2 * i] = ranges[2 * i + 1] = interfaceIcons[i].codePoint;
    }
    return ranges;
}();
// What ImGui takes from a font added without ranges.
constexpr ImWchar defaultFirst = 0x20, defaultLast = 0xFF;

struct AtlasSources {
    std::string textPath;
    std::string iconPath;
    bool hasText = false;
    bool hasIcons = false;
    float scale = 1.0f;
    // Every code point the names have asked for beyond the default range
    // and the icons, sorted; the ones the text font lacks, with U+FFFD.
    std::vector<ImWchar> named;
    std::vector<ImWchar> fromSystem;
    std::vector<SystemFontFace> systemFaces;
    // The atlas points into these until its sources are cleared.
    std::vector<ImWchar> textRanges;
    std::vector<ImWchar> systemRanges;
    int builds = 0;
} sources;

std::string FontPath(const char* directory, const char* file) {
    if (directory == nullptr) return file;
    return std::string(directory) + pathSeparator + file;
}

// ImGui asserts on a font file it cannot open, so look before handing it over.
bool CanOpen(const std::string& path) {
    ImFileHandle file = ImFileOpen(path.c_str(), "rb");
    if (file == nullptr) return false;
    ImFileClose(file);
    return true;
}

ImFontConfig IconFontConfig() {
    ImFontConfig config;
    config.MergeMode = true;
    config.PixelSnapH = true;
    config.OversampleH = 3;
    config.OversampleV = 1;
    config.GlyphMaxAdvanceX = FLT_MAX;
    config.RasterizerMultiply = 1.0f;
    config.EllipsisChar = static_cast<ImWchar>(0xFFFF);
    config.FontDataOwnedByAtlas = true;
    return config;
}

// Ranges of single code points after the leading ones, ended by 0.
std::vector<ImWchar> Ranges(std::initializer_list<ImWchar> leading,
                            const std::vector<ImWchar>& codePoints) {
    std::vector<ImWchar> ranges(leading);
    for (ImWchar c : codePoints) {
        ranges.push_back(c);
        ranges.push_back(c);
    }
    ranges.push_back(0);
    return ranges;
}

void AddTextFont(ImFontAtlas& atlas) {
    if (!sources.hasText) return;
    const ImWchar* ranges = nullptr;  // ImGui's default for a font without ranges
    if (!sources.named.empty()) {
        sources.textRanges = Ranges({defaultFirst, defaultLast}, sources.named);
        ranges = sources.textRanges.data();
    }
    atlas.AddFontFromFileTTF(sources.textPath.c_str(), textFontSize * sources.scale, nullptr,
                             ranges);
}

void AddSystemFonts(ImFontAtlas& atlas) {
    if (sources.fromSystem.empty() || atlas.Fonts.empty()) return;
    sources.systemRanges = Ranges({}, sources.fromSystem);
    for (const SystemFontFace& face : sources.systemFaces) {
        if (!CanOpen(face.path)) continue;
        ImFontConfig config;
        config.MergeMode = true;
        config.FontNo = face.index;
        // Wide scripts have thousands of glyphs per face; only a few are
        // taken, and at one sample they keep the atlas small.
        config.OversampleH = 1;
        config.PixelSnapH = true;
        atlas.AddFontFromFileTTF(face.path.c_str(), textFontSize * sources.scale, &config,
                                 sources.systemRanges.data());
    }
}

// The whole atlas from its sources: the text font first (and so the font of
// every text), the icons and the system's faces merged into it. Earlier
// sources win where two have a glyph.
void AddSources(ImFontAtlas& atlas) {
    atlas.Clear();
    AddTextFont(atlas);
    if (sources.hasIcons) {
        // Without the text font there is nothing to merge into; ImGui's own
        // font stands in, so the icons still show.
        if (atlas.Fonts.empty()) atlas.AddFontDefault();
        const ImFontConfig config = IconFontConfig();
        atlas.AddFontFromFileTTF(sources.iconPath.c_str(), iconFontSize * sources.scale, &config,
                                 iconGlyphRanges.data());
    }
    AddSystemFonts(atlas);
    ++sources.builds;
}

bool NeedsGlyph(ImWchar c) {
    if (c < defaultFirst) return false;  // control characters draw nothing
    if (c <= defaultLast) return false;
    for (const Icon& icon : interfaceIcons) {
        if (c == icon.codePoint) return false;
    }
    return !std::binary_search(sources.named.begin(), sources.named.end(), c);
}

// The code points of names not yet asked for, sorted, each once. A sequence
// that is not UTF-8, or a character beyond the 16-bit range ImGui is built
// with, decodes to U+FFFD, which then stands for it.
std::vector<ImWchar> NewCodePoints(const std::vector<std::string>& names) {
    std::vector<ImWchar> found;
    for (const std::string& name : names) {
        const char* text = name.c_str();
        const char* end = text + name.size();
        while (text < end) {
            unsigned int c = 0;
            const int length = ImTextCharFromUtf8(&c, text, end);
            if (length <= 0) break;
            text += length;
            if (NeedsGlyph(static_cast<ImWchar>(c))) found.push_back(static_cast<ImWchar>(c));
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// Which named code points the text font lacks, from a build of it alone.
std::vector<ImWchar> MissingFromTextFont(ImFontAtlas& atlas) {
    atlas.Clear();
    AddTextFont(atlas);
    std::vector<ImWchar> missing;
    if (!atlas.Build()) return sources.named;
    for (ImWchar c : sources.named) {
        if (atlas.Fonts[0]->FindGlyphNoFallback(c) == nullptr) missing.push_back(c);
    }
    return missing;
}

}  // namespace

void LoadFonts(const char* utf8Directory) {
    sources = AtlasSources{};
    sources.textPath = FontPath(utf8Directory, textFontFile);
    sources.iconPath = FontPath(utf8Directory, iconFontFile);
    sources.hasText = CanOpen(sources.textPath);
    sources.hasIcons = CanOpen(sources.iconPath);
    AddSources(*ImGui::GetIO().Fonts);
}

bool CoverNames(const std::vector<std::string>& names) {
    const std::vector<ImWchar> added = NewCodePoints(names);
    if (added.empty()) return false;
    std::vector<ImWchar> named;
    std::merge(sources.named.begin(), sources.named.end(), added.begin(), added.end(),
               std::back_inserter(named));
    sources.named = std::move(named);

    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    sources.fromSystem = sources.hasText ? MissingFromTextFont(atlas) : sources.named;
    if (!sources.fromSystem.empty()) {
        // A character no font has is drawn as U+FFFD, which then must be there.
        if (!std::binary_search(sources.fromSystem.begin(), sources.fromSystem.end(),
                                replacementChar)) {
            sources.fromSystem.push_back(replacementChar);
        }
        const std::vector<unsigned> wanted(sources.fromSystem.begin(), sources.fromSystem.end());
        sources.systemFaces = SystemFontsFor(wanted);
    }
    AddSources(atlas);
    return true;
}

float FontScale() {
    return sources.scale;
}

void SetFontScale(float scale) {
    sources.scale = scale;
    AddSources(*ImGui::GetIO().Fonts);
}

int FontAtlasSetups() {
    return sources.builds;
}
