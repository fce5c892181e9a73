// The "ApplicationSettings" section through ImGui's own settings reader and
// writer, and the settings file as the program loads and saves it, on a
// context with no window.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "desktop/application_data.h"
#include "desktop/settings.h"
#include "desktop/settings_file.h"
#include "desktop/window_behaviour.h"
#include "settings_frame.h"

namespace {

// Tests the settings from single lines up to whole files: lines go through ImGui's reader, files
// through LoadSettings and SaveSettings, and a kept window place through PlaceInsideWorkAreas.
// SettingsContext gives a test its own ImGui context, whose handler fills appData; SettingsFile
// adds a folder and points appData.settingsFile into it. Tables feed the parameterised tests,
// which compare appData and the printed text. A change reaches the file through
// MarkSettingsChanged followed by SaveSettingsIfAsked, while SaveSettings needs no mark.
struct Flags {
    bool docked;
    bool autostart;
    bool showDisabledDevices;
};

// A switch added to Flags must be compared here too, or a wrong value in it passes each check
// unnoticed.
bool operator==(const Flags& a, const Flags& b) {
    return a.docked == b.docked && a.autostart == b.autostart &&
           a.showDisabledDevices == b.showDisabledDevices;
}

// GoogleTest uses this to show the switches by name when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Flags& f) {
    return out << "{docked " << f.docked << ", autostart " << f.autostart << ", showDisabled "
               << f.showDisabledDevices << "}";
}

// The values are matched to the fields of Flags by position, so both must keep the same order.
Flags FlagsOf(const ApplicationData& appData) {
    return {appData.docked, appData.autostart, appData.showDisabledDevices};
}

// In text mode, as ImGui writes it: line ends read as "\n" on every platform
// (on Windows the file holds CR LF).
std::string ReadFile(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty text, so a later search for a line in it fails.
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A context with the handler registered, as application start leaves it.
class SettingsContext : public ::testing::Test {
  protected:
    // The context comes first, since GetIO and the handler's registration both need a current one.
    void SetUp() override {
        ImGui::CreateContext();
        // Without a file name ImGui neither loads nor saves by itself; when its saving delay has
        // passed it only raises WantSaveIniSettings.
        ImGui::GetIO().IniFilename = nullptr;
        RegisterSettingsHandler(appData);
    }
    void TearDown() override {
        if (ImGui::GetCurrentContext() != nullptr) ImGui::DestroyContext();
    }

    // The registered handler writes into this object, so it must outlive the context; TearDown
    // destroys the context before the fixture's members go.
    ApplicationData appData;
};

// ImGui's form is [type][name]. The type selects the handler; the name may be anything, as the
// AnyEntryName case shows.
constexpr const char* header = "[ApplicationSettings][ApplicationSettings]\n";

struct ReadCase {
    const char* name;
    std::string text;
    Flags expected;  // read over flags that were all true
};

// The flags start as true, so a false one shows that the start of the section reset it: "docked=1"
// alone gives {true, false, false}. A text without the section resets nothing and leaves all three
// true.
const ReadCase readCases[] = {
    {"DockedOnly", std::string(header) + "docked=1\n", {true, false, false}},
    {"AutostartOnly", std::string(header) + "autostart=1\n", {false, true, false}},
    {"AsWritten", std::string(header) + "docked=1\nautostart=0\n\n", {true, false, false}},
    {"AnyEntryName",
     "[ApplicationSettings][anything]\ndocked=1\nautostart=1\n",
     {true, true, false}},
    // Only "0" and "1": any other value keeps the key's default.
    {"Two", std::string(header) + "docked=2\n", {false, false, false}},
    {"MinusOne", std::string(header) + "docked=-1\n", {false, false, false}},
    {"PlusOne", std::string(header) + "docked=+1\n", {false, false, false}},
    {"Hexadecimal", std::string(header) + "docked=0x10\n", {false, false, false}},
    {"Octal", std::string(header) + "docked=010\n", {false, false, false}},
    {"Zero", std::string(header) + "docked=0\n", {false, false, false}},
    {"DoubleZero", std::string(header) + "docked=00\n", {false, false, false}},
    {"BlanksAfterEquals", std::string(header) + "docked= \t1\n", {false, false, false}},
    {"TextAfterNumber", std::string(header) + "docked=1 yes\n", {false, false, false}},
    {"BeyondInt", std::string(header) + "docked=4294967296\n", {false, false, false}},
    {"TrailingBlanks", std::string(header) + "docked=1 \t\n", {true, false, false}},
    {"InvalidKeepsAnEarlierValue",
     std::string(header) + "showDisabledDevices=1\nshowDisabledDevices=-1\n",
     {false, false, true}},
    {"BlankBeforeEquals", std::string(header) + "docked = 1\n", {false, false, false}},
    {"BlankBeforeKey", std::string(header) + " docked=1\n", {false, false, false}},
    {"UpperCaseKey", std::string(header) + "Docked=1\n", {false, false, false}},
    {"NoNumber", std::string(header) + "docked=\n", {false, false, false}},
    {"Word", std::string(header) + "docked=yes\n", {false, false, false}},
    {"LongerKey", std::string(header) + "dockedx=1\n", {false, false, false}},
    {"LaterLineWins",
     std::string(header) + "docked=1\nautostart=1\ndocked=0\n",
     {false, true, false}},
    {"SecondSectionResets",
     std::string(header) + "docked=1\nautostart=0\n\n[Window][Debug##Default]\nPos=60,60\n\n" +
         header + "autostart=1\n",
     {false, true, false}},
    {"NoFinalLineEnd", std::string(header) + "docked=1\nautostart=1", {true, true, false}},
    {"CarriageReturns",
     "[ApplicationSettings][ApplicationSettings]\r\ndocked=1\r\nautostart=1\r\n",
     {true, true, false}},
    {"AmongImGuiSections",
     "[Window][Debug##Default]\nPos=60,60\nSize=400,400\nCollapsed=0\n\n" + std::string(header) +
         "docked=1\nautostart=1\n\n[Window][Playback]\nPos=0,0\n",
     {true, true, false}},
    {"OtherSectionsOnly",
     "docked=0\n[Window][Debug##Default]\ndocked=0\nautostart=0\n",
     {true, true, true}},
    {"Empty", "", {true, true, true}},
};

// Names the case in GoogleTest's output, where the struct's bytes would say nothing.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class SettingsRead : public SettingsContext, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsRead, GivesTheFlags) {
    appData.docked = appData.autostart = appData.showDisabledDevices = true;
    const std::string& text = GetParam().text;
    if (!text.empty()) ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
    EXPECT_EQ(FlagsOf(appData), GetParam().expected) << text;
}

INSTANTIATE_TEST_SUITE_P(Sections, SettingsRead, ::testing::ValuesIn(readCases),
                         [](const auto& info) { return std::string(info.param.name); });

class SettingsFile : public SettingsContext {
  protected:
    void SetUp() override {
        SettingsContext::SetUp();
        // The process id and the test's name keep tests that run side by side in separate
        // processes out of each other's folder.
        folder = std::filesystem::temp_directory_path() /
                 ("oviquel-settings-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run that had the same process id would otherwise lend its
        // files to this test.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        file = (folder / "imgui.ini").string();
        // LoadSettings and SaveSettings take the path from here, so it is set before a test body
        // runs.
        appData.settingsFile = file;
    }
    void TearDown() override {
        SettingsContext::TearDown();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::string file;
};

// What loading a text printed.
std::string LoadPrinting(const std::string& text) {
    // The capture spans the load alone. GetCapturedStdout also ends it, and GoogleTest allows only
    // one capture of stdout at a time.
    testing::internal::CaptureStdout();
    ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
    return testing::internal::GetCapturedStdout();
}

struct LineCase {
    const char* name;
    std::string line;
    std::string printed;
};

// A value is quoted up to its first 32 bytes. LongValueCut has 1 << 20 = 1048576 bytes, so 32 are
// shown, then "..." and the full size. Bytes such as 0x01 and 0xff are printed as \x and two
// digits, and a quote or backslash gets a backslash before it, so the message stays on one line.
const LineCase lineCases[] = {
    {"Word", "docked=banana", "Settings: docked=\"banana\" cannot be read; 0 is used instead.\n"},
    {"NegativeSwitch", "showDisabledDevices=-1",
     "Settings: showDisabledDevices=\"-1\" cannot be read; 0 is used instead.\n"},
    // Not on: the autostart entry, as with no stored choice.
    {"AutostartTwo", "autostart=2",
     "Settings: autostart=\"2\" cannot be read; the autostart entry's state is used "
     "instead.\n"},
    {"LongValueCut", "docked=" + std::string(1 << 20, 'x'),
     "Settings: docked=\"" + std::string(32, 'x') +
         "\"... (1048576 bytes) cannot be read; 0 is used instead.\n"},
    {"Binary", "docked=\x01\xff\"\\",
     "Settings: docked=\"\\x01\\xff\\\"\\\\\" cannot be read; 0 is used "
     "instead.\n"},
    {"UnknownKey", "do\xffked=1",
     "Settings: \"do\\xffked=1\" in [ApplicationSettings] is no setting; it is ignored.\n"},
    {"Valid", "docked=1", ""},
    {"Empty", "", ""},
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingsLine : public SettingsContext, public ::testing::WithParamInterface<LineCase> {};

// Every key takes its valid values alone; any other line prints one short
// line that names the key and quotes the value, cut and escaped.
TEST_P(SettingsLine, PrintsOneLineForWhatItCannotRead) {
    const std::string printed = LoadPrinting(std::string(header) + GetParam().line + "\n");
    EXPECT_EQ(printed, GetParam().printed);
    EXPECT_EQ(appData.docked, GetParam().line == "docked=1");
    // "autostart=2" must not count as a stored choice, or the message that the entry's state is
    // used would be untrue.
    EXPECT_FALSE(appData.autostartStored);
}

INSTANTIATE_TEST_SUITE_P(Lines, SettingsLine, ::testing::ValuesIn(lineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// For a refused value x and y are not compared; the table fills them with 0.
struct PositionCase {
    const char* name;
    const char* value;
    bool kept;
    int x, y;
};

// A coordinate may reach 100000 and no more: "100000,100000" is kept, "100001,0" is refused.
// Negative values are valid, because a monitor left of or above the primary one has negative
// coordinates. A blank after the comma is already an error.
const PositionCase positionCases[] = {
    {"Plain", "300,200", true, 300, 200},
    {"LeftOfThePrimary", "-1200,-40", true, -1200, -40},
    {"Far", "100000,100000", true, 100000, 100000},
    {"TooFar", "100001,0", false, 0, 0},
    {"OneNumber", "300", false, 0, 0},
    {"ThreeNumbers", "1,2,3", false, 0, 0},
    {"Blank", "300, 200", false, 0, 0},
    {"Words", "left,top", false, 0, 0},
};

void PrintTo(const PositionCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowPositionRead : public SettingsContext,
                           public ::testing::WithParamInterface<PositionCase> {};

TEST_P(WindowPositionRead, KeepsTwoWholeNumbersOnly) {
    const std::string printed =
        LoadPrinting(std::string(header) + "windowPosition=" + GetParam().value + "\n");
    EXPECT_EQ(appData.windowPlaceKept, GetParam().kept);
    if (GetParam().kept) {
        EXPECT_EQ(printed, "");
        EXPECT_EQ(appData.windowX, GetParam().x);
        EXPECT_EQ(appData.windowY, GetParam().y);
    } else {
        // A refused value is told once, and the message says what takes its place.
        EXPECT_EQ(printed, "Settings: windowPosition=\"" + std::string(GetParam().value) +
                               "\" cannot be read; the window manager's place is used instead.\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Values, WindowPositionRead, ::testing::ValuesIn(positionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFile, AKeptPlaceIsWrittenAndReadBack) {
    appData.windowPlaceKept = true;
    appData.windowX = -1200;
    appData.windowY = 40;
    SaveSettings(appData);
    EXPECT_NE(ReadFile(file).find("showDisabledDevices=0\nwindowPosition=-1200,40\n\n"),
              std::string::npos);
    // Cleared so that only the file can bring the flag back.
    appData.windowPlaceKept = false;
    LoadSettings(appData);
    EXPECT_TRUE(appData.windowPlaceKept);
    EXPECT_EQ(appData.windowX, -1200);
    EXPECT_EQ(appData.windowY, 40);
}

// The window goes in with its position and size, but only the position is checked, as x and y.
struct PlaceCase {
    const char* name;
    ScreenRect window;
    std::vector<ScreenRect> workAreas;  // the primary monitor's first
    int x, y;
};

// The fields are x, y, width and height. The left area spans -1280 to 0 and so ends where the
// primary one begins.
const ScreenRect primaryArea = {0, 0, 1920, 1050};
const ScreenRect leftArea = {-1280, 0, 1280, 1024};

// A window that has lost its monitor is moved just far enough to fit the primary area:
// BelowTheScreen ends at 1920 - 600 = 1320 and 1050 - 400 = 650. WiderThanTheArea would get 1920 -
// 2500 = -580, so the left edge, 0, wins. TitleBarStillReachable runs past the right and lower
// edges, to 2100 and 1300, but stays because its top is still on the area. With no monitor known
// the place is left alone.
const PlaceCase placeCases[] = {
    {"OnThePrimary", {300, 200, 600, 400}, {primaryArea}, 300, 200},
    {"OnTheOtherMonitor", {-900, 100, 600, 400}, {primaryArea, leftArea}, -900, 100},
    {"OtherMonitorGone", {-900, 100, 600, 400}, {primaryArea}, 0, 100},
    {"BelowTheScreen", {2500, 1500, 600, 400}, {primaryArea}, 1320, 650},
    {"TitleBarStillReachable", {1700, 900, 400, 400}, {primaryArea}, 1700, 900},
    {"TitleBarOffTheTop", {300, -50, 600, 400}, {primaryArea}, 300, 0},
    {"WiderThanTheArea", {-5000, 10, 2500, 400}, {primaryArea}, 0, 10},
    {"NoMonitor", {-5000, -5000, 600, 400}, {}, -5000, -5000},
};

void PrintTo(const PlaceCase& c, std::ostream* out) {
    *out << c.name;
}

class KeptPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(KeptPlace, StaysWhileItsMonitorIsThereElseMovesInsideThePrimaryWorkArea) {
    const ScreenRect place = PlaceInsideWorkAreas(GetParam().window, GetParam().workAreas);
    EXPECT_EQ(place.x, GetParam().x);
    EXPECT_EQ(place.y, GetParam().y);
}

INSTANTIATE_TEST_SUITE_P(Monitors, KeptPlace, ::testing::ValuesIn(placeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file of many unreadable lines prints a few and then one line for the rest.
TEST_F(SettingsContext, ManyUnreadableLinesPrintAFewAndCountTheRest) {
    std::string text = header;
    // The values run from 2 to 1001, so none is the valid "0" or "1" and all 1000 lines are
    // refused.
    for (int i = 0; i < 1000; ++i) text += "docked=" + std::to_string(i + 2) + "\n";
    const std::string printed = LoadPrinting(text);
    // Ten lines are printed one by one and an eleventh counts the other 1000 - 10 = 990.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 11) << printed;
    EXPECT_NE(printed.find("Settings: 990 more lines that cannot be read are ignored.\n"),
              std::string::npos)
        << printed;
}

TEST_F(SettingsFile, ChangeMarkedIsSavedWithImGuisWindowsAndTheSectionLast) {
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before LoadSettings opens it.
    std::ofstream(file) << "[Window][Debug##Default]\nPos=60,60\nSize=400,400\nCollapsed=0\n\n"
                        << header << "docked=0\nautostart=1\n\n"
                        << "[Window][Playback]\nPos=0,19\nSize=600,180\nCollapsed=0\n\n";
    LoadSettings(appData);
    ASSERT_EQ(FlagsOf(appData), (Flags{false, true, false}));

    appData.docked = true;
    appData.autostart = false;
    appData.showDisabledDevices = true;
    // The frame creates ImGui's Debug##Default window, which is why the saved text holds it. No
    // Playback window exists here, so that section of the old file is gone after the save.
    FrameAfterSavingDelay();
    MarkSettingsChanged(appData);
    SaveSettingsIfAsked(appData);

    // ImGui's windows as they are now: those the file had are not read.
    EXPECT_EQ(ReadFile(file),
              std::string("[Window][Debug##Default]\nPos=60,60\nSize=400,400\nCollapsed=0\n\n") +
                  header + "docked=1\nautostart=0\nshowDisabledDevices=1\n\n");
}

// ImGui's own sections are skipped, not read: it looks each one up among all
// it has read, so a file of many took minutes (400,000 [Window] sections, two
// minutes). Counted here as the window settings ImGui holds after the read.
TEST_F(SettingsFile, ImGuisOwnSectionsAreSkippedNotRead) {
    {
        // The enclosing block closes the stream, and so flushes it, before LoadSettings reads the
        // file.
        std::ofstream out(file);
        for (int i = 0; i < 20000; ++i) {
            // std::hex stays set on the stream, so std::dec restores it for the next window's
            // number.
            out << "[Window][Window " << i << "]\nPos=60,60\nSize=400,400\nCollapsed=0\n\n"
                << "[Table][0x" << std::hex << i << std::dec << ",3]\nColumn 0 Weight=1.0\n\n";
        }
        out << header << "docked=1\n";
    }
    LoadSettings(appData);
    EXPECT_TRUE(appData.docked);
    // ImGui's chunk stream returns null from begin() while it has no buffer, that is, while
    // nothing has been added to it.
    EXPECT_EQ(ImGui::GetCurrentContext()->SettingsWindows.begin(), nullptr);
    EXPECT_EQ(ImGui::GetCurrentContext()->SettingsTables.begin(), nullptr);
}

// Binary garbage, a damaged header, lines before any section: each told, the
// flags the readable lines give.
TEST_F(SettingsFile, GarbageAroundTheSectionIsToldAndLeftOut) {
    // The literals are split because a hex escape takes in each hex digit that follows: "\x7f"
    // would swallow the E and "\xff" the a. The lengths are given for texts with raw bytes; the
    // last one has 14 with its zero byte and line end, and without the length it would stop at
    // that zero.
    std::ofstream(file, std::ios::binary) << std::string(
                                                 "\x7f"
                                                 "ELF\x02\x01\n",
                                                 7)
                                          << "[Applic\xff"
                                             "ationSettings][x]\ndocked=1\n\n"
                                          << header << "autostart=1\n"
                                          << std::string("docked=1\0junk\n", 14);
    testing::internal::CaptureStdout();
    LoadSettings(appData);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed,
              "Settings: \"\\x7fELF\\x02\\x01\" stands before any section; it is ignored.\n"
              "Settings: the section \"[Applic\\xffationSettings][x]\" is not known; it is "
              "ignored.\n"
              "Settings: \"docked=1\\x00junk\" in [ApplicationSettings] is no setting; it is "
              "ignored.\n");
    // Neither docked=1 counts: one stands under the damaged header, the other carries a zero byte.
    // Only autostart=1 is left.
    EXPECT_EQ(FlagsOf(appData), (Flags{false, true, false}));
}

// A change is written by the next save of the pass, with no frame and no
// delay between (the window may be hidden); the changes of one pass make one
// write, and a pass with nothing changed writes nothing.
TEST_F(SettingsFile, ChangesAreWrittenByTheNextPassWithoutAFrame) {
    LoadSettings(appData);
    appData.docked = true;
    MarkSettingsChanged(appData);
    appData.showDisabledDevices = true;
    MarkSettingsChanged(appData);
    SaveSettingsIfAsked(appData);
    EXPECT_NE(ReadFile(file).find("docked=1\nautostart=0\nshowDisabledDevices=1\n"),
              std::string::npos)
        << ReadFile(file);
    // The save takes back the mark, so the next pass has nothing to do.
    EXPECT_FALSE(appData.settingsChanged);

    // Setting the file's time back a day makes a rewrite show even where file times are coarse.
    const auto longAgo = std::filesystem::last_write_time(file) - std::chrono::hours(24);
    std::filesystem::last_write_time(file, longAgo);
    appData.docked = false;  // not marked: nothing asks for a write
    SaveSettingsIfAsked(appData);
    EXPECT_EQ(std::filesystem::last_write_time(file), longAgo);
}

TEST_F(SettingsFile, WithoutAFileTheFlagsStayFalseAndTheSaveAtExitWritesThem) {
    LoadSettings(appData);
    EXPECT_EQ(FlagsOf(appData), (Flags{false, false, false}));
    // The clock passes ImGui's saving delay here, yet with nothing changed no file may appear.
    FrameAfterSavingDelay();
    SaveSettingsIfAsked(appData);
    ASSERT_FALSE(std::filesystem::exists(file));

    SaveSettings(appData);  // as the cleanup callback does

    const std::string text = ReadFile(file);
    const std::string section =
        std::string(header) + "docked=0\nautostart=0\nshowDisabledDevices=0\n\n";
    // The sizes are unsigned: with a shorter text the subtraction below would wrap to a huge
    // position and substr would throw.
    ASSERT_GE(text.size(), section.size());
    EXPECT_EQ(text.substr(text.size() - section.size()), section);
    // find gives the first match, so a match at this position proves that the section stands once,
    // at the end.
    EXPECT_EQ(text.find("[ApplicationSettings]"), text.size() - section.size());
}

TEST_F(SettingsFile, WhatIsSavedReadsBackTheSame) {
    for (const Flags stored :
         {Flags{true, false, false}, Flags{false, true, false}, Flags{true, true, false},
          Flags{false, false, true}, Flags{false, false, false}}) {
        appData.docked = stored.docked;
        appData.autostart = stored.autostart;
        appData.showDisabledDevices = stored.showDisabledDevices;
        SaveSettings(appData);
        // Each switch is inverted before the load, so one that the load failed to set would show
        // as wrong.
        appData.docked = !stored.docked;
        appData.autostart = !stored.autostart;
        appData.showDisabledDevices = !stored.showDisabledDevices;
        LoadSettings(appData);
        EXPECT_EQ(FlagsOf(appData), stored);
    }
}

// The endpoints whose application rows are open, one line each; ids with any
// byte but a line break, as sound servers name their devices.
TEST_F(SettingsFile, OpenApplicationRowsReadBackPerEndpoint) {
    // The ids hold blanks, commas, UTF-8 and an equals sign, so a reader must split a line at its
    // first "=" only: the value of the second one is "source:Mikrofon \xC3\xBC=1".
    const std::set<std::string> open{"sink:alsa_output.pci-0000_00_1f.3.analog-stereo",
                                     "source:Mikrofon \xC3\xBC=1", "{0.0.0.00000000}.{a,b}"};
    appData.applicationsShown = open;
    // An id with a line break would spill into a second line of the file. It is not in open, so
    // the last comparison demands that saving leaves it out and keeps the others.
    appData.applicationsShown.insert("sink:broken\nname");
    SaveSettings(appData);
    EXPECT_NE(ReadFile(file).find("applicationsShown=source:Mikrofon \xC3\xBC=1\n"),
              std::string::npos);
    // A different set beforehand shows that loading replaces the rows and does not add to them.
    appData.applicationsShown = {"sink:other"};
    LoadSettings(appData);
    EXPECT_EQ(appData.applicationsShown, open);
}

// A save with nothing changed leaves the file itself alone: an atomic write
// would leave a new file with a new modification time.
TEST_F(SettingsFile, ASaveWithNothingChangedDoesNotTouchTheFile) {
    FrameAfterSavingDelay();  // ImGui's own window, which it saves too, is there from now on
    appData.docked = true;
    SaveSettings(appData);
    const auto longAgo = std::filesystem::last_write_time(file) - std::chrono::hours(24);
    std::filesystem::last_write_time(file, longAgo);

    // Marking starts ImGui's saving delay and the frame runs past it, which raises the request to
    // save.
    ImGui::MarkIniSettingsDirty();
    FrameAfterSavingDelay();
    ASSERT_TRUE(ImGui::GetIO().WantSaveIniSettings);
    SaveSettingsIfAsked(appData);
    // The request is cleared although nothing was written; otherwise each later pass would compare
    // the settings again.
    EXPECT_FALSE(ImGui::GetIO().WantSaveIniSettings);
    EXPECT_EQ(std::filesystem::last_write_time(file), longAgo);

    // Here the content differs, so the same call does write, and without a mark.
    appData.docked = false;
    SaveSettings(appData);
    EXPECT_NE(std::filesystem::last_write_time(file), longAgo);
    EXPECT_NE(ReadFile(file).find("docked=0\n"), std::string::npos);
}

// Only the file is written: no temporary file is left beside it.
TEST_F(SettingsFile, ASaveLeavesOnlyTheFile) {
    SaveSettings(appData);
    // The first save creates the file and the second replaces it; neither way may leave anything
    // behind.
    appData.autostart = true;
    SaveSettings(appData);
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        names.push_back(item.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"imgui.ini"});
}

// A write cut short (the program killed during it) leaves a temporary file;
// the next start removes those of the program's own names, and only those.
TEST_F(SettingsFile, TheNextStartRemovesLeftoverTemporaryFiles) {
#ifdef _WIN32
    const char* earlier = "ovq1A2F.tmp";  // GetTempFileNameW's
#else
    const char* earlier = "imgui.ini.Ab3x9Z";  // mkstemp's
#endif
    // The first two names must go and the other three stay. "imgui.ini.Ab3x9Z7" comes close, but
    // has seven characters after the last dot where mkstemp's name has six.
    for (const char* name :
         {"imgui.ini.tmp", earlier, "imgui.ini.keep", "notes.txt", "imgui.ini.Ab3x9Z7"}) {
        std::ofstream(folder / name) << "[Window][Debug##Default]\nPos=60,60\n";
    }
    LoadSettings(appData);
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        names.push_back(item.path().filename().string());
    }
    // A directory iterator gives names in no set order. Sorting is by byte, so the capital A comes
    // before the k of keep.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"imgui.ini.Ab3x9Z7", "imgui.ini.keep", "notes.txt"}));
}

// Missing folders on the way to a per-user file are made.
TEST_F(SettingsFile, TheFolderIsMadeWhenFirstNeeded) {
    // Neither config nor oviquel exists yet: the first load must cope with that, and the save must
    // create both.
    appData.settingsFile = (folder / "config" / "oviquel" / "imgui.ini").string();
    LoadSettings(appData);
    appData.docked = true;
    SaveSettings(appData);
    // Turned back so that the true below can come only from the file.
    appData.docked = false;
    LoadSettings(appData);
    EXPECT_TRUE(appData.docked);
}

}  // namespace
