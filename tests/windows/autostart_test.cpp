// SetAutostart and the autostart entry under it on Wine's registry: the Run
// value of the current user, read back through the registry API and through
// reg.exe, as another program on the system would see it.
#include "desktop/autostart.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/autostart_entry.h"
#include "platform/win32/win32_system.h"

namespace {

constexpr const wchar_t* runKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* valueName = L"VireloTool";
constexpr const wchar_t* neighbour = L"OviquelTestNeighbour";

struct Value {
    LSTATUS status = ERROR_SUCCESS;
    DWORD type = 0;
    DWORD size = 0;
    std::wstring data;
};

Value Read(const wchar_t* name) {
    Value value;
    WCHAR buffer[2048] = {};
    DWORD size = sizeof(buffer);
    value.status = RegGetValueW(HKEY_CURRENT_USER, runKey, name, RRF_RT_ANY | RRF_NOEXPAND,
                                &value.type, buffer, &size);
    value.size = size;
    if (value.status == ERROR_SUCCESS) value.data = buffer;
    return value;
}

// What `reg query` prints for the value, the way a user would look.
std::string RegQuery() {
    FILE* pipe = _wpopen(
        L"reg query \"HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\" /v VireloTool",
        L"r");
    if (pipe == nullptr) return {};
    std::string text;
    char chunk[512];
    while (std::fgets(chunk, sizeof(chunk), pipe) != nullptr) text += chunk;
    _pclose(pipe);
    return text;
}

std::wstring ExecutablePath() {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

std::string Narrow(const std::wstring& text) {
    char buffer[2048] = {};
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, buffer, sizeof(buffer), nullptr, nullptr);
    return buffer;
}

class Autostart : public testing::Test {
  protected:
    void SetUp() override {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, runKey, valueName);
        const std::wstring keep = L"keep me";
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, runKey, neighbour, REG_SZ, keep.c_str(),
                                  static_cast<DWORD>((keep.size() + 1) * sizeof(WCHAR))),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        EXPECT_EQ(Read(neighbour).data, L"keep me");
        RegDeleteKeyValueW(HKEY_CURRENT_USER, runKey, neighbour);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, runKey, valueName);
    }
};

TEST_F(Autostart, OnWritesTheQuotedPathAndTheHiddenStartAsAString) {
    testing::internal::CaptureStdout();
    SetAutostart(true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    const std::wstring path = ExecutablePath();
    const Value value = Read(valueName);
    ASSERT_EQ(value.status, ERROR_SUCCESS);
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(value.data, L"\"" + path + L"\" --hidden");
    // The two quotes, " --hidden" and the terminator: (length + 12) × 2 bytes.
    EXPECT_EQ(value.size, (path.size() + 12) * sizeof(WCHAR));

    const std::string listed = RegQuery();
    EXPECT_NE(listed.find("VireloTool    REG_SZ    \"" + Narrow(path) + "\" --hidden"),
              std::string::npos)
        << listed;
}

TEST_F(Autostart, OffRemovesTheValueAndASecondOffIsQuiet) {
    SetAutostart(true);
    testing::internal::CaptureStdout();
    SetAutostart(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Read(valueName).status, static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));

    // Nothing to remove: as wanted, so nothing failed.
    testing::internal::CaptureStdout();
    SetAutostart(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Read(valueName).status, static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
}

void Store(const std::wstring& data) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, runKey, valueName, REG_SZ, data.c_str(),
                              static_cast<DWORD>((data.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
}

TEST_F(Autostart, RegisteredOnlyWhenTheValueStartsThisExecutable) {
    EXPECT_FALSE(AutostartRegistered());
    Store(L"\"C:\\Old Place\\oviquel.exe\"");
    EXPECT_FALSE(AutostartRegistered());
    Store(L"\"" + ExecutablePath() + L"\"");
    EXPECT_TRUE(AutostartRegistered());
    Store(ExecutablePath());  // bare, as another tool may have written it
    EXPECT_TRUE(AutostartRegistered());
    // Arguments after the quoted path: still this executable.
    Store(L"\"" + ExecutablePath() + L"\" --hidden");
    EXPECT_TRUE(AutostartRegistered());
    Store(L"\"C:\\Old Place\\oviquel.exe\" --hidden");
    EXPECT_FALSE(AutostartRegistered());
}

TEST_F(Autostart, TheCheckboxFollowsTheValue) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ChangeAutostart(true));
    EXPECT_FALSE(ChangeAutostart(false));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Read(valueName).status, static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
}

// StartAutostart with the stored flag; it has nothing to say in these cases.
bool Start(bool stored) {
    testing::internal::CaptureStdout();
    const bool shown = StartAutostart(stored);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "stored " << stored;
    return shown;
}

// At start a value that starts this executable is left as it is, whatever
// was stored, but for an earlier version's, without the hidden start, which
// is given it; a stored "on" writes one where there is none or it starts
// another place, and anything else removes one for another place.
TEST_F(Autostart, AtStartOnlyAWrongValueIsRewritten) {
    const std::wstring here = L"\"" + ExecutablePath() + L"\" --hidden";
    const std::wstring withArguments = L"\"" + ExecutablePath() + L"\" --verbose --hidden";
    const std::wstring elsewhere = L"\"C:\\Old Place\\oviquel.exe\"";
    Store(withArguments);
    EXPECT_TRUE(Start(true));
    EXPECT_EQ(Read(valueName).data, withArguments);
    EXPECT_TRUE(Start(false));
    EXPECT_EQ(Read(valueName).data, withArguments);

    for (const std::wstring& earlier : {L"\"" + ExecutablePath() + L"\"", ExecutablePath()}) {
        for (const bool stored : {true, false}) {
            Store(earlier);
            EXPECT_TRUE(Start(stored));
            EXPECT_EQ(Read(valueName).data, here);
        }
    }

    Store(elsewhere);
    EXPECT_TRUE(Start(true));
    EXPECT_EQ(Read(valueName).data, here);

    Store(elsewhere);
    EXPECT_FALSE(Start(false));
    EXPECT_EQ(Read(valueName).status, static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(Start(false));
    EXPECT_EQ(Read(valueName).status, static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(Start(true));
    EXPECT_EQ(Read(valueName).data, here);
}

// The entry takes UTF-8 paths; the value holds them in UTF-16, and reads
// back as they were, past the Basic Multilingual Plane too.
TEST_F(Autostart, APathBeyondAsciiIsStoredInUtf16AndReadsBackTheSame) {
    const std::string program = "C:\\Ünïcødé ♫ 音 😀\\oviquel.exe";
    const std::wstring wide = L"C:\\Ünïcødé ♫ 音 😀\\oviquel.exe";
    ASSERT_EQ(wide.size(), 29u);  // 28 characters; the emoji takes two
    AutostartEntry entry;
    ASSERT_EQ(entry.Open(), 0u);
    ASSERT_EQ(entry.Write({program, {"♫ 音"}}), 0u);
    EXPECT_EQ(Read(valueName).data, L"\"" + wide + L"\" \"♫ 音\"");
    EXPECT_EQ(ReadAutostartEntry(), (AutostartCommand{program, {"♫ 音"}}));
    EXPECT_EQ(entry.Remove(), 0u);
    EXPECT_EQ(ReadAutostartEntry(), std::nullopt);
    EXPECT_EQ(entry.Remove(), 0u);
}

// Arguments as the C runtime reads a command line back: bare, or quoted
// where they hold a blank, a tab or a quote, with the backslashes before a
// quote doubled.
TEST_F(Autostart, ArgumentsReadBackAsTheyWereWritten) {
    const std::string program = "C:\\Program Files\\Oviquel\\oviquel.exe";
    const std::vector<std::string> arguments = {
        "--hidden", "a b", "", "say \"hi\"", "C:\\dir\\", "back\\\\\"slash", "\t"};
    AutostartEntry entry;
    ASSERT_EQ(entry.Open(), 0u);
    ASSERT_EQ(entry.Write({program, arguments}), 0u);
    EXPECT_EQ(Read(valueName).data,
              L"\"C:\\Program Files\\Oviquel\\oviquel.exe\" --hidden \"a b\" \"\" "
              L"\"say \\\"hi\\\"\" C:\\dir\\ \"back\\\\\\\\\\\"slash\" \"\t\"");
    EXPECT_EQ(ReadAutostartEntry(), (AutostartCommand{program, arguments}));
    // As a user or another tool may type them.
    Store(L"\"C:\\x.exe\"  --hidden\t\"a \"\"b\"\" c\"d e ");
    EXPECT_EQ(ReadAutostartEntry(),
              (AutostartCommand{"C:\\x.exe", {"--hidden", "a \"b\" cd", "e"}}));
}

}  // namespace
