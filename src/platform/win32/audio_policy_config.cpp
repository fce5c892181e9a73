/*
 * Reaches the system's per-application audio defaults through combase functions found at run time,
 * and translates between endpoint ids and the device paths used there. The function table is
 * filled on first use and shared by the activation and string calls. Activation wraps the class
 * name in a runtime string, asks for the factory and frees the string again. The build number only
 * decides which interface id a caller tries first.
 */
#include "platform/win32/audio_policy_config.h"

#include <cwctype>

const IID IID_AudioPolicyConfigFactoryBefore21390 = {
    0x2A59116D, 0x6C4F, 0x45E0, {0xA7, 0x4F, 0x70, 0x7E, 0x3F, 0xEF, 0x92, 0x58}};
const IID IID_AudioPolicyConfigFactory = {
    0xAB3D4648, 0xE242, 0x459F, {0xB0, 0x2F, 0x54, 0x1C, 0x70, 0x30, 0x63, 0x24}};

namespace {

// Where the interface id changed.
constexpr DWORD newInterfaceBuild = 21390;

// A function of a system DLL as the type it has; through void (*)() because
// FARPROC's own type is no match for any real signature.
template <class Function>
Function Proc(HMODULE module, const char* name) {
    // A library that did not load gives null functions, so callers test only the pointer they
    // need.
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

struct Combase {
    using GetFactory = HRESULT(WINAPI*)(HSTRING, REFIID, void**);
    using Create = HRESULT(WINAPI*)(LPCWSTR, UINT32, HSTRING*);
    using Delete = HRESULT(WINAPI*)(HSTRING);
    using Buffer = LPCWSTR(WINAPI*)(HSTRING, UINT32*);
    GetFactory getActivationFactory;
    Create createString;
    Delete deleteString;
    Buffer rawBuffer;
};

// Loaded once and kept: combase stays loaded in any process that uses COM.
const Combase& CombaseCalls() {
    // Initialised once even when threads race here; a failed load is remembered too and not tried
    // again.
    static const Combase calls = [] {
        HMODULE module = LoadLibraryExW(L"combase.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        Combase found{};
        found.getActivationFactory = Proc<Combase::GetFactory>(module, "RoGetActivationFactory");
        found.createString = Proc<Combase::Create>(module, "WindowsCreateString");
        found.deleteString = Proc<Combase::Delete>(module, "WindowsDeleteString");
        found.rawBuffer = Proc<Combase::Buffer>(module, "WindowsGetStringRawBuffer");
        // The string calls are kept all together or not at all, so a non-null activation call
        // implies that strings can be made and freed.
        if (found.createString == nullptr || found.deleteString == nullptr ||
            found.rawBuffer == nullptr) {
            found = {};
        }
        return found;
    }();
    return calls;
}

// The running system's build; GetVersionEx would answer what the manifest
// names instead.
DWORD BuildNumber() {
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto getVersion = Proc<GetVersion>(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion");
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    // Zero on failure compares as an old build, so the older interface id is then tried first.
    if (getVersion == nullptr || getVersion(&version) != 0) return 0;
    return version.dwBuildNumber;
}

// The size check comes first, so the loop never reads past the end of the text.
bool StartsWithCaseless(const std::wstring& text, size_t at, const std::wstring& part) {
    if (text.size() < at + part.size()) return false;
    for (size_t i = 0; i < part.size(); ++i) {
        if (std::towupper(text[at + i]) != std::towupper(part[i])) return false;
    }
    return true;
}

const std::wstring pathStart = L"\\\\?\\SWD#MMDEVAPI#";

}  // namespace

HRESULT ActivateAudioPolicyConfig(REFIID iid, void** factory) {
    *factory = nullptr;
    const Combase& combase = CombaseCalls();
    if (combase.getActivationFactory == nullptr) return E_NOTIMPL;
    HSTRING name = nullptr;
    HRESULT result = NewRuntimeString(L"Windows.Media.Internal.AudioPolicyConfig", &name);
    if (FAILED(result)) return result;
    result = combase.getActivationFactory(name, iid, factory);
    // Freed whether or not activation succeeded; its result is already held.
    DeleteRuntimeString(name);
    return result;
}

PolicyConfigIids PolicyConfigIidsForThisBuild() {
    if (BuildNumber() >= newInterfaceBuild) {
        return {&IID_AudioPolicyConfigFactory, &IID_AudioPolicyConfigFactoryBefore21390};
    }
    return {&IID_AudioPolicyConfigFactoryBefore21390, &IID_AudioPolicyConfigFactory};
}

HRESULT NewRuntimeString(const std::wstring& text, HSTRING* string) {
    *string = nullptr;
    const Combase& combase = CombaseCalls();
    if (combase.createString == nullptr) return E_NOTIMPL;
    // The length is passed explicitly, so the text is not cut at an embedded NUL.
    return combase.createString(text.c_str(), static_cast<UINT32>(text.size()), string);
}

void DeleteRuntimeString(HSTRING string) {
    // Null is accepted, so callers can clean up unconditionally after a failed creation.
    if (string != nullptr && CombaseCalls().deleteString != nullptr) {
        CombaseCalls().deleteString(string);
    }
}

std::wstring RuntimeStringText(HSTRING string) {
    if (string == nullptr || CombaseCalls().rawBuffer == nullptr) return {};
    UINT32 length = 0;
    const wchar_t* text = CombaseCalls().rawBuffer(string, &length);
    // Copied by length, because the buffer belongs to the string and goes when that is deleted.
    return text != nullptr ? std::wstring(text, length) : std::wstring();
}

// Any flow other than eCapture gets the playback suffix.
std::wstring DeviceInterfacePath(const std::wstring& endpointId, EDataFlow flow) {
    return pathStart + endpointId +
           (flow == eCapture ? L"#{2eef81be-33fa-4800-9670-1cd474972c3f}"
                             : L"#{e6327cad-dcec-4949-ae8a-991e976a79d2}");
}

std::wstring EndpointIdOfPath(const std::wstring& path) {
    if (!StartsWithCaseless(path, 0, pathStart)) return {};
    // The prefix is 17 characters long, so for an id of 12 the closing # is found at 29 and
    // characters 17 to 28 are returned. The id keeps the path's letter case, so compare it
    // caselessly.
    const size_t end = path.find(L'#', pathStart.size());
    if (end == std::wstring::npos || end == pathStart.size()) return {};
    return path.substr(pathStart.size(), end - pathStart.size());
}
