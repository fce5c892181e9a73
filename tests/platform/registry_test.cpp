// The Run key over XDG autostart: what each call leaves in the folder, and the
// statuses of what it cannot store.
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/system.h"

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* runKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* valueName = L"VireloTool";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Name → content of every file in a folder.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = ReadFile(entry.path());
    }
    return files;
}

LSTATUS SetCommandLine(HKEY key, const std::wstring& commandLine, LPCWSTR name = valueName,
                       DWORD type = REG_SZ) {
    return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(commandLine.c_str()),
                          static_cast<DWORD>((commandLine.size() + 1) * sizeof(wchar_t)));
}

class RunKeyFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("oviquel-registry-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        SaveEnvironment("XDG_CONFIG_HOME");
        SaveEnvironment("HOME");
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("HOME", (root / "home").c_str(), 1);
        folder = root / "config" / "autostart";
    }
    void TearDown() override {
        for (const auto& [name, value] : savedEnvironment) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        fs::remove_all(root);
    }

    void SaveEnvironment(const char* name) {
        const char* value = std::getenv(name);
        savedEnvironment[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }

    HKEY Open() {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, runKey, &key), ERROR_SUCCESS);
        return key;
    }

    // A neighbour that no call may touch.
    void AddNeighbour() {
        fs::create_directories(folder);
        std::ofstream(folder / "Other.desktop") << "[Desktop Entry]\nType=Application\n";
    }

    fs::path root;
    fs::path folder;
    std::map<std::string, std::optional<std::string>> savedEnvironment;
};

TEST_F(RunKeyFolder, OpeningCreatesTheAutostartFolderPrivately) {
    HKEY key = Open();
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(fs::is_directory(folder));
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RunKeyFolder, KeyNamesCompareWithoutCase) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, L"Software\\microsoft\\WINDOWS\\CurrentVersion\\run",
                            &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RunKeyFolder, WithoutAnAbsoluteConfigHomeTheFolderIsUnderHome) {
    for (const char* configHome : {static_cast<const char*>(nullptr), "relative/config", ""}) {
        if (configHome) {
            setenv("XDG_CONFIG_HOME", configHome, 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        HKEY key = Open();
        ASSERT_EQ(SetCommandLine(key, L"\"/opt/oviquel\""), ERROR_SUCCESS);
        EXPECT_TRUE(fs::exists(root / "home" / ".config" / "autostart" / "VireloTool.desktop"))
            << (configHome ? configHome : "(unset)");
        EXPECT_EQ(RegDeleteValueW(key, valueName), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    EXPECT_FALSE(fs::exists(root / "config"));
}

struct OtherKey {
    const char* name;
    HKEY root;
    const wchar_t* subKey;
    LSTATUS status;
};

const HKEY localMachine = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));

void PrintTo(const OtherKey& c, std::ostream* out) {
    *out << c.name;
}

class OtherKeys : public RunKeyFolder, public ::testing::WithParamInterface<OtherKey> {};

TEST_P(OtherKeys, AreRefusedWithoutAFile) {
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegCreateKeyW(GetParam().root, GetParam().subKey, &key), GetParam().status);
    EXPECT_EQ(key, nullptr);
    EXPECT_FALSE(fs::exists(root / "config"));
    EXPECT_FALSE(fs::exists(root / "home"));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, OtherKeys,
    ::testing::Values(
        OtherKey{"RunOnce", HKEY_CURRENT_USER,
                 L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", ERROR_ACCESS_DENIED},
        OtherKey{"Parent", HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                 ERROR_ACCESS_DENIED},
        OtherKey{"TrailingSeparator", HKEY_CURRENT_USER,
                 L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\", ERROR_ACCESS_DENIED},
        OtherKey{"Empty", HKEY_CURRENT_USER, L"", ERROR_ACCESS_DENIED},
        OtherKey{"None", HKEY_CURRENT_USER, nullptr, ERROR_ACCESS_DENIED},
        OtherKey{"LocalMachineRun", localMachine,
                 L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", ERROR_ACCESS_DENIED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunKeyFolder, AFolderThatCannotBeMadeIsAPathStatus) {
    std::ofstream(root / "config") << "a file where a folder belongs";
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, runKey, &key), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
}

TEST_F(RunKeyFolder, TheEntryRunsThePathWithItsQuotingAndStringEscapes) {
    HKEY key = Open();
    ASSERT_EQ(SetCommandLine(key, L"\"/opt/a b/x\"y$z`w\\v\tu\""), ERROR_SUCCESS);
    RegCloseKey(key);
    // Quoting puts \ before " $ ` \; string escaping then doubles each
    // backslash and writes the tab as \t.
    EXPECT_EQ(ReadFile(folder / "VireloTool.desktop"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=VireloTool\n"
              "Exec=\"/opt/a b/x\\\\\"y\\\\$z\\\\`w\\\\\\\\v\\tu\"\n"
              "X-GNOME-Autostart-enabled=true\n");
}

struct StoredForm {
    const char* name;
    std::wstring data;  // the bytes passed, as wide characters
    const char* exec;
};

void PrintTo(const StoredForm& c, std::ostream* out) {
    *out << c.name;
}

class StoredForms : public RunKeyFolder, public ::testing::WithParamInterface<StoredForm> {};

TEST_P(StoredForms, GiveTheSameProgram) {
    HKEY key = Open();
    const std::wstring& data = GetParam().data;
    ASSERT_EQ(RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string text = ReadFile(folder / "VireloTool.desktop");
    EXPECT_NE(text.find(std::string("\nExec=") + GetParam().exec + "\n"), std::string::npos)
        << text;
}

INSTANTIATE_TEST_SUITE_P(
    Data, StoredForms,
    ::testing::Values(
        StoredForm{"Quoted", std::wstring(L"\"/opt/o q\"\0", 11), "\"/opt/o q\""},
        StoredForm{"WithoutTerminator", L"\"/opt/o q\"", "\"/opt/o q\""},
        StoredForm{"BlanksAfterTheQuotes", std::wstring(L"\"/opt/o q\"  \0", 13), "\"/opt/o q\""},
        StoredForm{"TextAfterTheTerminator", std::wstring(L"\"/opt/o\"\0junk", 13), "\"/opt/o\""},
        StoredForm{"BareWithoutBlanks", std::wstring(L"/opt/o\0", 7), "\"/opt/o\""}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refused {
    const char* name;
    std::wstring commandLine;
    const wchar_t* valueName;
    DWORD type;
    LSTATUS status;
};

void PrintTo(const Refused& c, std::ostream* out) {
    *out << c.name;
}

class RefusedValues : public RunKeyFolder, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedValues, LeaveTheFolderAsItWas) {
    AddNeighbour();
    const auto before = Contents(folder);
    HKEY key = Open();
    EXPECT_EQ(SetCommandLine(key, GetParam().commandLine, GetParam().valueName, GetParam().type),
              GetParam().status);
    RegCloseKey(key);
    EXPECT_EQ(Contents(folder), before);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RefusedValues,
    ::testing::Values(
        Refused{"OtherType", L"\"/opt/o\"", valueName, 2 /* REG_EXPAND_SZ */, ERROR_NOT_SUPPORTED},
        Refused{"NameWithSlash", L"\"/opt/o\"", L"../VireloTool", REG_SZ, ERROR_INVALID_NAME},
        Refused{"NameHidden", L"\"/opt/o\"", L".VireloTool", REG_SZ, ERROR_INVALID_NAME},
        Refused{"NameEmpty", L"\"/opt/o\"", L"", REG_SZ, ERROR_INVALID_NAME},
        Refused{"NameWithNewline", L"\"/opt/o\"", L"Virelo\nTool", REG_SZ, ERROR_INVALID_NAME},
        Refused{"Arguments", L"\"/opt/o\" --hidden", valueName, REG_SZ, ERROR_INVALID_PARAMETER},
        Refused{"UnclosedQuote", L"\"/opt/o q", valueName, REG_SZ, ERROR_INVALID_PARAMETER},
        Refused{"BareWithBlank", L"/opt/o q", valueName, REG_SZ, ERROR_INVALID_PARAMETER},
        Refused{"Empty", L"", valueName, REG_SZ, ERROR_INVALID_PARAMETER},
        Refused{"EmptyQuotes", L"\"\"", valueName, REG_SZ, ERROR_INVALID_PARAMETER},
        Refused{"Relative", L"\"bin/oviquel\"", valueName, REG_SZ, ERROR_INVALID_NAME},
        Refused{"Newline", L"\"/opt/o\nq\"", valueName, REG_SZ, ERROR_INVALID_NAME},
        Refused{"CarriageReturn", L"\"/opt/o\rq\"", valueName, REG_SZ, ERROR_INVALID_NAME},
        Refused{"ControlCharacter", L"\"/opt/o\x01q\"", valueName, REG_SZ, ERROR_INVALID_NAME},
        Refused{"Percent", L"\"/opt/100%/o\"", valueName, REG_SZ, ERROR_INVALID_NAME},
        Refused{"LoneSurrogate", L"\"/opt/o\xD800q\"", valueName, REG_SZ, ERROR_INVALID_NAME}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunKeyFolder, DataOfHalfACharacterIsRefused) {
    HKEY key = Open();
    const std::wstring data = L"\"/opt/o\"";
    EXPECT_EQ(RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size() * sizeof(wchar_t) - 1)),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExW(key, valueName, 0, REG_SZ, nullptr, 4), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
    EXPECT_FALSE(fs::exists(folder / "VireloTool.desktop"));
}

TEST_F(RunKeyFolder, WritingAgainReplacesTheEntryAndLeavesNothingElse) {
    AddNeighbour();
    const auto neighbours = Contents(folder);
    HKEY key = Open();
    ASSERT_EQ(SetCommandLine(key, L"\"/opt/old/oviquel\""), ERROR_SUCCESS);
    ASSERT_EQ(SetCommandLine(key, L"\"/opt/new/oviquel\""), ERROR_SUCCESS);
    RegCloseKey(key);
    auto after = Contents(folder);
    ASSERT_EQ(after.count("VireloTool.desktop"), 1u);
    EXPECT_NE(after["VireloTool.desktop"].find("Exec=\"/opt/new/oviquel\"\n"), std::string::npos);
    after.erase("VireloTool.desktop");
    EXPECT_EQ(after, neighbours);
    struct stat info {};
    ASSERT_EQ(stat((folder / "VireloTool.desktop").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(RunKeyFolder, DeletingRemovesTheEntryAndAMissingOneIsFileNotFound) {
    AddNeighbour();
    const auto neighbours = Contents(folder);
    HKEY key = Open();
    ASSERT_EQ(SetCommandLine(key, L"\"/opt/oviquel\""), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, valueName), ERROR_SUCCESS);
    EXPECT_EQ(Contents(folder), neighbours);
    EXPECT_EQ(RegDeleteValueW(key, valueName), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(key, L"../config"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(key, L"Other"), ERROR_SUCCESS);  // any value is ours to delete
    RegCloseKey(key);
    EXPECT_TRUE(Contents(folder).empty());
}

// What RegGetValueW reads back; empty with the status when there is none.
std::wstring Stored(LSTATUS* status = nullptr) {
    WCHAR data[512] = {};
    DWORD size = sizeof(data);
    DWORD type = 0;
    const LSTATUS read =
        RegGetValueW(HKEY_CURRENT_USER, runKey, valueName, RRF_RT_REG_SZ, &type, data, &size);
    if (status != nullptr) *status = read;
    if (read != ERROR_SUCCESS) return {};
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, (std::wcslen(data) + 1) * sizeof(WCHAR));
    return data;
}

TEST_P(StoredForms, ReadBackAsTheQuotedProgram) {
    HKEY key = Open();
    const std::wstring& data = GetParam().data;
    ASSERT_EQ(RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string exec = GetParam().exec;
    EXPECT_EQ(Stored(), std::wstring(exec.begin(), exec.end()));
}

TEST_F(RunKeyFolder, EveryEscapeReadsBackAsWritten) {
    const std::wstring program = L"\"/opt/a b/x\"y$z`w\\v\tu \u00fc\"";
    HKEY key = Open();
    ASSERT_EQ(SetCommandLine(key, program), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(Stored(), program);
}

struct ForeignEntry {
    const char* name;
    const char* text;
    const wchar_t* read;  // null: none
};

void PrintTo(const ForeignEntry& c, std::ostream* out) {
    *out << c.name;
}

class ForeignEntries : public RunKeyFolder, public ::testing::WithParamInterface<ForeignEntry> {};

TEST_P(ForeignEntries, ReadAsALauncherWouldRunThem) {
    fs::create_directories(folder);
    std::ofstream(folder / "VireloTool.desktop") << GetParam().text;
    LSTATUS status = ERROR_SUCCESS;
    const std::wstring read = Stored(&status);
    if (GetParam().read == nullptr) {
        EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
    } else {
        EXPECT_EQ(read, GetParam().read);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ForeignEntries,
    ::testing::Values(
        ForeignEntry{"BareWithArguments",
                     "[Desktop Entry]\nType=Application\nExec=/old/place --hidden\n",
                     L"\"/old/place\""},
        ForeignEntry{"Hidden", "[Desktop Entry]\nExec=/opt/oviquel\nHidden=true\n", nullptr},
        ForeignEntry{"NoExec", "[Desktop Entry]\nType=Application\n", nullptr},
        ForeignEntry{"ExecOfAnotherGroup",
                     "[Desktop Entry]\nType=Application\n[Desktop Action x]\nExec=/opt/x\n",
                     nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunKeyFolder, ReadingNeedsRoomAndMakesNothing) {
    LSTATUS status = ERROR_SUCCESS;
    Stored(&status);
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs::exists(folder));

    HKEY key = Open();
    ASSERT_EQ(SetCommandLine(key, L"\"/opt/oviquel\""), ERROR_SUCCESS);
    RegCloseKey(key);
    WCHAR data[4] = {};
    DWORD size = sizeof(data);
    EXPECT_EQ(
        RegGetValueW(HKEY_CURRENT_USER, runKey, valueName, RRF_RT_REG_SZ, nullptr, data, &size),
        ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof(L"\"/opt/oviquel\""));
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"SOFTWARE\\Other", valueName, RRF_RT_REG_SZ, nullptr,
                           nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RunKeyFolder, AClosedOrForeignHandleIsInvalid) {
    HKEY key = Open();
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    int notAKey = 0;
    for (HKEY bad : {key, reinterpret_cast<HKEY>(&notAKey), static_cast<HKEY>(nullptr)}) {
        EXPECT_EQ(SetCommandLine(bad, L"\"/opt/oviquel\""), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegDeleteValueW(bad, valueName), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegCloseKey(bad), ERROR_INVALID_HANDLE);
    }
    EXPECT_FALSE(fs::exists(folder / "VireloTool.desktop"));
}

}  // namespace
