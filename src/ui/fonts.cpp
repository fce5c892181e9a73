// The interface's one font: the text font, with the interface's icons from
// the icon font merged into it so that an icon can stand inside any UTF-8
// string by its code point, and with the glyphs the names need beyond it: from
// the text font where it has them, else from the system's fonts, else U+FFFD.
//
// Where the platform shapes text (platform/text_lines.h), a name beyond ASCII
// is not drawn from the glyphs at all: its whole line, shaped and in visual
// order, is a picture of its own in the atlas's texture, which the name cell
// draws as one image. Elsewhere its characters join the atlas as glyphs.
//
// The atlas is the current ImGui context's. What it is built from is kept
// here beside it, since the atlas drops its sources once it is on the GPU
// and a rebuild loads the files again.
#include "ui/fonts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cfloat>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>  // ImFileOpen: opens a UTF-8 path the way ImGui will

#include "platform/executable_file.h"
#include "platform/system_fonts.h"
#include "platform/text_lines.h"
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
    // The shaped lines by their text, drawn at the current scale, each with
    // its place in the atlas once built.
    struct Line {
        TextLineImage image;
        ShapedText shown;
    };
    std::map<std::string, Line> lines;
    // The colour pictures by their key, likewise.
    struct Picture {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
        AtlasPicture shown;
    };
    std::map<std::string, Picture> pictures;
    int builds = 0;
} sources;

// A texel of clear space around each line, so that sampling at its edge
// takes nothing of its neighbour's.
constexpr int linePadding = 1;
// The widest line kept: far wider than a name cell gets, and within the
// texture width every Vulkan device takes (4096).
constexpr int widestLine = 4096 - 2 * linePadding;

TextLineImage DrawLine(const std::string& text) {
    TextLineImage image = DrawTextLine(text, sources.textPath, textFontSize * sources.scale);
    if (image.width > widestLine) {
        // A right-to-left line ends on the left: its start is kept.
        const int cut = image.width - widestLine;
        const int from = image.rightToLeft ? cut : 0;
        std::vector<unsigned char> kept(static_cast<size_t>(widestLine) * image.height);
        for (int y = 0; y < image.height; ++y) {
            std::memcpy(&kept[static_cast<size_t>(y) * widestLine],
                        &image.alpha[static_cast<size_t>(y) * image.width + from], widestLine);
        }
        image.alpha = std::move(kept);
        image.width = widestLine;
        if (image.rightToLeft) image.originX -= cut;
    }
    return image;
}

// The lines and the pictures go into the atlas as rectangles of their own,
// are packed with the glyphs, and copied in once it is built; their places
// are taken before the atlas drops its rectangles after the upload. With a
// picture the texture is in colour: its glyphs and lines white, their
// coverage as alpha, as the one-byte texture is sampled.
void AddLinesAndPictures(ImFontAtlas& atlas) {
    for (auto& [key, picture] : sources.pictures) picture.shown = AtlasPicture{};
    if ((sources.lines.empty() && sources.pictures.empty()) || atlas.Fonts.empty()) return;
    int widest = 0;
    std::vector<std::pair<AtlasSources::Line*, int>> rects;
    for (auto& [text, line] : sources.lines) {
        line.shown = ShapedText{};
        const TextLineImage& image = line.image;
        line.shown.advance = image.advance;
        line.shown.rightToLeft = image.rightToLeft;
        if (image.width <= 0 || image.height <= 0) continue;
        widest = std::max(widest, image.width + 2 * linePadding);
        rects.emplace_back(&line, atlas.AddCustomRectRegular(image.width + 2 * linePadding,
                                                             image.height + 2 * linePadding));
    }
    std::vector<std::pair<AtlasSources::Picture*, int>> pictureRects;
    for (auto& [key, picture] : sources.pictures) {
        if (picture.width <= 0 || picture.height <= 0) continue;
        pictureRects.emplace_back(&picture,
                                  atlas.AddCustomRectRegular(picture.width + 2 * linePadding,
                                                             picture.height + 2 * linePadding));
    }
    int width = 512;  // ImGui's own narrowest choice
    while (width < widest) width *= 2;
    atlas.TexDesiredWidth = width > 512 ? width : 0;
    atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;  // as the host builds it
    if (!atlas.Build()) return;
    unsigned char* pixels = nullptr;
    int texWidth = 0, texHeight = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &texWidth, &texHeight);
    const ImVec2 texel(1.0f / static_cast<float>(texWidth), 1.0f / static_cast<float>(texHeight));
    for (auto [line, index] : rects) {
        const ImFontAtlasCustomRect* rect = atlas.GetCustomRectByIndex(index);
        if (!rect->IsPacked()) continue;
        const TextLineImage& image = line->image;
        for (int y = 0; y < image.height; ++y) {
            std::memcpy(pixels + static_cast<size_t>(rect->Y + linePadding + y) * texWidth +
                            rect->X + linePadding,
                        &image.alpha[static_cast<size_t>(y) * image.width], image.width);
        }
        ImVec2 uv0, uv1;
        atlas.CalcCustomRectUV(rect, &uv0, &uv1);
        line->shown.uv0 = ImVec2(uv0.x + linePadding * texel.x, uv0.y + linePadding * texel.y);
        line->shown.uv1 = ImVec2(uv1.x - linePadding * texel.x, uv1.y - linePadding * texel.y);
        line->shown.size =
            ImVec2(static_cast<float>(image.width), static_cast<float>(image.height));
        line->shown.ascent = static_cast<float>(image.ascent);
        line->shown.originX = static_cast<float>(image.originX);
    }
    if (pictureRects.empty()) return;
    // Made from the coverage, lines included, on first asking.
    unsigned char* colour = nullptr;
    atlas.GetTexDataAsRGBA32(&colour, &texWidth, &texHeight);
    for (auto [picture, index] : pictureRects) {
        const ImFontAtlasCustomRect* rect = atlas.GetCustomRectByIndex(index);
        if (!rect->IsPacked()) continue;
        for (int y = 0; y < picture->height; ++y) {
            std::memcpy(colour + (static_cast<size_t>(rect->Y + linePadding + y) * texWidth +
                                  rect->X + linePadding) *
                                     4,
                        &picture->rgba[static_cast<size_t>(y) * picture->width * 4],
                        static_cast<size_t>(picture->width) * 4);
        }
        ImVec2 uv0, uv1;
        atlas.CalcCustomRectUV(rect, &uv0, &uv1);
        picture->shown.uv0 = ImVec2(uv0.x + linePadding * texel.x, uv0.y + linePadding * texel.y);
        picture->shown.uv1 = ImVec2(uv1.x - linePadding * texel.x, uv1.y - linePadding * texel.y);
        picture->shown.size =
            ImVec2(static_cast<float>(picture->width), static_cast<float>(picture->height));
    }
}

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
    AddLinesAndPictures(atlas);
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
    if (TextLinesAvailable() && sources.hasText) {
        bool added = false;
        for (const std::string& name : names) {
            if (sources.lines.count(name) != 0) continue;
            sources.lines[name].image = DrawLine(name);
            added = true;
        }
        if (added) AddSources(*ImGui::GetIO().Fonts);
        return added;
    }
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
    for (auto& [text, line] : sources.lines) line.image = DrawLine(text);
    AddSources(*ImGui::GetIO().Fonts);
}

const ShapedText* FindShapedText(const std::string& text) {
    const auto found = sources.lines.find(text);
    return found == sources.lines.end() ? nullptr : &found->second.shown;
}

bool CoverPictures(const std::vector<PictureSource>& pictures) {
    bool same = pictures.size() == sources.pictures.size();
    for (size_t i = 0; same && i < pictures.size(); ++i) {
        same = sources.pictures.count(pictures[i].key) != 0;
    }
    if (same) return false;
    sources.pictures.clear();
    for (const PictureSource& source : pictures) {
        AtlasSources::Picture& picture = sources.pictures[source.key];
        picture.width = source.width;
        picture.height = source.height;
        picture.rgba = source.rgba;
    }
    AddSources(*ImGui::GetIO().Fonts);
    return true;
}

const AtlasPicture* FindPicture(const std::string& key) {
    const auto found = sources.pictures.find(key);
    if (found == sources.pictures.end() || found->second.shown.size.x <= 0.0f) return nullptr;
    return &found->second.shown;
}

int FontAtlasSetups() {
    return sources.builds;
}
