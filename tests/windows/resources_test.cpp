// The executable's resources as Windows loads them: every program linked with
// the platform library carries oviquel.rc, this test too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/win32_system.h"

namespace {

// The icon group's directory as windres stores it: a 6-byte header (reserved,
// type, count), then one 14-byte entry per image.
#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE width;  // 0 means 256
    BYTE height;
    BYTE colourCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)
static_assert(sizeof(GroupIconEntry) == 14);

const void* Resource(LPCWSTR name, LPCWSTR type, DWORD* size) {
    HRSRC found = FindResourceW(nullptr, name, type);
    if (found == nullptr) return nullptr;
    *size = SizeofResource(nullptr, found);
    return LockResource(LoadResource(nullptr, found));
}

TEST(Resources, IconGroup109HoldsFiveSizesIn32BitColour) {
    DWORD size = 0;
    const auto* group =
        static_cast<const BYTE*>(Resource(MAKEINTRESOURCEW(109), RT_GROUP_ICON, &size));
    ASSERT_NE(group, nullptr);
    WORD header[3];
    ASSERT_GE(size, sizeof(header));
    std::memcpy(header, group, sizeof(header));
    ASSERT_EQ(header[1], 1);  // icons, not cursors
    ASSERT_EQ(size, sizeof(header) + header[2] * sizeof(GroupIconEntry));
    std::vector<int> sizes;
    for (WORD i = 0; i < header[2]; ++i) {
        GroupIconEntry entry;
        std::memcpy(&entry, group + sizeof(header) + i * sizeof(entry), sizeof(entry));
        const int width = entry.width == 0 ? 256 : entry.width;
        EXPECT_EQ(entry.height == 0 ? 256 : entry.height, width);
        EXPECT_EQ(entry.bitCount, 32) << width << " pixels";
        sizes.push_back(width);
    }
    EXPECT_EQ(sizes, (std::vector<int>{256, 128, 64, 48, 32}));
}

// The tray icon's levels, for a dark and a light taskbar: each group loads at
// the small-icon size the notification area draws.
TEST(Resources, IconGroups120To127HoldTheTrayLevelsAtSmallSizes) {
    for (WORD id = 120; id <= 127; ++id) {
        DWORD size = 0;
        const auto* group =
            static_cast<const BYTE*>(Resource(MAKEINTRESOURCEW(id), RT_GROUP_ICON, &size));
        ASSERT_NE(group, nullptr) << id;
        WORD header[3];
        std::memcpy(header, group, sizeof(header));
        std::vector<int> sizes;
        for (WORD i = 0; i < header[2]; ++i) {
            GroupIconEntry entry;
            std::memcpy(&entry, group + sizeof(header) + i * sizeof(entry), sizeof(entry));
            EXPECT_EQ(entry.bitCount, 32) << id;
            sizes.push_back(entry.width);
        }
        std::sort(sizes.begin(), sizes.end());
        EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 40, 48})) << id;
        HICON icon = nullptr;
        EXPECT_EQ(LoadIconMetric(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), LIM_SMALL, &icon),
                  S_OK)
            << id;
        if (icon != nullptr) DestroyIcon(icon);
    }
}

TEST(Resources, String112IsTheTrayTooltip) {
    WCHAR text[128] = {};
    EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), 112, text, 128), 3);
    EXPECT_EQ(std::wstring(text), L"uwu");
}

// LoadIconMetric lives in Common Controls 6, which only the manifest brings.
TEST(Resources, ManifestBringsCommonControls6ForLoadIconMetric) {
    HICON icon = nullptr;
    ASSERT_EQ(LoadIconMetric(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(109), LIM_SMALL, &icon),
              S_OK);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap = {};
    GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    EXPECT_EQ(bitmap.bmWidth, GetSystemMetrics(SM_CXSMICON));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);

    WCHAR loaded[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(L"comctl32.dll"), loaded, MAX_PATH);
    const std::wstring path(loaded);
    EXPECT_NE(path.find(L"common-controls"), std::wstring::npos) << path.c_str();
    EXPECT_NE(path.find(L"_6.0."), std::wstring::npos) << path.c_str();
}

TEST(Resources, ManifestDeclaresPerMonitorV2DpiAwareness) {
    DWORD size = 0;
    const auto* manifest = static_cast<const char*>(
        Resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24), &size));  // RT_MANIFEST
    ASSERT_NE(manifest, nullptr);
    const std::string text(manifest, size);
    const size_t awareness = text.find("<dpiAwareness");
    ASSERT_NE(awareness, std::string::npos) << text;
    const size_t value = text.find('>', awareness) + 1;
    EXPECT_EQ(text.substr(value, text.find('<', value) - value), "PerMonitorV2, PerMonitor");
    EXPECT_NE(text.find(">true/pm</dpiAware>"), std::string::npos) << text;
    // And the system took it, before anything ran: this test carries the
    // same manifest. (Wine knows no v2 context and gives the per-monitor one.)
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
              DPI_AWARENESS_PER_MONITOR_AWARE);
}

// The program's own manifest as the loader reads it: its activation context,
// made from oviquel.exe beside this test.
class ProgramManifest : public testing::Test {
  protected:
    void SetUp() override {
        WCHAR self[MAX_PATH] = {};
        ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
        program_ = self;
        program_.resize(program_.find_last_of(L'\\') + 1);
        program_ += L"oviquel.exe";
        ACTCTXW request = {};
        request.cbSize = sizeof(request);
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = program_.c_str();
        request.lpResourceName = MAKEINTRESOURCEW(1);
        context_ = CreateActCtxW(&request);
        ASSERT_NE(context_, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    }
    void TearDown() override {
        if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
    }
    std::vector<BYTE> Query(ULONG what) {
        std::vector<BYTE> answer(1024);
        SIZE_T written = 0;
        if (!QueryActCtxW(0, context_, nullptr, what, answer.data(), answer.size(), &written)) {
            ADD_FAILURE() << "QueryActCtxW(" << what << "): error " << GetLastError();
            return {};
        }
        answer.resize(written);
        return answer;
    }
    std::wstring program_;
    HANDLE context_ = INVALID_HANDLE_VALUE;
};

TEST_F(ProgramManifest, RunsWithTheInvokersRightsWithoutUiAccess) {
    const std::vector<BYTE> answer = Query(RunlevelInformationInActivationContext);
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level = {};
    ASSERT_GE(answer.size(), sizeof(level));
    std::memcpy(&level, answer.data(), sizeof(level));
    EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);  // not "none declared"
    EXPECT_EQ(level.UiAccess, 0u);
}

TEST_F(ProgramManifest, NamesWindows10And11AsSupported) {
    // The element layout differs between SDKs (a later one adds a field), so
    // the operating system's id is looked for in the whole answer.
    const std::vector<BYTE> answer = Query(CompatibilityInformationInActivationContext);
    DWORD count = 0;
    ASSERT_GE(answer.size(), sizeof(count));
    std::memcpy(&count, answer.data(), sizeof(count));
    EXPECT_EQ(count, 1u);
    const GUID windows10 = {
        0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}};
    const auto* id = reinterpret_cast<const BYTE*>(&windows10);
    EXPECT_NE(std::search(answer.begin(), answer.end(), id, id + sizeof(windows10)), answer.end());
}

}  // namespace
