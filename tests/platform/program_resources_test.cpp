// The program's resources as the Linux build links them in: the images of
// its icon, drawn from our own SVG, and the tray tooltip from the resource
// script that the Windows build compiles.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/linux/program_resources.h"

namespace {

TEST(ProgramResources, TheToolTipIsString112OfTheResourceScript) {
    EXPECT_STREQ(programToolTip, "uwu");
    std::ifstream script(OVIQUEL_RESOURCE_SCRIPT);
    std::stringstream text;
    text << script.rdbuf();
    EXPECT_NE(text.str().find(std::string("112 \"") + programToolTip + "\""), std::string::npos);
}

TEST(ProgramResources, TheIconHoldsFiveSizesLargestFirst) {
    ASSERT_EQ(programIconImageCount, 5);
    const int sizes[] = {256, 128, 64, 48, 32};
    for (int i = 0; i < programIconImageCount; ++i) {
        EXPECT_EQ(programIconImages[i].width, sizes[i]);
        EXPECT_EQ(ProgramIconImage(sizes[i]), &programIconImages[i]);
    }
    EXPECT_EQ(ProgramIconImage(16), nullptr);
}

// The drawing at every size: transparent outside the rounded tile, the
// tile's violet-blue where nothing is drawn on it, the speaker white. Points
// are on the 256-pixel drawing grid.
TEST(ProgramResources, EveryImageIsTheDrawingInRgba) {
    for (int i = 0; i < programIconImageCount; ++i) {
        const IconImage& image = programIconImages[i];
        SCOPED_TRACE(image.width);
        ASSERT_EQ(image.width, image.height);
        auto pixel = [&](int x, int y) {
            const int px = x * image.width / 256, py = y * image.height / 256;
            return image.rgba + 4 * (py * image.width + px);
        };
        EXPECT_EQ(pixel(0, 0)[3], 0) << "corner outside the tile";
        EXPECT_EQ(pixel(255, 255)[3], 0);
        const unsigned char* tile = pixel(128, 32);
        EXPECT_EQ(tile[3], 255);
        EXPECT_GT(tile[2], tile[0] + 64) << "blue well above red";
        EXPECT_GT(tile[2], tile[1] + 64) << "blue well above green";
        const unsigned char* speaker = pixel(76, 128);
        EXPECT_EQ(speaker[3], 255);
        EXPECT_GT(speaker[0], 240);
        EXPECT_GT(speaker[1], 240);
        EXPECT_GT(speaker[2], 240);
    }
}

}  // namespace
