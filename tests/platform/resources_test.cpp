// The program's resources as the layer serves them: the tooltip string and
// the images of icon group 109, drawn from our own SVG.
#include <cwchar>
#include <string>

#include <gtest/gtest.h>

#include "platform/linux/resources.h"
#include "platform/system.h"

namespace {

// The lookups that should succeed use this handle. LoadStringW also accepts a null module, while
// LoadIconMetric is expected to refuse one with ERROR_INVALID_HANDLE.
HINSTANCE Self() {
    return GetModuleHandleW(nullptr);
}

// A failed LoadImageW gives null, and the lookup answers null with null, so one check on the
// result covers both the load and the lookup.
const IconImage* ImageOf(HANDLE handle) {
    return IconImageFromHandle(static_cast<HICON>(handle));
}

// bufferMax counts the terminator and length does not: a full copy of three characters needs a
// bufferMax of 4.
struct StringCase {
    const char* name;
    int bufferMax;
    const wchar_t* text;
    int length;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// StringCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const StringCase& c, std::ostream* out) {
    *out << c.name;
}

class TooltipString : public ::testing::TestWithParam<StringCase> {};

TEST_P(TooltipString, IsCopiedCutAndTerminated) {
    wchar_t buffer[8];
    // The marker fills all 8 slots, so any slot the call writes can be told from one it leaves
    // alone.
    std::wmemset(buffer, L'#', 8);
    EXPECT_EQ(LoadStringW(Self(), 112, buffer, GetParam().bufferMax), GetParam().length);
    EXPECT_STREQ(buffer, GetParam().text);
    // With a bufferMax of 3 the call writes "uw" and a terminator, so used is 3 and slots 3 to 7
    // must still hold the marker.
    const size_t used = std::wcslen(buffer) + 1;
    for (size_t i = used; i < 8; ++i) EXPECT_EQ(buffer[i], L'#') << "written past the text";
}

INSTANTIATE_TEST_SUITE_P(Buffers, TooltipString,
                         ::testing::Values(StringCase{"Roomy", 8, L"uwu", 3},
                                           StringCase{"Exact", 4, L"uwu", 3},
                                           StringCase{"OneShort", 3, L"uw", 2},
                                           StringCase{"OnlyTheTerminator", 1, L"", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TooltipStringPointer, ABufferSizeOfZeroHandsOutTheTextItself) {
    const wchar_t* text = nullptr;
    // With a size of 0 the buffer argument is taken as the address of a pointer, hence the cast.
    // The text behind that pointer need not be terminated, so the string below is built from the
    // returned length.
    ASSERT_EQ(LoadStringW(nullptr, 112, reinterpret_cast<LPWSTR>(&text), 0), 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text, 3), L"uwu");
}

TEST(StringResources, AnUnknownIdIsNotFound) {
    wchar_t buffer[8] = L"keep";
    // Cleared first, so that the code read below can only come from this call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadStringW(Self(), 113, buffer, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_STREQ(buffer, L"keep");
}

TEST(IconMetric, SmallIsThe32PixelImageAndLargeThe64) {
    HICON small = nullptr, large = nullptr;
    ASSERT_EQ(LoadIconMetric(Self(), MAKEINTRESOURCEW(109), LIM_SMALL, &small), S_OK);
    ASSERT_EQ(LoadIconMetric(Self(), MAKEINTRESOURCEW(109), LIM_LARGE, &large), S_OK);
    ASSERT_NE(IconImageFromHandle(small), nullptr);
    ASSERT_NE(IconImageFromHandle(large), nullptr);
    EXPECT_EQ(IconImageFromHandle(small)->width, 32);
    EXPECT_EQ(IconImageFromHandle(large)->width, 64);
}

TEST(IconMetric, FailuresAreResultCodesAndNoIcon) {
    // Starts as a non-null value, so finding null after the failure proves that the call itself
    // cleared it.
    HICON icon = reinterpret_cast<HICON>(1);
    EXPECT_EQ(LoadIconMetric(Self(), MAKEINTRESOURCEW(110), LIM_SMALL, &icon),
              HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(icon, nullptr);
    EXPECT_EQ(LoadIconMetric(Self(), MAKEINTRESOURCEW(109), 7, &icon), E_INVALIDARG);
    EXPECT_EQ(LoadIconMetric(nullptr, MAKEINTRESOURCEW(109), LIM_SMALL, &icon),
              HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE));
    EXPECT_EQ(icon, nullptr);
    EXPECT_EQ(LoadIconMetric(Self(), L"oviquel", LIM_SMALL, &icon),
              HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND));
}

struct SizeCase {
    int cx, cy;
    int expected;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.cx << "x" << c.cy;
}

class IconImageSize : public ::testing::TestWithParam<SizeCase> {};

// Closeness is measured by distance: 100 is 28 from 128 but 36 from 64, so 128 is expected.
// Requests outside the range of the group end at its nearest edge, 16 at 32 and 1024 at 256.
TEST_P(IconImageSize, IsTheClosestInTheGroup) {
    const HANDLE icon = LoadImageW(Self(), MAKEINTRESOURCEW(109), IMAGE_ICON, GetParam().cx,
                                   GetParam().cy, LR_DEFAULTCOLOR);
    const IconImage* image = ImageOf(icon);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, GetParam().expected);
    EXPECT_EQ(image->height, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, IconImageSize,
    ::testing::Values(SizeCase{256, 256, 256}, SizeCase{128, 128, 128}, SizeCase{64, 64, 64},
                      SizeCase{48, 48, 48}, SizeCase{32, 32, 32}, SizeCase{16, 16, 32},
                      SizeCase{40, 40, 48},  // a tie: scale down
                      SizeCase{100, 100, 128}, SizeCase{1024, 1024, 256}, SizeCase{0, 0, 32}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so the sizes are joined with
        // an "x".
        return std::to_string(info.param.cx) + "x" + std::to_string(info.param.cy);
    });

TEST(IconImages, UnknownResourcesFailAsWindowsDoes) {
    // One reset is enough for the three failures, because each expects a different code from the
    // one before it.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadImageW(Self(), MAKEINTRESOURCEW(110), IMAGE_ICON, 32, 32, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(LoadImageW(Self(), MAKEINTRESOURCEW(109), 0 /* IMAGE_BITMAP */, 32, 32, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    EXPECT_EQ(
        LoadImageW(reinterpret_cast<HINSTANCE>(8), MAKEINTRESOURCEW(109), IMAGE_ICON, 32, 32, 0),
        nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The address of an ordinary variable stands for a handle that the layer did not give out; the
    // lookup must answer null for it.
    int notAnIcon = 0;
    EXPECT_EQ(IconImageFromHandle(reinterpret_cast<HICON>(&notAnIcon)), nullptr);
    EXPECT_EQ(IconImageFromHandle(nullptr), nullptr);
}

// The drawing at every size: transparent outside the rounded tile, the
// tile's violet-blue where nothing is drawn on it, the speaker white. Points
// are on the 256-pixel drawing grid.
TEST(IconImages, EveryImageIsTheDrawingInRgba) {
    // Asserted before the loop, since a count of zero would let the test pass without looking at
    // an image.
    ASSERT_EQ(programIconImageCount, 5);
    for (int i = 0; i < programIconImageCount; ++i) {
        const IconImage& image = programIconImages[i];
        SCOPED_TRACE(image.width);
        ASSERT_EQ(image.width, image.height);
        // Scales a grid point down to the image and returns its four bytes, red first and alpha
        // last, in rows without padding. In the 48-pixel image (76, 128) becomes column 14, row
        // 24, at byte 4 * (24 * 48 + 14) = 4664. Grid value 255 rounds down to the last row or
        // column, so the pointer stays inside the image.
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
