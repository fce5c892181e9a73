#include "util/executable_path.h"

#include "platform/system.h"
#include "util/check_result.h"

namespace {
constexpr DWORD pathBufferSize = 32767;
}

int32_t GetExecutablePath(std::wstring& out) {
    out.assign(pathBufferSize, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, out.data(), pathBufferSize);
    if (length == 0) {
        PrintFailureLine("Failed to get executable name: ", GetLastError());
        out.clear();
        return -1;
    }
    out.resize(out.find(L'\0') == std::wstring::npos ? out.size() : out.find(L'\0'));
    // The buffer was sized for the longest path there can be, 32767
    // characters; the caller keeps the name for the whole run.
    out.shrink_to_fit();
    return static_cast<int32_t>(length);
}

int32_t GetExecutableDirectory(std::wstring& out) {
    const int32_t result = GetExecutablePath(out);
    if (result < 0) return result;
    const HRESULT hr = PathCchRemoveFileSpec(out.data(), out.size());
    if (CheckResult(hr, "Failed to get executable dir: ")) return hr;
    out.resize(out.find(L'\0') == std::wstring::npos ? out.size() : out.find(L'\0'));
    return hr;
}
