// The executable's resources as Windows loads them: every program linked with
// the platform library carries oviquel.rc, this test too.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/system.h"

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

}  // namespace
