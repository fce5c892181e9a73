// Applications' pictures from their icon path or executable: the path's
// file and index ("file,2"), or resource id ("file,-101"), after a leading
// "@" and environment variables; else the first icon of the process's
// executable. The icon is taken at the row's size from its best-fitting
// image (PrivateExtractIconsW, LoadImageW for a resource id) and read back
// through its bitmaps: a 32-bit image carries its own (straight) alpha, an
// older one is cut out by its mask.
// Cannot: screen-inverting pixels of monochrome icons (left transparent).
#include "platform/application_icons.h"

#include <cwchar>
#include <cwctype>

#include "platform/win32/process_executable.h"
#include "platform/win32/utf16.h"
#include "platform/win32/win32_system.h"

namespace {

// Where one icon is taken from, as ParseIconPath or LoadApplicationIcon fills it in and ExtractAt
// reads it. An index of zero or more is a position among the file's icons, so the default 0 means
// the first one.
struct IconSource {
    std::wstring file;
    int index = 0;  // negative: minus the resource id
};

// Splits the icon path from the outside in: the "@", then the index after the last comma, trailing
// spaces, quotes, and last the environment variables. "@%SystemRoot%\x.dll,-101" gives index -101
// and the expanded path of x.dll.
IconSource ParseIconPath(const std::string& utf8) {
    std::wstring path = Utf16FromUtf8(utf8);
    if (!path.empty() && path[0] == L'@') path.erase(0, 1);
    IconSource source;
    const size_t comma = path.find_last_of(L',');
    if (comma != std::wstring::npos) {
        const std::wstring number = path.substr(comma + 1);
        size_t digits = number.find_first_not_of(L" ");
        const bool negative = digits != std::wstring::npos && number[digits] == L'-';
        if (negative) ++digits;
        // Only a comma followed by nothing but digits, after optional spaces and a minus, starts
        // an index. In "C:\a,b.dll" the tail "b.dll" fails this test, so the comma stays in the
        // file name and the index stays 0.
        if (digits < number.size() &&
            number.find_first_not_of(L"0123456789", digits) == std::wstring::npos) {
            const long value = std::wcstol(number.c_str() + digits, nullptr, 10);
            source.index = static_cast<int>(negative ? -value : value);
            path.resize(comma);
        }
    }
    while (!path.empty() && std::iswspace(path.back())) path.pop_back();
    // The quotes can be matched only after the index and trailing spaces are gone, since the index
    // stands outside them.
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') {
        path = path.substr(1, path.size() - 2);
    }
    if (path.find(L'%') != std::wstring::npos) {
        const DWORD size = ExpandEnvironmentStringsW(path.c_str(), nullptr, 0);
        std::wstring expanded(size, L'\0');
        // Both sizes count the terminating NUL, which the resize below drops. If the second call
        // reports another size or fails, the path stays unexpanded.
        if (size > 0 && ExpandEnvironmentStringsW(path.c_str(), expanded.data(), size) == size) {
            expanded.resize(size - 1);
            path = expanded;
        }
    }
    source.file = path;
    return source;
}

// Returns an icon the caller must destroy, or null when the file is empty, cannot be opened or has
// no such icon.
HICON ExtractAt(const IconSource& source, int size) {
    if (source.file.empty()) return nullptr;
    HICON icon = nullptr;
    if (source.index < 0) {
        // PrivateExtractIconsW documents no resource ids: the module's own
        // resource lookup takes them.
        HMODULE module = LoadLibraryExW(source.file.c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        if (module == nullptr) return nullptr;
        icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(-source.index), IMAGE_ICON,
                                             size, size, LR_DEFAULTCOLOR));
        // The icon was loaded without LR_SHARED, so it is a copy of its own and outlives the
        // module.
        FreeLibrary(module);
        return icon;
    }
    UINT id = 0;
    const UINT found =
        PrivateExtractIconsW(source.file.c_str(), source.index, size, size, &icon, &id, 1, 0);
    // 0xFFFFFFFF is the call's answer for a file it did not find, not a count.
    if (found == 0 || found == 0xFFFFFFFF) return nullptr;
    return icon;
}

// The bitmap's pixels as 32-bit top-down rows (BGRA), or its 1-bit rows.
bool ReadBits(HDC dc, HBITMAP bitmap, int width, int height, int bits, void* into) {
    struct {
        BITMAPINFOHEADER header;
        // A 1-bit read also returns a two-entry colour table, which GetDIBits writes right behind
        // the header; this is its room.
        RGBQUAD colours[2];
    } info{};
    info.header.biSize = sizeof(info.header);
    info.header.biWidth = width;
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bits);
    info.header.biCompression = BI_RGB;
    return GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), into,
                     reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) == height;
}

// Empty pixels (width 0) mean failure, and LoadApplicationIcon relies on that to try its next
// source.
IconPixels PixelsOf(HICON icon, int pixelSize) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return {};
    IconPixels pixels;
    BITMAP mask{};
    if (info.hbmMask != nullptr && GetObjectW(info.hbmMask, sizeof(mask), &mask) != 0) {
        // A monochrome icon's mask holds both halves: the AND mask above its
        // XOR image.
        const bool monochrome = info.hbmColor == nullptr;
        const int width = mask.bmWidth;
        const int height = monochrome ? mask.bmHeight / 2 : mask.bmHeight;
        const int maskRows = mask.bmHeight;
        // Rows of a 1-bit DIB are padded to whole 32-bit words: a width of 20 takes 4 bytes, a
        // width of 48 takes 8.
        const size_t stride = static_cast<size_t>((width + 31) / 32 * 4);
        std::vector<uint8_t> andBits(stride * static_cast<size_t>(maskRows));
        std::vector<uint32_t> colour(static_cast<size_t>(width) * static_cast<size_t>(height));
        HDC dc = CreateCompatibleDC(nullptr);
        // The size checks come first so that no bitmap is read when the image is empty or larger
        // than the size asked for.
        bool read = width > 0 && height > 0 && width <= pixelSize && height <= pixelSize &&
                    ReadBits(dc, info.hbmMask, width, maskRows, 1, andBits.data());
        if (read && !monochrome) {
            read = ReadBits(dc, info.hbmColor, width, height, 32, colour.data());
        } else if (read) {
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    // The XOR image starts height rows down: with a 32x64 mask, row 0 of the
                    // picture is row 32 here.
                    const uint8_t* row = andBits.data() + stride * static_cast<size_t>(y + height);
                    const bool set = (row[x / 8] >> (7 - x % 8)) & 1;
                    // The top byte stays 0 for both colours, so ownAlpha below stays false and the
                    // AND mask decides what shows.
                    colour[static_cast<size_t>(y * width + x)] = set ? 0xFFFFFF : 0;
                }
            }
        }
        DeleteDC(dc);
        if (read) {
            bool ownAlpha = false;
            // One pixel with a non-zero top byte is enough to take the alpha from the colour
            // image; if all are zero, the image carries none and the mask is used.
            for (uint32_t value : colour) ownAlpha = ownAlpha || (value >> 24) != 0;
            pixels.width = width;
            pixels.height = height;
            pixels.rgba.resize(colour.size() * 4);
            for (int y = 0; y < height; ++y) {
                const uint8_t* row = andBits.data() + stride * static_cast<size_t>(y);
                for (int x = 0; x < width; ++x) {
                    const size_t at = static_cast<size_t>(y * width + x);
                    const uint32_t value = colour[at];
                    // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. A set bit
                    // means the screen shows through.
                    const bool transparent = (row[x / 8] >> (7 - x % 8)) & 1;
                    uint8_t* out = pixels.rgba.data() + at * 4;
                    // The value reads as 0xAARRGGBB, so 0x80FF4020 becomes the bytes 255, 64, 32,
                    // 128.
                    out[0] = static_cast<uint8_t>(value >> 16);
                    out[1] = static_cast<uint8_t>(value >> 8);
                    out[2] = static_cast<uint8_t>(value);
                    out[3] = ownAlpha ? static_cast<uint8_t>(value >> 24) : transparent ? 0 : 255;
                }
            }
        }
    }
    // GetIconInfo hands out copies of both bitmaps that the caller owns; without these deletes
    // each icon read would leak GDI objects.
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    return pixels;
}

IconPixels LoadFrom(const IconSource& source, int pixelSize) {
    HICON icon = ExtractAt(source, pixelSize);
    if (icon == nullptr) return {};
    IconPixels pixels = PixelsOf(icon, pixelSize);
    DestroyIcon(icon);
    return pixels;
}

}  // namespace

// The icon path goes first, and the executable is asked only when that path is empty or yields no
// pixels. The result is empty when both fail or the size is not positive.
IconPixels LoadApplicationIcon(const IconRequest& request) {
    if (request.pixelSize <= 0) return {};
    if (!request.icon.empty()) {
        IconPixels pixels = LoadFrom(ParseIconPath(request.icon), request.pixelSize);
        if (pixels.width > 0) return pixels;
    }
    return LoadFrom({ProcessExecutable(request.processId), 0}, request.pixelSize);
}
