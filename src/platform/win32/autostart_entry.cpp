// AutostartEntryLocation on Windows: the value's full registry name.
#include "platform/autostart_entry.h"

#include <windows.h>

std::string AutostartEntryLocation(const wchar_t* valueName) {
    const std::wstring name =
        std::wstring(L"HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\") +
        valueName;
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, text.data(), size, nullptr, nullptr);
    text.resize(text.size() - 1);
    return text;
}
