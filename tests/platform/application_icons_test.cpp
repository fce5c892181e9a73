// Icon lookup against a small icon theme written here: the current theme
// (GTK's setting) inherits a middle theme (which inherits it back: a loop)
// and a base theme with SVGs; hicolor after them; loose files in a base
// folder; broken, huge and oversized files; names that try to be paths.
// Every icon is one solid colour, so the colour tells which file was taken.
#include "platform/application_icons.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Compared exactly, without tolerance: scaling a picture of one solid colour must not change it.
struct Colour {
    uint8_t r, g, b;
    bool operator==(const Colour& other) const {
        return r == other.r && g == other.g && b == other.b;
    }
};

// Some colours mark several files. They only have to differ between files that the same lookup
// could confuse, such as red and green for the two sizes of "sized".
constexpr Colour red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, yellow{255, 255, 0},
    magenta{255, 0, 255}, cyan{0, 255, 255}, white{255, 255, 255}, grey{128, 128, 128},
    orange{255, 128, 0};

void WritePng(const fs::path& path, int width, int height, Colour colour) {
    fs::create_directories(path.parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    // A failed assertion leaves only this function, so the set-up goes on and later lookups fail
    // as well.
    ASSERT_NE(file, nullptr) << path;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row serves the whole picture, since every row is the same.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    for (int x = 0; x < width; ++x) {
        row[x * 4] = colour.r;
        row[x * 4 + 1] = colour.g;
        row[x * 4 + 2] = colour.b;
        row[x * 4 + 3] = 255;
    }
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Replaces a file that is already there, which is how a test switches the theme setting. The
// stream is closed at the end of the statement, so the text is on disk before the next lookup.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

void WriteSvg(const fs::path& path, int width, int height, const char* fill) {
    WriteText(path, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                        "\" height=\"" + std::to_string(height) + "\"><rect width=\"" +
                        std::to_string(width) + "\" height=\"" + std::to_string(height) +
                        "\" fill=\"" + fill + "\"/></svg>");
}

// One directory section of an index.theme. extra takes further whole lines, such as the size range
// of a scalable directory.
std::string Directory(const std::string& name, int size, const std::string& type = "Threshold",
                      const std::string& extra = "") {
    return "[" + name + "]\nSize=" + std::to_string(size) + "\nType=" + type + "\n" + extra + "\n";
}

// The theme tree is built once and shared by all tests here, so a test that changes a file must
// put it back.
class IconLookup : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process ID keeps test programs running at once apart. Leftovers under the same ID
        // are removed first.
        root = fs::temp_directory_path() / ("oviquel-icons-" + std::to_string(getpid()));
        fs::remove_all(root);
        const fs::path icons = root / "data" / "icons";
        // These point the lookup at the tree instead of the user's own themes and settings. They
        // must be set before the first lookup and stay set for the rest of the process.
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "local").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        // The similar key before the right one must not be taken for it, and the spaces around the
        // equals sign must be accepted.
        WriteText(root / "config" / "gtk-3.0" / "settings.ini",
                  "[Settings]\ngtk-theme-name=Whatever\ngtk-icon-theme-name = Current\n");

        WriteText(
            icons / "Current" / "index.theme",
            "[Icon Theme]\nName=Current\nInherits=Middle\nDirectories=16x16/apps,48x48/apps\n\n" +
                Directory("16x16/apps", 16) + Directory("48x48/apps", 48));
        WritePng(icons / "Current" / "16x16" / "apps" / "sized.png", 16, 16, red);
        WritePng(icons / "Current" / "48x48" / "apps" / "sized.png", 48, 48, green);
        // hicolor has this name in 32x32. Asked for at 32, the smaller orange icon must still win,
        // because the theme's rank comes before the size.
        WritePng(icons / "Current" / "16x16" / "apps" / "shadowed.png", 16, 16, orange);
        // Broken past its signature; oversized in pixels; oversized in bytes.
        WriteText(icons / "Current" / "16x16" / "apps" / "broken.png",
                  "\x89PNG\r\n\x1a\nthis is no PNG past its signature");
        // Only 4000 pixels in all and a small file, yet it must be refused: its width alone is too
        // much.
        WritePng(icons / "Current" / "16x16" / "apps" / "wide-huge.png", 4000, 1, grey);
        {
            fs::create_directories(icons / "Current" / "48x48" / "apps");
            std::ofstream big(icons / "Current" / "48x48" / "apps" / "bytes-huge.png",
                              std::ios::binary);
            big << "\x89PNG\r\n\x1a\n";
            // With the 8 bytes of the signature this makes 8388616 bytes, just over 8 MiB.
            big << std::string(8u << 20, '\0');
        }

        // The loop back to Current stands before Base, so a lookup that stopped at a theme already
        // visited would never reach Base.
        WriteText(icons / "Middle" / "index.theme",
                  "[Icon Theme]\nName=Middle\nInherits=Current,Base\nDirectories=32x32/apps\n\n" +
                      Directory("32x32/apps", 32, "Fixed"));
        WritePng(icons / "Middle" / "32x32" / "apps" / "from-middle.png", 32, 32, yellow);

        WriteText(icons / "Base" / "index.theme",
                  "[Icon Theme]\nName=Base\nDirectories=24x24/apps,scalable/apps\n\n" +
                      Directory("24x24/apps", 24, "Fixed") +
                      Directory("scalable/apps", 48, "Scalable", "MinSize=8\nMaxSize=512"));
        // Twice as wide as high: asked for at 32, it must come out as 32x16.
        WriteSvg(icons / "Base" / "scalable" / "apps" / "vector.svg", 48, 24, "#0000ff");
        // At 24 both this PNG and the SVG's range of 8 to 512 fit, and the PNG must win. At 64
        // only the SVG's range fits.
        WritePng(icons / "Base" / "24x24" / "apps" / "both.png", 24, 24, magenta);
        WriteSvg(icons / "Base" / "scalable" / "apps" / "both.svg", 48, 48, "#00ffff");
        WriteText(icons / "Base" / "scalable" / "apps" / "broken-svg.svg", "<svg <<< not xml");

        // No theme inherits hicolor here, so its icons are found only if the lookup adds it by
        // itself.
        WriteText(
            icons / "hicolor" / "index.theme",
            "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n\n" + Directory("32x32/apps", 32));
        WritePng(icons / "hicolor" / "32x32" / "apps" / "from-hicolor.png", 32, 32, cyan);
        WritePng(icons / "hicolor" / "32x32" / "apps" / "shadowed.png", 32, 32, blue);
        WritePng(icons / "hicolor" / "32x32" / "apps" / "tall.png", 16, 32, white);
        // Outside every theme, in the base folder itself.
        WritePng(icons / "loose.png", 8, 8, green);
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    static fs::path root;
};

fs::path IconLookup::root;

// what appears in failure messages. A width of 0 means that no icon is expected, and colour is
// then ignored.
struct LookupCase {
    const char* what;
    std::string icon;
    std::string binary;
    int size;
    int width, height;  // 0: none found
    Colour colour;
};

// The middle is farthest from borders that scaling might blend. For 32x16 pixels the offset is (8
// * 32 + 16) * 4 = 1088. The pixels must not be empty.
Colour CentreOf(const IconPixels& pixels) {
    const size_t at =
        (static_cast<size_t>(pixels.height / 2) * pixels.width + pixels.width / 2) * 4;
    return {pixels.rgba[at], pixels.rgba[at + 1], pixels.rgba[at + 2]};
}

void Check(const LookupCase& c) {
    const IconPixels pixels = LoadApplicationIcon({c.icon, c.binary, 0, c.size});
    EXPECT_EQ(pixels.width, c.width) << c.what;
    EXPECT_EQ(pixels.height, c.height) << c.what;
    // Must stop here on a mismatch, since the reads below rely on the buffer's size. When no icon
    // is expected, this also demands an empty buffer.
    ASSERT_EQ(pixels.rgba.size(), static_cast<size_t>(pixels.width) * pixels.height * 4) << c.what;
    if (c.width == 0) return;
    const Colour centre = CentreOf(pixels);
    EXPECT_TRUE(centre == c.colour)
        << c.what << ": " << int(centre.r) << "," << int(centre.g) << "," << int(centre.b);
    // The corner must be opaque too, so scaling may not fade the border.
    EXPECT_EQ(pixels.rgba[3], 255) << c.what;
}

// For "sized", 22 is 6 away from 16 and 26 from 48, so red is scaled up; 40 is 8 away from 48 and
// 24 from 16, so green is scaled down.
TEST_F(IconLookup, FindsEachIconWhereTheThemesPutIt) {
    // The path cases name files that do exist once ".png" is added, so an empty result shows that
    // the name was refused, not that nothing was there.
    const LookupCase cases[] = {
        {"exact size in the current theme", "sized", "", 16, 16, 16, red},
        {"the closest size, scaled up", "sized", "", 22, 22, 22, red},
        {"the closest size, scaled down", "sized", "", 40, 40, 40, green},
        {"the current theme before hicolor", "shadowed", "", 32, 32, 32, orange},
        {"through Inherits", "from-middle", "", 32, 32, 32, yellow},
        {"through the inherited theme's Inherits", "vector", "", 32, 32, 16, blue},
        {"a PNG of the size before an SVG", "both", "", 24, 24, 24, magenta},
        {"an SVG where no PNG is as close", "both", "", 64, 64, 64, cyan},
        {"hicolor after the current theme's chain", "from-hicolor", "", 16, 16, 16, cyan},
        {"its aspect kept", "tall", "", 16, 8, 16, white},
        {"a loose file in a base folder", "loose", "", 16, 16, 16, green},
        {"the executable's name when the icon is unknown", "no-such-icon", "from-middle", 32, 32,
         32, yellow},
        {"the executable's name when there is no icon", "", "from-hicolor", 32, 32, 32, cyan},
        {"the executable's name when the icon is broken", "broken", "sized", 16, 16, 16, red},
        {"none anywhere", "no-such-icon", "no-such-binary", 16, 0, 0, {}},
        {"a broken PNG", "broken", "", 16, 0, 0, {}},
        {"a broken SVG", "broken-svg", "", 16, 0, 0, {}},
        {"too many pixels", "wide-huge", "", 16, 0, 0, {}},
        {"too many bytes", "bytes-huge", "", 48, 0, 0, {}},
        {"a relative path", "../hicolor/32x32/apps/from-hicolor", "", 32, 0, 0, {}},
        {"a path inside a base folder", "hicolor/32x32/apps/from-hicolor", "", 32, 0, 0, {}},
        {"an absolute path", (root / "data/icons/loose").string(), "", 16, 0, 0, {}},
        {"a dot name", "..", "", 16, 0, 0, {}},
        {"no size", "sized", "", 0, 0, 0, {}},
    };
    for (const LookupCase& c : cases) Check(c);
}

// Changes the setting within one process, so the lookup has to read it again rather than keep the
// first theme it found.
TEST_F(IconLookup, AMissingCurrentThemeLeavesHicolor) {
    const fs::path settings = root / "config" / "gtk-3.0" / "settings.ini";
    WriteText(settings, "[Settings]\ngtk-icon-theme-name=Nowhere\n");
    Check({"hicolor's own", "shadowed", "", 32, 32, 32, blue});
    // Only Current has this icon, and nothing leads there any more.
    Check({"not the unchosen theme's", "sized", "", 16, 0, 0, {}});
    // From the icons folder this path does lead to Current, so finding nothing shows that such a
    // theme name is refused.
    WriteText(settings, "[Settings]\ngtk-icon-theme-name=../icons/Current\n");
    Check({"a theme name that is a path", "sized", "", 16, 0, 0, {}});
    // Puts the setting back for tests that run after this one. Failed checks above do not leave
    // the test, so this line is still reached.
    WriteText(settings, "[Settings]\ngtk-icon-theme-name = Current\n");
}

}  // namespace
