// The COM run time, Linux implementation; see com.h for what is covered.
#include "platform/linux/com.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <vector>

#include "platform/linux/com_classes.h"

namespace {

// The table owns one reference on each factory, taken at registration and given up when the cookie
// is revoked.
struct RegisteredClass {
    CLSID clsid;
    IClassFactory* factory;
    DWORD cookie;
};

std::mutex classMutex;
std::vector<RegisteredClass> registeredClasses;
DWORD nextCookie = 1;
// Counted per thread, so one thread's initialization does not show in another's.
thread_local int initCount = 0;

}  // namespace

bool operator==(const GUID& a, const GUID& b) {
    // Comparing raw bytes works because the fields, 4 + 2 + 2 + 8 bytes, leave no padding.
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

bool operator==(const PROPERTYKEY& a, const PROPERTYKEY& b) {
    return a.fmtid == b.fmtid && a.pid == b.pid;
}

HRESULT CoInitializeEx(void* reserved, DWORD coInit) {
    if (reserved != nullptr) return E_INVALIDARG;
    if (coInit != COINIT_MULTITHREADED && coInit != COINIT_APARTMENTTHREADED) return E_INVALIDARG;
    // The first call on a thread gets S_OK and nested ones S_FALSE; both raise the count, so both
    // need a matching CoUninitialize.
    return initCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    if (initCount > 0) --initCount;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                         void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if ((context & CLSCTX_ALL) == 0) return E_INVALIDARG;

    // A class registered in this process wins, as on Windows.
    IClassFactory* factory = nullptr;
    {
        std::lock_guard<std::mutex> lock(classMutex);
        // Searched newest first: of two registrations for one clsid the later answers, and
        // revoking it brings the earlier back.
        for (auto it = registeredClasses.rbegin(); it != registeredClasses.rend(); ++it) {
            if (it->clsid == clsid) {
                factory = it->factory;
                // Taken under the lock, so a concurrent revoke cannot drop the last reference
                // before CreateInstance runs.
                factory->AddRef();
                break;
            }
        }
    }
    if (factory != nullptr) {
        // Called with the lock released, since classMutex is not recursive and a factory that
        // registers or revokes classes would deadlock.
        const HRESULT hr = factory->CreateInstance(nullptr, riid, object);
        factory->Release();
        return hr;
    }
    return CreateSystemObject(clsid, riid, object);
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factoryUnknown, DWORD /*context*/,
                              DWORD /*flags*/, LPDWORD cookie) {
    if (factoryUnknown == nullptr || cookie == nullptr) return E_INVALIDARG;
    IClassFactory* factory = nullptr;
    // The reference QueryInterface returns is the one the table keeps, so success has no Release
    // here.
    const HRESULT hr =
        factoryUnknown->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    std::lock_guard<std::mutex> lock(classMutex);
    *cookie = nextCookie++;
    registeredClasses.push_back({clsid, factory, *cookie});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
    IClassFactory* factory = nullptr;
    {
        std::lock_guard<std::mutex> lock(classMutex);
        for (auto it = registeredClasses.begin(); it != registeredClasses.end(); ++it) {
            if (it->cookie == cookie) {
                factory = it->factory;
                registeredClasses.erase(it);
                break;
            }
        }
    }
    if (factory == nullptr) return E_INVALIDARG;
    // Released outside the lock, as this may destroy the factory and run its code.
    factory->Release();
    return S_OK;
}

void* CoTaskMemAlloc(size_t size) {
    // malloc(0) may return null, which a caller would take for exhausted memory.
    return std::malloc(size == 0 ? 1 : size);
}
void CoTaskMemFree(void* memory) {
    std::free(memory);
}

LPWSTR CoTaskMemDupW(LPCWSTR text) {
    const size_t length = std::wcslen(text);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((length + 1) * sizeof(wchar_t)));
    // The extra element is the terminator: "ab" copies three wchar_t.
    if (copy != nullptr) std::wmemcpy(copy, text, length + 1);
    return copy;
}

void PropVariantInit(PROPVARIANT* value) {
    std::memset(value, 0, sizeof(*value));
}

HRESULT PropVariantClear(PROPVARIANT* value) {
    if (value == nullptr) return S_OK;
    // The string must come from CoTaskMemAlloc; zeroing the value afterwards makes a second clear
    // harmless.
    if (value->vt == VT_LPWSTR) CoTaskMemFree(value->pwszVal);
    PropVariantInit(value);
    return S_OK;
}
