// Resource loading, Linux implementation, over what the build links in.
//
// Provides:
// - LoadIconMetric(module, 109, LIM_SMALL / LIM_LARGE): the 32- / 64-pixel
//   image, the closest the group holds to a tray's size and twice it.
// - LoadImageW(module, 109, IMAGE_ICON, cx, cy, flags): the image whose size
//   is closest to cx × cy (ties go to the larger one, so it is scaled down,
//   never up); 0 for either means the system icon size, 32. Flags are ignored.
// - LoadStringW(module or null, 112, ...): copied and NUL-terminated, cut to
//   bufferMax - 1 characters; bufferMax 0 hands out a read-only pointer to
//   the text, which is not NUL-terminated, as Windows does.
// Failures as Windows gives them: an unknown id is
// ERROR_RESOURCE_NAME_NOT_FOUND (its HRESULT for LoadIconMetric), another
// image type ERROR_RESOURCE_TYPE_NOT_FOUND, a module other than the
// executable ERROR_INVALID_HANDLE (LoadImageW with no module asks for the
// system's own images, of which there are none: not found). Named
// (non-integer) resources: none exist.
// Does not provide: bitmaps, cursors, menus, dialogs, other languages.
#include "platform/linux/resources.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "platform/linux/process.h"
#include "platform/linux/shell.h"

namespace {

constexpr WORD programIconId = 109;
constexpr int systemIconSize = 32;

struct StringResource {
    UINT id;
    const wchar_t* text;
};

constexpr StringResource stringTable[] = {
    {112, L"uwu"},  // the tray tooltip
};

bool IsIntResource(LPCWSTR name) {
    return (reinterpret_cast<uintptr_t>(name) >> 16) == 0;
}

bool IsProgramIcon(LPCWSTR name) {
    return IsIntResource(name) && reinterpret_cast<uintptr_t>(name) == programIconId;
}

HICON HandleOf(const IconImage& image) {
    return reinterpret_cast<HICON>(const_cast<IconImage*>(&image));
}

const IconImage& ClosestImage(int cx, int cy) {
    const IconImage* best = &programIconImages[0];
    int bestDistance = -1;
    for (int i = 0; i < programIconImageCount; ++i) {
        const IconImage& image = programIconImages[i];
        const int distance = std::abs(image.width - cx) + std::abs(image.height - cy);
        if (bestDistance < 0 || distance < bestDistance ||
            (distance == bestDistance && image.width > best->width)) {
            best = &image;
            bestDistance = distance;
        }
    }
    return *best;
}

}  // namespace

const IconImage* IconImageFromHandle(HICON icon) {
    for (int i = 0; i < programIconImageCount; ++i) {
        if (HandleOf(programIconImages[i]) == icon) return &programIconImages[i];
    }
    return nullptr;
}

HRESULT LoadIconMetric(HINSTANCE instance, PCWSTR name, int metric, HICON* icon) {
    if (icon == nullptr) return E_INVALIDARG;
    *icon = nullptr;
    if (metric != LIM_SMALL && metric != LIM_LARGE) return E_INVALIDARG;
    if (instance != GetModuleHandleW(nullptr)) return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
    if (!IsProgramIcon(name)) return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
    const int size = metric == LIM_SMALL ? systemIconSize : 2 * systemIconSize;
    *icon = HandleOf(ClosestImage(size, size));
    return S_OK;
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT) {
    if (instance != GetModuleHandleW(nullptr)) {
        SetLastError(instance == nullptr ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (type != IMAGE_ICON) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    if (!IsProgramIcon(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (cx < 0 || cy < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return HandleOf(ClosestImage(cx == 0 ? systemIconSize : cx, cy == 0 ? systemIconSize : cy));
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
    if (instance != nullptr && instance != GetModuleHandleW(nullptr)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (buffer == nullptr || bufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto found = std::find_if(std::begin(stringTable), std::end(stringTable),
                                    [id](const StringResource& entry) { return entry.id == id; });
    if (found == std::end(stringTable)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    const int length = static_cast<int>(std::wcslen(found->text));
    if (bufferMax == 0) {
        *reinterpret_cast<const wchar_t**>(buffer) = found->text;
        return length;
    }
    const int copied = std::min(length, bufferMax - 1);
    std::wmemcpy(buffer, found->text, static_cast<size_t>(copied));
    buffer[copied] = L'\0';
    return copied;
}
