// Names in other scripts as the real program draws them, on the private X
// server and sound server, against a renderer nobody here wrote: hb-view
// (HarfBuzz's own tool) draws the same name with the same font at the same
// size, and the row's pixels must match its picture. Where the rows are is
// learnt from the same interface drawn headless.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "interface_scene.h"
#include "ui_program.h"
#include "ui_raster.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> testSinks{"Test Sink 1", "Test Sink 2", "Test Sink 3"};
const std::vector<std::string> testSources{"Test Source 1", "Test Source 2"};
constexpr float textFontSize = 18.0f;  // the interface's, at scale 1

// A null sink with a description of the test's own, for as long as it lives.
struct NamedSink {
    std::string module;
    NamedSink(const std::string& sinkName, const std::string& description) {
        // The description in single quotes inside the module argument's double
        // quotes; a line end or tab in it goes through as it is.
        module =
            RunCommand("pactl load-module module-null-sink sink_name=" + sinkName +
                       " \"sink_properties=\\\"device.description='" + description + "'\\\"\"");
    }
    ~NamedSink() {
        if (!module.empty()) RunCommand("pactl unload-module " + module);
    }
};

// The headless interface with the server's sinks and sources, for where
// things are. The ids are the program's own, "sink:<sink name>".
struct Layout {
    InterfaceScene scene;
    explicit Layout(const std::vector<std::pair<std::string, std::string>>& extraSinks) {
        for (const std::string& name : testSinks) scene.Add(Flow::playback, "sink " + name, name);
        // Named once listed: the names are UTF-8 already.
        for (const auto& extra : extraSinks) scene.Add(Flow::playback, "sink:" + extra.first, "");
        for (const std::string& name : testSources)
            scene.Add(Flow::recording, "source " + name, name);
        scene.Refresh();
        for (size_t i = 0; i < extraSinks.size(); ++i) {
            scene.audio.playbackDevices[testSinks.size() + i].name = extraSinks[i].second;
        }
        scene.ui.Settle();
    }
    float Height() const { return scene.drawData.height; }
    // A playback row's name: the first column's width past the glyph of the
    // row's kind, the row's line.
    ImRect NameCell(size_t row) {
        const ImGuiID table = HeadlessUi::Id(playbackWindow, {"DeviceTable"});
        const ImGuiID slider = HeadlessUi::Id(
            HeadlessUi::PointerId(table, scene.audio.playbackDevices[row].endpoint.get()), "");
        const ImRect line = scene.ui.Locate(playbackWindow, slider);
        const ImGuiTableColumn& column = ImGui::TableFindByID(table)->Columns[0];
        const float name =
            column.WorkMinX + ImGui::GetFontSize() + ImGui::GetStyle().ItemInnerSpacing.x;
        return ImRect(name, line.Min.y - 1, column.WorkMaxX, line.Max.y + 1);
    }
    Image Frame() const {
        return Rasterise(*ImGui::GetDrawData(), 600, static_cast<int>(Height()));
    }
};

// How much of a pixel white text covers, 0 to 1, over a plain background.
struct Coverage {
    int width = 0, height = 0;
    std::vector<float> value;
    float At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
        return value[static_cast<size_t>(y) * width + x];
    }
    float Sum() const {
        float sum = 0;
        for (float v : value) sum += v;
        return sum;
    }
    // The box of pixels at least half covered; false when there are none.
    bool Ink(int* left, int* top, int* right, int* bottom) const {
        *left = width, *top = height, *right = -1, *bottom = -1;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (At(x, y) < 0.5f) continue;
                *left = std::min(*left, x), *right = std::max(*right, x);
                *top = std::min(*top, y), *bottom = std::max(*bottom, y);
            }
        }
        return *right >= 0;
    }
};

// The darkest pixel of the area is its background; the text is white.
Coverage FromScreen(const Image& shot, const ImRect& area) {
    Coverage c;
    c.width = static_cast<int>(area.GetWidth());
    c.height = static_cast<int>(area.GetHeight());
    float background = 1.0f;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            background = std::min(background, shot.Luma(static_cast<int>(area.Min.x) + x,
                                                        static_cast<int>(area.Min.y) + y));
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const float luma =
                shot.Luma(static_cast<int>(area.Min.x) + x, static_cast<int>(area.Min.y) + y);
            c.value.push_back(std::clamp((luma - background) / (1.0f - background), 0.0f, 1.0f));
        }
    }
    return c;
}

// White on black, as hb-view is told to draw it.
Coverage FromPng(const std::string& path) {
    Coverage c;
    int channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &c.width, &c.height, &channels, 1);
    if (pixels == nullptr) return c;
    for (int i = 0; i < c.width * c.height; ++i) c.value.push_back(pixels[i] / 255.0f);
    stbi_image_free(pixels);
    return c;
}

// 1 minus the summed difference over the summed larger coverage, with the
// pictures' ink boxes laid on each other (and a pixel either way tried, for
// how the two round a fractional baseline): 1 for the same picture, 0 for
// pictures with no ink in common.
float Similarity(const Coverage& a, const Coverage& b) {
    int al, at, ar, ab, bl, bt, br, bb;
    if (!a.Ink(&al, &at, &ar, &ab) || !b.Ink(&bl, &bt, &br, &bb)) return 0.0f;
    float best = 0.0f;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int ox = bl - al + dx, oy = bt - at + dy;  // b's pixel for a's (0, 0)
            double difference = 0, larger = 0;
            const int left = std::min(0, -ox), top = std::min(0, -oy);
            const int right = std::max(a.width, b.width - ox),
                      bottom = std::max(a.height, b.height - oy);
            for (int y = top; y < bottom; ++y) {
                for (int x = left; x < right; ++x) {
                    const float va = a.At(x, y), vb = b.At(x + ox, y + oy);
                    difference += std::fabs(va - vb);
                    larger += std::max(va, vb);
                }
            }
            if (larger > 0) best = std::max(best, static_cast<float>(1.0 - difference / larger));
        }
    }
    return best;
}

// The em size that the atlas's 18 pixels (the text font's ascent to
// descent) give the text font; every face of a name is drawn at it.
float EmPixels(const std::string& textFont) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    float em = 0.0f;
    if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, textFont.c_str(), 0, &face) == 0) {
        em = textFontSize * static_cast<float>(face->units_per_EM) /
             static_cast<float>(face->ascender - face->descender);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return em;
}

// The font the desktop draws the script with, as fontconfig chooses it.
std::string SystemFontFor(unsigned codePoint) {
    char query[64];
    std::snprintf(query, sizeof(query), ":charset=%x:outline=true", codePoint);
    return RunCommand(std::string("fc-match -f '%{file}' '") + query + "'");
}

// hb-view's picture of the text, white on black; options may change how it
// draws. Empty when it drew nothing.
Coverage HbView(const std::string& text, const std::string& font, float em,
                const std::string& options, const std::string& png) {
    const std::string textFile = png + ".txt";
    std::ofstream(textFile) << text;
    const std::string command =
        "hb-view --font-file='" + font + "' --font-size=" + std::to_string(em) +
        " --margin=4 --background=000000 --foreground=ffffff " + options +
        " --output-format=png --output-file='" + png + "' --text-file='" + textFile + "' 2>&1";
    const std::string out = RunCommand(command);
    EXPECT_EQ(out, "") << command;
    return FromPng(png);
}

struct Script {
    const char* label;
    const char* name;      // the sink's description
    unsigned firstLetter;  // what the font is chosen by
    bool rightToLeft;
    // How the interface drew this script before it shaped text, for hb-view
    // to draw the same way.
    const char* before;
    float beforeSize;  // of the em size
};

void PrintTo(const Script& script, std::ostream* out) {
    *out << script.label;
}

// Before: one glyph per character (HarfBuzz's fallback shaper applies no
// font rules: no joining, no conjuncts), in the order stored; Thai at about
// half the size.
const Script scripts[] = {
    {"Arabic", "سماعات الرأس", 0x0633, true, "--shapers=fallback --direction=ltr", 1.0f},
    {"Hebrew", "רמקולים חיצוניים", 0x05E8, true, "--shapers=fallback --direction=ltr", 1.0f},
    {"Devanagari", "स्पीकर और हेडफ़ोन", 0x0938, false, "--shapers=fallback", 1.0f},
    {"Thai", "หูฟังไร้สาย", 0x0E2B, false, "", 0.5f},
};

// How alike the row and hb-view's picture must be. The two draw the same
// outlines at the same whole-pixel glyph origins with different rasterisers
// (FreeType's, cairo's), and round the baseline each its own way, which costs
// the edges: the rows measured 0.85 to 0.91 against hb-view. The drawings as
// they were before (Script::before) measured 0.09 to 0.33 against the same
// rows, and the program's rows when it drew names letter by letter from its
// atlas 0.17 to 0.36 against hb-view: the threshold sits well clear of both.
constexpr float sameText = 0.75f;

class ShapedName : public testing::TestWithParam<Script> {};

TEST_P(ShapedName, RowMatchesHbViewsPicture) {
    const Script& script = GetParam();
    const std::string artifacts = OVIQUEL_ARTIFACT_DIR;
    fs::create_directories(artifacts);
    NamedSink sink("ovq_shaped", script.name);
    ASSERT_FALSE(sink.module.empty());
    Layout layout({{std::string("ovq_shaped"), std::string(script.name)}});
    const ImRect cell = layout.NameCell(testSinks.size());

    RunningProgram program(OVIQUEL_BIN_DIR);
    ASSERT_TRUE(program.HasWindow()) << program.Output();
    program.MoveAway();
    ASSERT_TRUE(WaitUntil([&] { return program.Height() == static_cast<int>(layout.Height()); }))
        << program.Height() << " vs " << layout.Height();

    const std::string font = SystemFontFor(script.firstLetter);
    ASSERT_FALSE(font.empty());
    const float em = EmPixels(std::string(OVIQUEL_BIN_DIR) + "/Montserrat-Regular.ttf");
    ASSERT_GT(em, 0.0f);
    const std::string base = artifacts + "/shaped_" + script.label;
    const Coverage reference = HbView(script.name, font, em, "", base + "_hb_view.png");
    const Coverage before =
        HbView(script.name, font, em * script.beforeSize, script.before, base + "_before.png");
    ASSERT_GT(reference.Sum(), 0.0f);

    Image shot;
    float similarity = 0.0f;
    WaitUntil([&] {
        shot = program.Screenshot();
        similarity = Similarity(FromScreen(shot, cell), reference);
        return similarity >= sameText;
    });
    RunningProgram::Save(shot, base + "_program.png");
    const Coverage row = FromScreen(shot, cell);
    const float beforeSimilarity = Similarity(row, before);
    std::printf("%s: similarity to hb-view %.3f, to the unshaped drawing %.3f\n", script.label,
                similarity, beforeSimilarity);
    EXPECT_GE(similarity, sameText);
    EXPECT_LT(beforeSimilarity, sameText);

    // A right-to-left name stands at the cell's right edge, another at its left.
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(row.Ink(&left, &top, &right, &bottom));
    if (script.rightToLeft) {
        EXPECT_GE(right, row.width - 4) << "ink ends at " << right << " of " << row.width;
    } else {
        EXPECT_LE(left, 3) << "ink starts at " << left;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ShapedName, testing::ValuesIn(scripts),
                         [](const testing::TestParamInfo<Script>& info) {
                             return std::string(info.param.label);
                         });

// Control characters show as spaces and every name takes one line; a name
// that shows nothing gives way to the sink's own name. The headless
// interface with the names as they should show tells how the rows look.
TEST(NameCell, ControlCharactersAreSpacesOnOneLineAndABlankNameShowsTheSinksName) {
    NamedSink twoLines("ovq_two_lines", "Line one\nLine\ttwo");
    NamedSink blank("ovq_blank", "\u200B \u200B\u2060");
    ASSERT_FALSE(twoLines.module.empty());
    ASSERT_FALSE(blank.module.empty());
    Layout expected({{"ovq_two_lines", "Line one Line two"}, {"ovq_blank", "ovq_blank"}});
    const Image frame = expected.Frame();

    RunningProgram program(OVIQUEL_BIN_DIR);
    ASSERT_TRUE(program.HasWindow()) << program.Output();
    program.MoveAway();
    // One line per row: the window as tall as with one-line names.
    EXPECT_TRUE(WaitUntil([&] { return program.Height() == static_cast<int>(expected.Height()); }))
        << program.Height() << " vs " << expected.Height();
    for (size_t row : {testSinks.size(), testSinks.size() + 1}) {
        const ImRect cell = expected.NameCell(row);
        float difference = 1.0f;
        EXPECT_TRUE(WaitUntil([&] {
            difference = Difference(program.Screenshot(), cell, frame, cell.Min);
            return difference < 0.004f;  // as the interface tests tell one name from another
        })) << "row "
            << row << " differs by " << difference;
    }
    RunningProgram::Save(program.Screenshot(), OVIQUEL_ARTIFACT_DIR "/name_cell_control_blank.png");
}

}  // namespace
