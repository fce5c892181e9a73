// Applications' icons as Wine's user32 and gdi32 give them: .ico files and
// icon groups of an executable, written here with pixels that show which
// image was taken, at which size, and whether its alpha (its own, or its
// mask's) came through straight.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/application_icons.h"
#include "platform/win32/utf16.h"
#include "platform/win32/win32_system.h"
#include "running_program.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rgba = std::array<uint8_t, 4>;

// One image of an icon: 32-bit with alpha, or 24-bit cut out by its mask
// (a pixel whose alpha is 0 is masked out).
struct Image {
    int size;
    int bits;
    // Coordinates count from the top left, whatever the order of rows in the file; the result is
    // red, green, blue, alpha.
    std::function<Rgba(int x, int y)> pixel;
};

void Put(Bytes& to, uint32_t value, int bytes) {
    // Lowest byte first, as icon files and resources store their numbers: Put(to, 40, 4) appends
    // 40, 0, 0, 0.
    for (int i = 0; i < bytes; ++i) to.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The image as an icon resource holds it: a bitmap header of twice the
// height, the colour rows and the mask rows, both bottom up.
Bytes ImageBytes(const Image& image) {
    Bytes bytes;
    // The header states its own length: 4 + 4 + 4 + 2 + 2 bytes and the six zero fields of 4 make
    // 40.
    Put(bytes, 40, 4);
    Put(bytes, static_cast<uint32_t>(image.size), 4);
    Put(bytes, static_cast<uint32_t>(image.size * 2), 4);
    Put(bytes, 1, 2);
    Put(bytes, static_cast<uint32_t>(image.bits), 2);
    for (int i = 0; i < 6; ++i) Put(bytes, 0, 4);
    for (int y = image.size - 1; y >= 0; --y) {
        size_t row = 0;
        for (int x = 0; x < image.size; ++x) {
            const Rgba p = image.pixel(x, y);
            // Bitmap pixels are stored blue first, hence the reversed order. A 24-bit pixel drops
            // its alpha here; it survives only as a bit of the mask below.
            bytes.insert(bytes.end(), {p[2], p[1], p[0]});
            if (image.bits == 32) bytes.push_back(p[3]);
            row += image.bits / 8;
        }
        // Bitmap rows end on a multiple of 4 bytes. At 24 bits, 16 pixels take 48 bytes and need
        // no filling, but a width of 17 would take 51 and get one byte more.
        for (; row % 4 != 0; ++row) bytes.push_back(0);
    }
    // One bit per pixel, rounded up to whole groups of 32 bits: widths of 16 and 32 both give 4
    // bytes.
    const size_t maskRow = static_cast<size_t>((image.size + 31) / 32 * 4);
    for (int y = image.size - 1; y >= 0; --y) {
        Bytes row(maskRow, 0);
        for (int x = 0; x < image.size; ++x) {
            // A set bit hides its pixel, and the leftmost pixel is the highest bit: x = 0 sets
            // 0x80, x = 7 sets 0x01. A 32-bit image keeps an all-zero mask, so its transparency
            // can come only from its own alpha.
            if (image.bits != 32 && image.pixel(x, y)[3] == 0) row[x / 8] |= 0x80 >> (x % 8);
        }
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

// A directory entry, as an .ico file (offset) or a group resource (id) ends it.
void PutEntry(Bytes& to, const Image& image, size_t bytes, uint32_t last, int lastBytes) {
    // Width and height have one byte each, so sizes must stay below 256 to be written as they are.
    // With the fields after them an entry takes 12 bytes plus lastBytes: 16 in a file, 14 in a
    // group.
    to.insert(to.end(), {static_cast<uint8_t>(image.size), static_cast<uint8_t>(image.size), 0, 0});
    Put(to, 1, 2);
    Put(to, static_cast<uint32_t>(image.bits), 2);
    Put(to, static_cast<uint32_t>(bytes), 4);
    Put(to, last, lastBytes);
}

Bytes IcoFile(const std::vector<Image>& images) {
    Bytes file;
    Put(file, 0, 2);
    Put(file, 1, 2);
    Put(file, static_cast<uint32_t>(images.size()), 2);
    std::vector<Bytes> data;
    // Image data starts after the 6-byte header and all the 16-byte entries, at 38 for two images.
    // Each entry needs its offset before any data is written, so the images are collected first
    // and appended after the directory. A 16-pixel, 32-bit image takes 40 + 1024 + 64 = 1128
    // bytes, which puts a second one at 1166.
    size_t offset = 6 + 16 * images.size();
    for (const Image& image : images) {
        data.push_back(ImageBytes(image));
        PutEntry(file, image, data.back().size(), static_cast<uint32_t>(offset), 4);
        offset += data.back().size();
    }
    for (const Bytes& each : data) file.insert(file.end(), each.begin(), each.end());
    return file;
}

bool WriteFile(const std::wstring& path, const Bytes& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as a failure. The leading :: reaches the Win32 function, which this
    // helper's name would otherwise hide.
    const bool done =
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    CloseHandle(file);
    return done;
}

// Icon groups added to an executable, each of its images an icon resource.
bool AddIconGroups(const std::wstring& exe, const std::vector<std::pair<WORD, Image>>& groups) {
    // FALSE keeps the resources the executable already has, and the new ones are added to them.
    HANDLE update = BeginUpdateResourceW(exe.c_str(), FALSE);
    if (update == nullptr) return false;
    bool done = true;
    // Icon ids run on across the groups because the images share one id space within RT_ICON;
    // restarting at 1 would make a later group overwrite an earlier image. Groups 5 and 9 thus
    // refer to icons 1 and 2.
    WORD nextIcon = 1;
    for (const auto& [group, image] : groups) {
        Bytes data = ImageBytes(image);
        const WORD icon = nextIcon++;
        Bytes directory;
        Put(directory, 0, 2);
        Put(directory, 1, 2);
        Put(directory, 1, 2);
        PutEntry(directory, image, data.size(), icon, 2);
        done = done &&
               UpdateResourceW(update, RT_ICON, MAKEINTRESOURCEW(icon), 0, data.data(),
                               static_cast<DWORD>(data.size())) &&
               UpdateResourceW(update, RT_GROUP_ICON, MAKEINTRESOURCEW(group), 0, directory.data(),
                               static_cast<DWORD>(directory.size()));
    }
    // The update has to be ended even after a failure, to release its handle; passing true then
    // discards the changes. That is why this call stands before the test of done.
    return EndUpdateResourceW(update, !done) && done;
}

std::function<Rgba(int, int)> Plain(Rgba colour) {
    return [colour](int, int) { return colour; };
}

const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, yellow{255, 255, 0, 255},
    magenta{255, 0, 255, 255};

class ApplicationIcons : public testing::Test {
  protected:
    // The files are written once for the whole suite, and the tests only read them.
    static void SetUpTestSuite() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The process id keeps two runs at the same time from sharing a folder.
        folder = std::wstring(temp) + L"oviquel icons " + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder.c_str(), nullptr);
        // Lets a test name the folder through a variable in the icon path, which the loader has to
        // expand.
        SetEnvironmentVariableW(L"OVQ_ICON_FOLDER", folder.c_str());
        // 16 pixels: red, its left half half transparent; 32 pixels: blue.
        const Image half{16, 32, [](int x, int) { return x < 8 ? Rgba{255, 0, 0, 128} : red; }};
        // The chain stops at the first failure and leaves ready false, which SetUp then reports in
        // each test. The bytes of broken.ico promise one image but end 4 bytes into its 16-byte
        // entry.
        ready = WriteFile(folder + L"\\Значок.ico", IcoFile({half, {32, 32, Plain(blue)}})) &&
                // 24 bits: green, its left half masked out.
                WriteFile(folder + L"\\masked.ico",
                          IcoFile({{16, 24,
                                    [](int x, int) {
                                        return x < 8 ? Rgba{0, 0, 0, 0} : Rgba{0, 255, 0, 255};
                                    }}})) &&
                WriteFile(folder + L"\\broken.ico", {0, 0, 1, 0, 1, 0, 16, 16, 0xff, 0xff}) &&
                CopyFileW(BesideThisTest(L"windows_sound_player.exe").c_str(),
                          (folder + L"\\player.exe").c_str(), FALSE) &&
                AddIconGroups(folder + L"\\player.exe",
                              {{5, {16, 32, Plain(yellow)}}, {9, {16, 32, Plain(magenta)}}});
    }
    static void TearDownTestSuite() {
        // A folder can be removed only when empty, so a file added in SetUpTestSuite must be
        // listed here as well.
        for (const wchar_t* file : {L"Значок.ico", L"masked.ico", L"broken.ico", L"player.exe"}) {
            DeleteFileW((folder + L"\\" + file).c_str());
        }
        RemoveDirectoryW(folder.c_str());
    }
    void SetUp() override { ASSERT_TRUE(ready) << "the icon files could not be written"; }

    static std::string InFolder(const std::wstring& file) {
        return Utf8FromWideText(folder + L"\\" + file);
    }
    static Rgba At(const IconPixels& icon, int x, int y) {
        // Pixels lie row by row from the top, 4 bytes each: (15, 15) in a 16-pixel icon starts at
        // byte 1020. Nothing checks the range, so callers assert the icon's size first.
        const size_t at = static_cast<size_t>(y * icon.width + x) * 4;
        return {icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
    }

    static inline std::wstring folder;
    static inline bool ready = false;
};

TEST_F(ApplicationIcons, TheIconPathsFileAndImageAtTheRowsSize) {
    const struct {
        std::string path;
        int size;
        // Points to look at, each with the exact colour expected there; the colours differ between
        // images, so a wrong choice of image shows.
        std::vector<std::pair<std::pair<int, int>, Rgba>> probes;
    } cases[] = {
        // The image of the size asked for, its alpha as the file has it.
        {InFolder(L"Значок.ico"), 16, {{{0, 0}, {255, 0, 0, 128}}, {{15, 15}, red}}},
        {InFolder(L"Значок.ico") + ",0", 32, {{{0, 0}, blue}, {{31, 31}, blue}}},
        // No alpha of its own: the mask's.
        {InFolder(L"masked.ico"), 16, {{{15, 0}, {0, 255, 0, 255}}}},
        // An executable's groups by index and by resource id, through "@"
        // and a variable.
        {InFolder(L"player.exe") + ",1", 16, {{{8, 8}, magenta}}},
        {InFolder(L"player.exe") + ", -5", 16, {{{8, 8}, yellow}}},
        {"@%OVQ_ICON_FOLDER%\\player.exe,-9", 16, {{{0, 0}, magenta}}},
    };
    for (const auto& each : cases) {
        const IconPixels icon = LoadApplicationIcon({each.path, "", 0, each.size});
        // These assertions end the test before At could read beyond a smaller or empty picture.
        ASSERT_EQ(icon.width, each.size) << each.path;
        ASSERT_EQ(icon.height, each.size) << each.path;
        ASSERT_EQ(icon.rgba.size(), static_cast<size_t>(each.size * each.size * 4));
        for (const auto& [at, colour] : each.probes) {
            EXPECT_EQ(At(icon, at.first, at.second), colour)
                << each.path << " at " << at.first << "," << at.second;
        }
    }
    const IconPixels masked = LoadApplicationIcon({InFolder(L"masked.ico"), "", 0, 16});
    ASSERT_EQ(masked.width, 16);
    // Only alpha is compared, since the colour beneath a fully transparent pixel cannot be seen.
    EXPECT_EQ(At(masked, 0, 0)[3], 0) << "masked out";
}

TEST_F(ApplicationIcons, AnotherSizeIsScaledToTheRow) {
    // The file holds 16 and 32 pixels but not 24. Only the size is checked, so the test leaves
    // open which image is scaled and how.
    const IconPixels icon = LoadApplicationIcon({InFolder(L"Значок.ico"), "", 0, 24});
    EXPECT_EQ(icon.width, 24);
    EXPECT_EQ(icon.height, 24);
}

TEST_F(ApplicationIcons, WithoutAUsableIconPathTheProcesssExecutableGivesItsFirstIcon) {
    // The fallback finds the executable through a running process, so the copy that carries the
    // added groups is started.
    RunningProgram player(folder + L"\\player.exe");
    ASSERT_NE(player.Id(), 0u);
    // Four ways for a path to fail: empty, cut short, no such file, and a readable executable
    // without a group 77. Each must end at yellow, the picture of group 5, which comes before
    // group 9.
    for (const std::string& path : {std::string(), InFolder(L"broken.ico"),
                                    InFolder(L"missing.ico"), InFolder(L"player.exe") + ",-77"}) {
        const IconPixels icon = LoadApplicationIcon({path, "player.exe", player.Id(), 16});
        ASSERT_EQ(icon.width, 16) << path;
        EXPECT_EQ(At(icon, 4, 4), yellow) << path;
    }
}

// The rows' loader runs several at once, off the frame.
TEST_F(ApplicationIcons, SeveralThreadsAtOnceGetTheSamePictures) {
    const IconRequest requests[] = {{InFolder(L"Значок.ico"), "", 0, 16},
                                    {InFolder(L"player.exe") + ",-9", "", 0, 16}};
    std::vector<std::vector<uint8_t>> expected;
    for (const IconRequest& request : requests) {
        // Pictures loaded on this thread alone serve as the reference. They must not be empty, or
        // loads that all failed would compare as equal.
        expected.push_back(LoadApplicationIcon(request).rgba);
        ASSERT_FALSE(expected.back().empty());
    }
    // One counter per thread, so they need no lock. Each lambda's reference leads to its element
    // of this vector, which therefore must not be resized while the threads run.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int& mismatch : mismatches) {
        threads.emplace_back([&] {
            for (int round = 0; round < 10; ++round) {
                for (size_t i = 0; i < expected.size(); ++i) {
                    if (LoadApplicationIcon(requests[i]).rgba != expected[i]) ++mismatch;
                }
            }
        });
    }
    // The counters may be read only after every thread has ended.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST_F(ApplicationIcons, NothingUsableGivesNoPicture) {
    // Here a bad path has no process to fall back on. The other rows are a good file asked for at
    // size 0, a program name without a process id, and an id that belongs to no process.
    const IconRequest requests[] = {
        {InFolder(L"broken.ico"), "", 0, 16},
        {InFolder(L"missing.ico"), "", 0, 16},
        {InFolder(L"Значок.ico"), "", 0, 0},
        {"", "player.exe", 0, 16},
        {"", "", 0xFFFFFFF0u, 16},  // no such process
    };
    for (const IconRequest& request : requests) {
        const IconPixels icon = LoadApplicationIcon(request);
        EXPECT_EQ(icon.width, 0) << request.icon;
        EXPECT_TRUE(icon.rgba.empty()) << request.icon;
    }
}

}  // namespace
