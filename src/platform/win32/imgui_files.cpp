#include "platform/win32/imgui_files.h"

#include <string>

#include <windows.h>

namespace {

std::wstring WideFromUtf8(const char* text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (size <= 0) return {};
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    wide.resize(static_cast<size_t>(size) - 1);
    return wide;
}

}  // namespace

ImFileHandle ImFileOpen(const char* filename, const char* mode) {
    const std::wstring wideName = WideFromUtf8(filename);
    if (wideName.empty()) return nullptr;
    return _wfopen(wideName.c_str(), WideFromUtf8(mode).c_str());
}

bool ImFileClose(ImFileHandle file) {
    return std::fclose(file) == 0;
}

unsigned long long ImFileGetSize(ImFileHandle file) {
    const long long here = _ftelli64(file);
    if (here < 0 || _fseeki64(file, 0, SEEK_END) != 0) return static_cast<unsigned long long>(-1);
    const long long size = _ftelli64(file);
    if (size < 0 || _fseeki64(file, here, SEEK_SET) != 0)
        return static_cast<unsigned long long>(-1);
    return static_cast<unsigned long long>(size);
}

unsigned long long ImFileRead(void* data, unsigned long long size, unsigned long long count,
                              ImFileHandle file) {
    return std::fread(data, static_cast<size_t>(size), static_cast<size_t>(count), file);
}

unsigned long long ImFileWrite(const void* data, unsigned long long size, unsigned long long count,
                               ImFileHandle file) {
    return std::fwrite(data, static_cast<size_t>(size), static_cast<size_t>(count), file);
}
