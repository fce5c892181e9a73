// Text lines as Wine's DirectWrite shapes and orders them, against a renderer
// nobody here wrote: hb-view draws each name of shaped_names.tsv with the same
// font at the same em size (hb_view_pictures.sh, before this test), and the
// line's coverage must match its picture, and must not match hb-view's
// letter-by-letter drawing of the name in stored order.
#include "platform/text_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>

namespace {

constexpr float emPixels = OVIQUEL_SHAPED_EM;

// How much of each pixel the text covers, 0 to 1.
struct Coverage {
    int width = 0, height = 0;
    std::vector<float> value;
    float At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
        return value[static_cast<size_t>(y) * width + x];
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

// hb-view draws white on black.
Coverage FromPng(const std::string& path) {
    Coverage c;
    int channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &c.width, &c.height, &channels, 1);
    if (pixels == nullptr) return c;
    for (int i = 0; i < c.width * c.height; ++i) c.value.push_back(pixels[i] / 255.0f);
    stbi_image_free(pixels);
    return c;
}

Coverage FromLine(const TextLineImage& line) {
    Coverage c{line.width, line.height, {}};
    for (unsigned char a : line.alpha) c.value.push_back(a / 255.0f);
    return c;
}

// 1 minus the summed difference over the summed larger coverage, the ink
// boxes laid on each other (and a pixel either way tried, for how each side
// rounds the baseline): 1 for the same picture, 0 for no ink in common.
float Similarity(const Coverage& a, const Coverage& b) {
    int al, at, ar, ab, bl, bt, br, bb;
    if (!a.Ink(&al, &at, &ar, &ab) || !b.Ink(&bl, &bt, &br, &bb)) return 0.0f;
    float best = 0.0f;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int ox = bl - al + dx, oy = bt - at + dy;  // b's pixel for a's (0, 0)
            double difference = 0, larger = 0;
            for (int y = std::min(0, -oy); y < std::max(a.height, b.height - oy); ++y) {
                for (int x = std::min(0, -ox); x < std::max(a.width, b.width - ox); ++x) {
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

// The font's ascent to descent (its horizontal header's) per em: what the
// service is given is that height in pixels, as the font atlas means it.
float HeightPerEm(const std::string& fontFile) {
    std::ifstream in(fontFile, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(data.at(at)) << 8 |
                                     static_cast<unsigned char>(data.at(at + 1)));
    };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    unsigned upem = 0;
    int height = 0;
    for (unsigned table = 0; table < u16(4); ++table) {
        const size_t entry = 12 + 16 * static_cast<size_t>(table);
        const std::string tag = data.substr(entry, 4);
        const size_t offset = u32(entry + 8);
        if (tag == "head") upem = u16(offset + 18);
        if (tag == "hhea") {
            height = static_cast<int16_t>(u16(offset + 4)) - static_cast<int16_t>(u16(offset + 6));
        }
    }
    return upem > 0 ? static_cast<float>(height) / static_cast<float>(upem) : 0.0f;
}

struct ShapedName {
    std::string label, font;
    bool rightToLeft = false;
    bool unshapedDiffers = false;  // drawn letter by letter in stored order
    std::string text;
};

std::vector<ShapedName> Names() {
    std::vector<ShapedName> names;
    std::ifstream in(OVIQUEL_SHAPED_NAMES);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        ShapedName name;
        std::string direction, unshaped;
        std::getline(fields, name.label, '\t');
        std::getline(fields, name.font, '\t');
        std::getline(fields, direction, '\t');
        std::getline(fields, unshaped, '\t');
        std::getline(fields, name.text);
        name.rightToLeft = direction == "rtl";
        name.unshapedDiffers = unshaped == "differs";
        names.push_back(name);
    }
    return names;
}

// How alike a line and hb-view's picture must be. Both place the same glyphs
// of the same font at whole-pixel origins counted from the line's start, but
// with different rasterisers (Wine's, which hints, drawn at four times the
// size and averaged; cairo's, which does not) and each its own rounding of
// the baseline, which costs the edges; and Wine applies Noto Sans Hebrew's
// kerning pairs to other glyphs than HarfBuzz does, which moves some letters
// a pixel. The lines measured 0.94 (Arabic, Thai) and 0.62 (Hebrew) against
// hb-view, and hb-view's letter-by-letter drawings in stored order 0.20
// (Hebrew) and 0.23 (Arabic) against the same lines: the threshold sits clear
// of both.
constexpr float sameText = 0.5f;

TEST(TextLines, AreAvailable) {
    EXPECT_TRUE(TextLinesAvailable());
}

TEST(TextLines, MatchHbViewsShapedPictures) {
    const std::vector<ShapedName> names = Names();
    ASSERT_FALSE(names.empty());
    for (const ShapedName& name : names) {
        SCOPED_TRACE(name.label);
        const std::string font = std::string(OVIQUEL_NOTO_FONTS) + "/" + name.font;
        const float heightPerEm = HeightPerEm(font);
        ASSERT_GT(heightPerEm, 0.0f);
        const TextLineImage line = DrawTextLine(name.text, font, emPixels * heightPerEm);
        ASSERT_GT(line.width, 0);
        ASSERT_GT(line.height, 0);
        EXPECT_EQ(line.rightToLeft, name.rightToLeft);
        EXPECT_GT(line.advance, 0.0f);
        EXPECT_GE(line.ascent, 0);
        EXPECT_LE(line.ascent, line.height);

        const std::string pictures = OVIQUEL_SHAPED_PICTURES;
        const Coverage shaped = FromPng(pictures + "/" + name.label + ".png");
        const Coverage unshaped = FromPng(pictures + "/" + name.label + "_unshaped.png");
        ASSERT_GT(shaped.width, 0);
        ASSERT_GT(unshaped.width, 0);
        const Coverage drawn = FromLine(line);
        // The line beside hb-view's pictures, for a look when they differ.
        std::ofstream(pictures + "/" + name.label + "_directwrite.pgm", std::ios::binary)
            << "P5 " << line.width << " " << line.height << " 255\n"
            << std::string(line.alpha.begin(), line.alpha.end());
        const float similarity = Similarity(drawn, shaped);
        const float unshapedSimilarity = Similarity(drawn, unshaped);
        std::printf("%s: similarity to hb-view %.3f, to the letter-by-letter drawing %.3f\n",
                    name.label.c_str(), similarity, unshapedSimilarity);
        EXPECT_GE(similarity, sameText);
        if (name.unshapedDiffers) {
            EXPECT_LT(unshapedSimilarity, sameText);
        }
    }
}

}  // namespace
