// Process and path operations over POSIX; see process.h for what is covered.
#include "platform/linux/process.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

bool IsScalarValue(uint32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

void AppendUtf8(std::string& out, uint32_t c) {
    if (!IsScalarValue(c)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

DWORD GetLastError() {
    return lastError;
}
void SetLastError(DWORD code) {
    lastError = code;
}

DWORD Win32ErrorFromErrno(int err) {
    switch (err) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case EILSEQ:
            return ERROR_NO_UNICODE_TRANSLATION;
        case ENOSYS:
        case EOPNOTSUPP:
            return ERROR_NOT_SUPPORTED;
        case EIO:
            return ERROR_WRITE_FAULT;
        default:
            return ERROR_INVALID_FUNCTION;
    }
}

std::string Utf8FromWide(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) AppendUtf8(out, static_cast<uint32_t>(c));
    return out;
}

std::wstring WideFromUtf8(const std::string& text) {
    std::wstring out;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(text[i]);
        uint32_t c;
        size_t len;
        if (b < 0x80) {
            c = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            len = 4;
        } else {
            out += L'\xFFFD';
            ++i;
            continue;
        }
        bool ok = i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            const auto cb = static_cast<unsigned char>(text[i + k]);
            if ((cb & 0xC0) != 0x80) {
                ok = false;
            } else {
                c = (c << 6) | (cb & 0x3F);
            }
        }
        // Overlong forms and non-scalar values are as invalid as broken ones.
        static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || c < minimum[len] || !IsScalarValue(c)) {
            out += L'\xFFFD';
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += len;
    }
    return out;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR filename, DWORD size) {
    if ((module != nullptr && module != GetModuleHandleW(nullptr)) || filename == nullptr ||
        size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t len = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (len < 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return 0;
    }
    const std::wstring wide = WideFromUtf8(std::string(buffer.data(), static_cast<size_t>(len)));
    // As on Windows: a path that does not fit is cut, NUL-terminated, and the
    // call reports ERROR_INSUFFICIENT_BUFFER with the full buffer size.
    if (wide.size() + 1 > size) {
        wide.copy(filename, size - 1);
        filename[size - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    wide.copy(filename, wide.size());
    filename[wide.size()] = L'\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(wide.size());
}

HRESULT PathCchRemoveFileSpec(PWSTR path, size_t size) {
    if (path == nullptr || size == 0) return E_INVALIDARG;
    // Callers pass the path's length as the size, so the terminator may stand
    // just past the buffer; the path ends at a NUL or at the buffer's end.
    size_t length = 0;
    while (length < size && path[length] != L'\0') ++length;

    // The root ("/") is never removed; nothing before it can be.
    const size_t rootLength = (length > 0 && path[0] == L'/') ? 1 : 0;
    size_t end = length;
    while (end > rootLength && path[end - 1] != L'/') --end;
    // end now stands just after the last separator (or at the root's end).
    size_t cut = end;
    if (cut > rootLength) --cut;  // drop the separator itself, unless it is the root
    if (cut == length) return S_FALSE;
    for (size_t i = cut; i < length; ++i) path[i] = L'\0';
    return S_OK;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH wideText, int wideCount,
                        LPSTR multiByteText, int multiByteCount, LPCCH defaultChar,
                        LPBOOL usedDefaultChar) {
    if (codePage != CP_UTF8 || flags != 0 || wideText == nullptr || wideCount == 0 ||
        multiByteCount < 0 || defaultChar != nullptr || usedDefaultChar != nullptr ||
        (multiByteCount > 0 && multiByteText == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t count;
    if (wideCount < 0) {
        count = std::wcslen(wideText) + 1;  // the terminator is converted too
    } else {
        count = static_cast<size_t>(wideCount);
    }
    std::string out;
    for (size_t i = 0; i < count; ++i) AppendUtf8(out, static_cast<uint32_t>(wideText[i]));
    if (out.size() > static_cast<size_t>(INT_MAX)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (multiByteCount == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(multiByteCount)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(multiByteText, out.data(), out.size());
    return static_cast<int>(out.size());
}

int _wchdir(const wchar_t* directory) {
    if (directory == nullptr) {
        errno = EINVAL;
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (chdir(Utf8FromWide(directory).c_str()) != 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return -1;
    }
    return 0;
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    // Only the executable itself is a module here; its resources are linked in.
    static char self;
    if (moduleName != nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);  // ERROR_MOD_NOT_FOUND has no use here
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(&self);
}

DWORD GetCurrentThreadId() {
    return static_cast<DWORD>(syscall(SYS_gettid));
}
