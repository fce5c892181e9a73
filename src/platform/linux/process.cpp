// Process operations over POSIX; see process.h for what is covered.
#include "platform/linux/process.h"

#include <string>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// One value per thread, so a failure on one thread does not overwrite another's. Successful calls
// in this file do not reset it, so it means something only right after a failure.
thread_local DWORD lastError = ERROR_SUCCESS;

// Surrogates (0xD800 to 0xDFFF) are code units of UTF-16, not characters, so both directions turn
// them away.
bool IsScalarValue(uint32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// An invalid value is replaced before the length is chosen, so it comes out as the three bytes EF
// BF BD. For U+20AC the three-byte branch gives E2 82 AC.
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

std::string Utf8FromWide(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    // wchar_t is signed on some Linux targets; a negative value becomes a huge unsigned one here
    // and ends as U+FFFD.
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
        // Checked before the loop reads on, so a sequence cut off by the end of the text is not
        // read past it.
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
        // C0 80 decodes to 0, below the 0x80 that two bytes must reach, so it is refused. Just one
        // byte is skipped, so that a good character after a broken start survives: E2 41 gives
        // U+FFFD and then A.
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

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    // Only the executable itself is a module here; its resources are linked in.
    static char self;
    // Any name fails, even the executable's own; callers pass null.
    if (moduleName != nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);  // ERROR_MOD_NOT_FOUND has no use here
        return nullptr;
    }
    // The address serves as a handle that is unique and not null; there is nothing to read behind
    // it.
    return reinterpret_cast<HMODULE>(&self);
}

DWORD GetCurrentThreadId() {
    return static_cast<DWORD>(syscall(SYS_gettid));
}
