// SystemFontsFor from the system's font folder: Windows has no query for the
// font that covers a character, so each code point's script chooses among
// the fonts every Windows 10 installs for it: Microsoft YaHei for Han,
// Yu Gothic (or MS Gothic) for Kana, Malgun Gothic for Hangul, Segoe UI and
// its symbol font for everything else. Files that are not there are skipped,
// so under Wine only what Wine brings is used.
#include "platform/system_fonts.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <span>

namespace {

struct Candidate {
    const char* file;
    int index;
};

bool InRange(unsigned codePoint, unsigned first, unsigned last) {
    return codePoint >= first && codePoint <= last;
}

std::span<const Candidate> CandidatesFor(unsigned c) {
    static constexpr Candidate kana[] = {{"YuGothR.ttc", 0}, {"msgothic.ttc", 0}};
    static constexpr Candidate hangul[] = {{"malgun.ttf", 0}};
    static constexpr Candidate han[] = {{"msyh.ttc", 0}, {"YuGothR.ttc", 0}, {"msgothic.ttc", 0}};
    static constexpr Candidate other[] = {{"segoeui.ttf", 0}, {"seguisym.ttf", 0}};
    if (InRange(c, 0x3040, 0x30FF) || InRange(c, 0x31F0, 0x31FF) || InRange(c, 0xFF65, 0xFF9F)) {
        return kana;
    }
    if (InRange(c, 0x1100, 0x11FF) || InRange(c, 0x3130, 0x318F) || InRange(c, 0xAC00, 0xD7AF)) {
        return hangul;
    }
    if (InRange(c, 0x2E80, 0x2FDF) || InRange(c, 0x3000, 0x303F) || InRange(c, 0x3400, 0x4DBF) ||
        InRange(c, 0x4E00, 0x9FFF) || InRange(c, 0xF900, 0xFAFF) || InRange(c, 0xFF00, 0xFF64)) {
        return han;
    }
    return other;
}

std::string FontFolder() {
    PWSTR folder = nullptr;
    std::string utf8;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &folder))) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, folder, -1, nullptr, 0, nullptr, nullptr);
        if (size > 1) {
            utf8.resize(static_cast<size_t>(size));
            WideCharToMultiByte(CP_UTF8, 0, folder, -1, utf8.data(), size, nullptr, nullptr);
            utf8.resize(static_cast<size_t>(size - 1));
        }
    }
    CoTaskMemFree(folder);
    return utf8;
}

bool Exists(const std::string& utf8Path) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8Path.c_str(), -1, nullptr, 0);
    if (size <= 0) return false;
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8Path.c_str(), -1, wide.data(), size);
    return GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::vector<SystemFontFace> SystemFontsFor(const std::vector<unsigned>& codePoints) {
    std::vector<SystemFontFace> faces;
    if (codePoints.empty()) return faces;
    const std::string folder = FontFolder();
    if (folder.empty()) return faces;
    for (unsigned codePoint : codePoints) {
        for (const Candidate& candidate : CandidatesFor(codePoint)) {
            SystemFontFace face{folder + "\\" + candidate.file, candidate.index};
            const bool known =
                std::any_of(faces.begin(), faces.end(), [&](const SystemFontFace& f) {
                    return f.path == face.path && f.index == face.index;
                });
            if (!known && Exists(face.path)) faces.push_back(face);
        }
    }
    return faces;
}
