#include "ui/fonts.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "headless_ui.h"
#include "platform/system_fonts.h"
#include "platform/text_lines.h"
#include "ui/icons.h"

namespace fs = std::filesystem;

namespace {

// A fresh directory, with a blank and a non-ASCII letter in its name, holding
// the chosen font files.
class FontDirectory {
  public:
    FontDirectory(bool withText, bool withIcons) {
        std::random_device random;
        do {
            path = fs::temp_directory_path() / fs::path(u8"fonts Ü.");
            path += std::to_string(random());
        } while (!fs::create_directory(path));
        const fs::path source = OVIQUEL_FONT_DIR;
        if (withText)
            fs::copy_file(source / "Montserrat-Regular.ttf", path / "Montserrat-Regular.ttf");
        if (withIcons) fs::copy_file(source / "remixicon.ttf", path / "remixicon.ttf");
    }
    ~FontDirectory() { fs::remove_all(path); }
    fs::path path;
};

// LoadFonts takes UTF-8, whatever the platform's own path encoding.
std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class Fonts : public testing::Test {
  protected:
    void SetUp() override { ImGui::CreateContext(); }
    void TearDown() override { ImGui::DestroyContext(); }

    static ImFontAtlas& Atlas() { return *ImGui::GetIO().Fonts; }
    static void Build() {
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        Atlas().GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    static bool HasIcons() {
        for (const Icon& icon : interfaceIcons) {
            if (Atlas().Fonts[0]->FindGlyphNoFallback(icon.codePoint) == nullptr) return false;
        }
        return true;
    }
};

struct FontCase {
    const char* name;
    bool withText;
    bool withIcons;
    const char* firstFont;  // the atlas's first source, "" for none
    bool merged;            // icons merged into it
};

class FontFiles : public Fonts, public testing::WithParamInterface<FontCase> {};

TEST_P(FontFiles, LoadWhatIsThereAndNeverMergeIntoNothing) {
    const FontCase& c = GetParam();
    FontDirectory directory(c.withText, c.withIcons);
    LoadFonts(Utf8(directory.path).c_str());

    const ImVector<ImFontConfig>& sources = Atlas().ConfigData;
    ASSERT_EQ(sources.Size, (c.firstFont[0] != '\0' ? 1 : 0) + (c.merged ? 1 : 0));
    if (sources.Size > 0) {
        EXPECT_TRUE(std::string(sources[0].Name).starts_with(c.firstFont)) << sources[0].Name;
        EXPECT_FALSE(sources[0].MergeMode);
    }
    Build();
    ASSERT_EQ(Atlas().Fonts.Size, 1);  // ImGui adds its own when nothing loaded
    EXPECT_EQ(HasIcons(), c.merged);
    if (std::string(c.firstFont) == "Montserrat") {
        EXPECT_EQ(Atlas().Fonts[0]->FontSize, 18.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    , FontFiles,
    testing::Values(FontCase{"Both", true, true, "Montserrat", true},
                    FontCase{"IconFileMissing", true, false, "Montserrat", false},
                    FontCase{"TextFileMissing", false, true, "ProggyClean", true},
                    FontCase{"NeitherFile", false, false, "", false}),
    [](const testing::TestParamInfo<FontCase>& info) { return info.param.name; });

TEST_F(Fonts, IconFontIsMergedWithItsConfiguration) {
    FontDirectory directory(true, true);
    LoadFonts(Utf8(directory.path).c_str());
    ASSERT_EQ(Atlas().ConfigData.Size, 2);
    const ImFontConfig& icons = Atlas().ConfigData[1];
    EXPECT_TRUE(std::string(icons.Name).starts_with("remixicon.ttf")) << icons.Name;
    EXPECT_EQ(icons.SizePixels, 14.0f);
    EXPECT_TRUE(icons.MergeMode);
    EXPECT_TRUE(icons.PixelSnapH);
    EXPECT_EQ(icons.OversampleH, 3);
    EXPECT_EQ(icons.OversampleV, 1);
    EXPECT_EQ(icons.GlyphMaxAdvanceX, FLT_MAX);
    EXPECT_EQ(icons.GlyphMinAdvanceX, 0.0f);
    EXPECT_EQ(icons.GlyphExtraSpacing.x, 0.0f);
    EXPECT_EQ(icons.GlyphOffset.y, 0.0f);
    EXPECT_EQ(icons.FontNo, 0);
    EXPECT_EQ(icons.FontBuilderFlags, 0u);
    EXPECT_EQ(icons.RasterizerMultiply, 1.0f);
    EXPECT_EQ(icons.EllipsisChar, static_cast<ImWchar>(0xFFFF));
    // The icons the interface draws, each once, and nothing else of the font.
    ASSERT_NE(icons.GlyphRanges, nullptr);
    std::vector<ImWchar> taken;
    for (const ImWchar* range = icons.GlyphRanges; range[0] != 0; range += 2) {
        for (unsigned c = range[0]; c <= range[1]; c++) taken.push_back(static_cast<ImWchar>(c));
    }
    std::vector<ImWchar> drawn;
    for (const Icon& icon : interfaceIcons) drawn.push_back(icon.codePoint);
    std::sort(taken.begin(), taken.end());
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(taken, drawn);
}

// Every icon's UTF-8 is read back, by ImGui as it draws the string, as its
// own code point and as one character.
TEST(Icons, Utf8IsTheCodePoint) {
    for (const Icon& icon : interfaceIcons) {
        unsigned int c = 0;
        const char* end = icon.utf8 + std::strlen(icon.utf8);
        EXPECT_EQ(ImTextCharFromUtf8(&c, icon.utf8, end), 3) << std::hex << icon.codePoint;
        EXPECT_EQ(c, icon.codePoint);
    }
}

TEST_F(Fonts, WithoutDirectoryBareNamesInWorkingDirectory) {
    FontDirectory directory(true, true);
    const fs::path before = fs::current_path();
    fs::current_path(directory.path);
    LoadFonts(nullptr);
    fs::current_path(before);
    ASSERT_EQ(Atlas().ConfigData.Size, 2);
    Build();
    EXPECT_TRUE(HasIcons());
}

TEST_F(Fonts, CodePointsOutsideTheIconsFallBack) {
    FontDirectory directory(true, true);
    LoadFonts(Utf8(directory.path).c_str());
    Build();
    ImFont* font = Atlas().Fonts[0];
    EXPECT_EQ(font->FindGlyphNoFallback(0xE000), nullptr);  // private use, not in the icon font
    EXPECT_EQ(font->FindGlyphNoFallback(0xEA01), nullptr);  // the icon font's, never drawn
    EXPECT_EQ(font->FindGlyphNoFallback(0x0416), nullptr);  // Cyrillic, not in the text range
    EXPECT_NE(font->FindGlyphNoFallback(0x00E9), nullptr);  // Latin-1
}

// Names as sound servers and Windows give them in their users' languages,
// drawn as the atlas is set up for them between frames.
struct NameCase {
    const char* script;
    const char* name;
    const char* drawn;  // the glyphs expected, blanks left out
    bool fromSystem;    // the text font lacks some of them
};

// The characters beyond Latin-1, and U+FFFD, that the system is asked for.
std::vector<unsigned> Wanted(const char* name) {
    std::vector<unsigned> wanted{0xFFFD};
    const char* end = name + std::strlen(name);
    for (const char* text = name; text < end;) {
        unsigned int c = 0;
        text += ImTextCharFromUtf8(&c, text, end);
        if (c > 0xFF) wanted.push_back(c);
    }
    return wanted;
}

class NameGlyphs : public testing::TestWithParam<NameCase> {};

// Where the platform draws names as shaped lines, the atlas takes no glyphs
// for them: ShapedLines below.
TEST_P(NameGlyphs, EveryCharacterDrawsItsOwnGlyphOrOneReplacement) {
    const NameCase& c = GetParam();
    if (TextLinesAvailable()) GTEST_SKIP() << "names are shaped lines here";
    // Wine's prefix, for one, has no fonts of its own.
    if (c.fromSystem && SystemFontsFor(Wanted(c.name)).empty()) {
        GTEST_SKIP() << "the system offers no font for " << c.script;
    }
    HeadlessUi ui{[&c] {
        ImGui::Begin("Names", nullptr, ImGuiWindowFlags_NoTitleBar);
        ImGui::TextUnformatted(c.name);
        ImGui::End();
    }};
    ui.prepare = [&c] { return CoverNames({c.name}); };
    ui.Settle();
    EXPECT_EQ(HeadlessUi::DrawnText("Names"), c.drawn);
}

INSTANTIATE_TEST_SUITE_P(
    , NameGlyphs,
    testing::Values(NameCase{"Cyrillic", "Встроенное аудио", "Встроенноеаудио", false},
                    NameCase{"Greek", "Ηχεία υπολογιστή", "Ηχείαυπολογιστή", true},
                    NameCase{"CzechAndPolish", "Reproduktory – zvuk ě, Głośniki źródło ę",
                             "Reproduktory–zvukě,Głośnikiźródłoę", false},
                    NameCase{"Chinese", "内置音频 模拟立体声", "内置音频模拟立体声", true},
                    NameCase{"Japanese", "内蔵オーディオ スピーカー", "内蔵オーディオスピーカー",
                             true},
                    NameCase{"Korean", "내장 오디오 스피커", "내장오디오스피커", true},
                    // Beyond the 16 bits ImGui's characters have: one U+FFFD for it.
                    NameCase{"Emoji", "Headset \xF0\x9F\x8E\xA7", "Headset\xEF\xBF\xBD", true},
                    // A noncharacter, which no font has.
                    NameCase{"NoFontHasIt", "Out \xEF\xBF\xBE\xEF\xBF\xBE",
                             "Out\xEF\xBF\xBD\xEF\xBF\xBD", true}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.script; });

TEST(NameGlyphsSetUp, OnlyForACharacterNotAskedForBefore) {
    if (TextLinesAvailable()) GTEST_SKIP() << "names are shaped lines here";
    HeadlessUi ui{[] {}};
    const int setups = FontAtlasSetups();
    EXPECT_FALSE(CoverNames({"Haut-parleurs int\xC3\xA9gr\xC3\xA9s"}));  // Latin-1 only
    EXPECT_TRUE(CoverNames({"Встроенное аудио"}));
    EXPECT_FALSE(CoverNames({"Встроенное аудио", "ауди"}));  // the same letters
    EXPECT_EQ(FontAtlasSetups(), setups + 1);
    EXPECT_TRUE(CoverNames({"ауди", "内置音频"}));
    EXPECT_EQ(FontAtlasSetups(), setups + 2);
}

// Each name a line of its own in the atlas, with ink, whatever its script;
// the rows draw the line's picture (the device window's tests).
class ShapedLines : public testing::TestWithParam<NameCase> {};

TEST_P(ShapedLines, EveryNameIsOneLineWithInk) {
    if (!TextLinesAvailable()) GTEST_SKIP() << "names are drawn from the atlas's glyphs here";
    const NameCase& c = GetParam();
    HeadlessUi ui{[] {}};
    ui.prepare = [&c] { return CoverNames({c.name}); };
    ui.Settle();
    const ShapedText* line = FindShapedText(c.name);
    ASSERT_NE(line, nullptr);
    EXPECT_GT(line->size.x, 0.0f);
    EXPECT_GT(line->size.y, 0.0f);
    EXPECT_GT(line->advance, 0.0f);
    EXPECT_FALSE(line->rightToLeft);
    EXPECT_LT(line->uv0.x, line->uv1.x);
    EXPECT_LT(line->uv0.y, line->uv1.y);
    // Nothing but its own line: no glyphs for its characters.
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback(0x0412), nullptr);  // В
}

INSTANTIATE_TEST_SUITE_P(
    , ShapedLines,
    testing::Values(NameCase{"Cyrillic", "Встроенное аудио", "", false},
                    NameCase{"Chinese", "内置音频 模拟立体声", "", true},
                    NameCase{"Korean", "내장 오디오 스피커", "", true},
                    NameCase{"Emoji", "Headset \xF0\x9F\x8E\xA7", "", true},
                    NameCase{"NoFontHasIt", "Out \xEF\xBF\xBE\xEF\xBF\xBE", "", true}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.script; });

// The paragraph reads the way its first strong character does; digits and
// spaces have none of their own.
TEST(ShapedLinesDirection, FollowsTheFirstStrongCharacter) {
    if (!TextLinesAvailable()) GTEST_SKIP() << "names are drawn from the atlas's glyphs here";
    HeadlessUi ui{[] {}};
    const struct {
        const char* name;
        bool rightToLeft;
    } cases[] = {
        {"USB \xD7\xA8\xD7\x9E\xD7\xA7\xD7\x95\xD7\x9C", false},  // USB רמקול
        {"\xD7\xA8\xD7\x9E\xD7\xA7\xD7\x95\xD7\x9C USB", true},   // רמקול USB
        {"2 \xD8\xB3\xD9\x85\xD8\xA7\xD8\xB9\xD8\xA9", true},     // 2 سماعة
        {"\xC3\xA9"
         "couteurs 2",
         false},  // écouteurs 2
    };
    for (const auto& c : cases) CoverNames({c.name});
    for (const auto& c : cases) {
        const ShapedText* line = FindShapedText(c.name);
        ASSERT_NE(line, nullptr) << c.name;
        EXPECT_EQ(line->rightToLeft, c.rightToLeft) << c.name;
    }
}

TEST(ShapedLinesSetUp, OnlyForANameNotGivenBefore) {
    if (!TextLinesAvailable()) GTEST_SKIP() << "names are drawn from the atlas's glyphs here";
    HeadlessUi ui{[] {}};
    const int setups = FontAtlasSetups();
    EXPECT_TRUE(CoverNames({"Встроенное аудио"}));
    EXPECT_FALSE(CoverNames({"Встроенное аудио"}));
    EXPECT_EQ(FontAtlasSetups(), setups + 1);
    EXPECT_TRUE(CoverNames({"Встроенное аудио", "ауди"}));  // a name of its own
    EXPECT_EQ(FontAtlasSetups(), setups + 2);
    // Another scale draws every line again, at that scale.
    const float before = FindShapedText("ауди")->size.y;
    SetFontScale(2.0f);
    EXPECT_GT(FindShapedText("ауди")->size.y, 1.5f * before);
}

// A glyph's coverage as the texture has it: the alpha of the colour copy.
std::vector<unsigned char> GlyphCoverage(ImWchar c) {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    const ImFontGlyph* glyph = atlas.Fonts[0]->FindGlyphNoFallback(c);
    std::vector<unsigned char> coverage;
    if (glyph == nullptr) return coverage;
    const int x0 = static_cast<int>(glyph->U0 * width + 0.5f);
    const int y0 = static_cast<int>(glyph->V0 * height + 0.5f);
    const int x1 = static_cast<int>(glyph->U1 * width + 0.5f);
    const int y1 = static_cast<int>(glyph->V1 * height + 0.5f);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
            // White, as the one-byte texture is sampled.
            coverage.push_back(p[0] == 255 && p[1] == 255 && p[2] == 255 ? p[3] : 0x7F);
        }
    }
    return coverage;
}

TEST(AtlasPictures, AreInColourBesideGlyphsOfTheSameCoverage) {
    HeadlessUi ui{[] {}};
    const std::vector<unsigned char> before = GlyphCoverage('A');
    ASSERT_FALSE(before.empty());
    // 5 × 3, a column of each colour: red, green, blue, half-clear red, white.
    PictureSource source{"stripes", 5, 3, {}};
    const unsigned char columns[5][4] = {{255, 0, 0, 255},
                                         {0, 255, 0, 255},
                                         {0, 0, 255, 255},
                                         {255, 0, 0, 128},
                                         {255, 255, 255, 255}};
    for (int y = 0; y < 3; ++y) {
        for (const auto& column : columns)
            source.rgba.insert(source.rgba.end(), column, column + 4);
    }
    EXPECT_TRUE(CoverPictures({source}));
    EXPECT_FALSE(CoverPictures({source}));  // nothing new: no setup
    const AtlasPicture* picture = FindPicture("stripes");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size.x, 5.0f);
    EXPECT_EQ(picture->size.y, 3.0f);
    EXPECT_EQ(FindPicture("other"), nullptr);

    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    const int x0 = static_cast<int>(picture->uv0.x * width + 0.5f);
    const int y0 = static_cast<int>(picture->uv0.y * height + 0.5f);
    EXPECT_EQ(static_cast<int>(picture->uv1.x * width + 0.5f) - x0, 5);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            const unsigned char* p = pixels + (static_cast<size_t>(y0 + y) * width + x0 + x) * 4;
            EXPECT_EQ(std::vector<unsigned char>(p, p + 4),
                      std::vector<unsigned char>(columns[x], columns[x] + 4))
                << x << "," << y;
        }
    }
    EXPECT_EQ(GlyphCoverage('A'), before);

    // Without pictures the texture is coverage alone again.
    EXPECT_TRUE(CoverPictures({}));
    EXPECT_EQ(FindPicture("stripes"), nullptr);
    EXPECT_EQ(atlas.TexPixelsRGBA32, nullptr);
    EXPECT_EQ(GlyphCoverage('A'), before);
}

}  // namespace
