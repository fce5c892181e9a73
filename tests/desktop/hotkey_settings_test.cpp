// The "Hotkeys" section through ImGui's own settings reader and writer.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "desktop/hotkey_settings.h"
#include "desktop/key_combination.h"

namespace {

// Gives each test its own ImGui context and its own settings record. The section's handler fills
// that record, so the tests load text and then look at the member.
class HotkeySettingsTest : public testing::Test {
  protected:
    void SetUp() override {
        // The context has to exist before the next two lines, since both the IO record and the
        // settings handlers live in it.
        ImGui::CreateContext();
        // Without a file name ImGui neither reads nor writes an ini file by itself, so a test sees
        // only the text it loads.
        ImGui::GetIO().IniFilename = nullptr;
        RegisterHotkeySettingsHandler(settings);
    }
    void TearDown() override { ImGui::DestroyContext(); }

    // What loading the text printed.
    std::string Load(const std::string& text) {
        // The capture is ended in the same call, because gtest allows only one capture of stdout
        // at a time.
        testing::internal::CaptureStdout();
        ImGui::LoadIniSettingsFromMemory(text.c_str(), text.size());
        return testing::internal::GetCapturedStdout();
    }

    // A semicolon follows each binding, so a cleared one still shows its place:
    // "Ctrl+F2;;Ctrl+Alt+M;" has an empty second entry.
    std::string Bindings() const {
        std::string text;
        for (const KeyCombination& binding : settings.bindings) {
            text += FormatKeyCombination(binding) + ";";
        }
        return text;
    }

    HotkeySettings settings;
};

// Ctrl+Alt with the function key, or Ctrl+Shift where the system keeps the
// former for itself.
std::string Default(const char* functionKey) {
    // The name must be one that ParseKeyCombination reads, as its result is dereferenced
    // unchecked.
    const std::string ctrlAlt = std::string("Ctrl+Alt+") + functionKey;
    return IsSystemCombination(*ParseKeyCombination(ctrlAlt))
               ? std::string("Ctrl+Shift+") + functionKey
               : ctrlAlt;
}

// These strings are built at run time in the order of their definitions, so they have to stay
// above the defaults and case tables that join them.
const std::string f11 = Default("F11"), f7 = Default("F7"), f12 = Default("F12"),
                  f10 = Default("F10");
// The order is that of the saved lines: nextPlayback, nextRecording, toggleMicrophoneMute,
// showOrHideWindow, moveApplicationInFront.
const std::string defaults = f11 + ";" + f7 + ";Ctrl+Alt+M;" + f12 + ";" + f10 + ";";
constexpr const char* header = "[Hotkeys][Hotkeys]\n";

TEST_F(HotkeySettingsTest, AFileWithoutTheSectionGetsTheDefaults) {
    settings.Binding(HotkeyAction::nextPlayback) = {};
    settings.leftOut.insert("sink:x");
    settings.notifyOnSwitch = false;
    // ImGui passes over a section whose type has no handler, hence no message.
    EXPECT_EQ(Load("[ApplicationSettings][ApplicationSettings]\ndocked=1\n"), "");
    // Untouched: no section, nothing read. A fresh record has the defaults.
    EXPECT_EQ(HotkeySettings().bindings, HotkeySettings::DefaultBindings());
    EXPECT_EQ(FormatKeyCombination(HotkeySettings().Binding(HotkeyAction::toggleMicrophoneMute)),
              "Ctrl+Alt+M");
    EXPECT_TRUE(HotkeySettings().notifyOnSwitch);
    EXPECT_FALSE(HotkeySettings().communicationsFollow);

    // The header alone brings the defaults back: the binding cleared, the id left out and the
    // switch turned off at the start are all undone after this load.
    EXPECT_EQ(Load(std::string(header)), "");
    EXPECT_EQ(Bindings(), defaults);
    EXPECT_TRUE(settings.leftOut.empty());
    EXPECT_TRUE(settings.notifyOnSwitch);
}

struct ReadCase {
    const char* name;
    std::string lines;
    std::string bindings;
    // The whole of what is printed, compared exactly; empty means that the lines must be read in
    // silence.
    std::string printed;
};

// A value that cannot be read costs only its own line: the default stays and the message names it.
// The escape character is expected as the text \x1b, so that printing a bad id cannot send a
// control sequence to the terminal.
const ReadCase readCases[] = {
    {"Changed", "nextPlayback=Super+F1\ntoggleMicrophoneMute=ctrl+shift+m\n",
     "Super+F1;" + f7 + ";Ctrl+Shift+M;" + f12 + ";" + f10 + ";", ""},
    {"Cleared", "nextRecording=\n", f11 + ";;Ctrl+Alt+M;" + f12 + ";" + f10 + ";", ""},
    {"NoKey", "showOrHideWindow=Ctrl+Alt+Banana\n", defaults,
     "Settings: showOrHideWindow=\"Ctrl+Alt+Banana\" cannot be read; " + f12 +
         " is used instead.\n"},
    {"BareLetter", "nextPlayback=M\n", defaults,
     "Settings: nextPlayback=\"M\" cannot be read; " + f11 + " is used instead.\n"},
    {"BareFunctionKey", "nextRecording=F5\n", defaults,
     "Settings: nextRecording=\"F5\" cannot be read; " + f7 + " is used instead.\n"},
    {"UnknownKeyIgnored", "nextSomething=Ctrl+A\n", defaults,
     "Settings: \"nextSomething=Ctrl+A\" in [Hotkeys] is no setting; it is ignored.\n"},
    {"ControlCharacterInAnId", "leaveOut=sink:\x1b[2J\n", defaults,
     "Settings: leaveOut=\"sink:\\x1b[2J\" cannot be read; nothing is used instead.\n"},
    {"CarriageReturns", "nextPlayback=Ctrl+F2\r\n",
     "Ctrl+F2;" + f7 + ";Ctrl+Alt+M;" + f12 + ";" + f10 + ";", ""},
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class ReadTest : public HotkeySettingsTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTest, ReadsEachLineOrSaysWhatItKeeps) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(Load(std::string(header) + c.lines), c.printed);
    EXPECT_EQ(Bindings(), c.bindings);
}

INSTANTIATE_TEST_SUITE_P(Lines, ReadTest, testing::ValuesIn(readCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HotkeySettingsTest, ACombinationTheSystemKeepsIsRefused) {
    const std::string kept = "Ctrl+Alt+F3";
    // Where the system leaves this combination free there is nothing to refuse, so the test ends
    // here as skipped.
    if (!IsSystemCombination(*ParseKeyCombination(kept))) GTEST_SKIP() << "none here";
    EXPECT_EQ(
        Load(std::string(header) + "nextPlayback=" + kept + "\n"),
        "Settings: nextPlayback=\"Ctrl+Alt+F3\" cannot be read; " + f11 + " is used instead.\n");
    EXPECT_EQ(Bindings(), defaults);
}

// One combination can start one action only: the action that comes to it
// second, in the file or with its default, is left without a binding.
struct DuplicateCase {
    const char* name;
    std::string lines;
    std::string bindings;
    std::string printed;
};

// In "WithADefault" the file gives Ctrl+Alt+M to showOrHideWindow, and the microphone action loses
// its default although it stands earlier in the list: what the file says goes before a default. In
// "SwappedIsNoDuplicate" the first line takes the default of nextRecording, which the second line
// then changes, so duplicates can be judged only after the whole section is read. Two cleared
// bindings are equal but do not clash.
const DuplicateCase duplicateCases[] = {
    {"InTheFile", "nextPlayback=Ctrl+F2\nnextRecording=Ctrl+F2\n",
     "Ctrl+F2;;Ctrl+Alt+M;" + f12 + ";" + f10 + ";",
     "Settings: Ctrl+F2 is bound to \"Next playback device\" already; \"Next recording "
     "device\" is left without a combination.\n"},
    {"WithADefault", "showOrHideWindow=Ctrl+Alt+M\n", f11 + ";" + f7 + ";;Ctrl+Alt+M;" + f10 + ";",
     "Settings: Ctrl+Alt+M is bound to \"Show or hide the window\" already; \"Mute or unmute "
     "the microphone\" is left without a combination.\n"},
    {"SwappedIsNoDuplicate", "nextPlayback=" + f7 + "\nnextRecording=" + f11 + "\n",
     f7 + ";" + f11 + ";Ctrl+Alt+M;" + f12 + ";" + f10 + ";", ""},
    {"ClearedTwiceIsNoDuplicate", "nextPlayback=\nnextRecording=\n",
     ";;Ctrl+Alt+M;" + f12 + ";" + f10 + ";", ""},
};

class DuplicateTest : public HotkeySettingsTest,
                      public testing::WithParamInterface<DuplicateCase> {};

TEST_P(DuplicateTest, TheSecondActionOfACombinationIsRefusedInOneLine) {
    const DuplicateCase& c = GetParam();
    EXPECT_EQ(Load(std::string(header) + c.lines), c.printed);
    EXPECT_EQ(Bindings(), c.bindings);
}

INSTANTIATE_TEST_SUITE_P(Lines, DuplicateTest, testing::ValuesIn(duplicateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HotkeySettingsTest, SwitchesAndLeftOutEndpointsAreRead) {
    // The id "sink:a=b" shows that a line is split at its first equals sign only. Each leaveOut
    // line adds an id, and the bytes of a UTF-8 letter are kept. The unreadable "yes" leaves the 0
    // read earlier in the section, not the default of 1, and the message says so.
    EXPECT_EQ(
        Load(std::string(header) + "communicationsFollow=1\nnotifyOnSwitch=0\nleaveOut=sink:a=b\n"
                                   "leaveOut=source:mic \xC3\xA9\nnotifyOnSwitch=yes\n"),
        "Settings: notifyOnSwitch=\"yes\" cannot be read; 0 is used instead.\n");
    EXPECT_TRUE(settings.communicationsFollow);
    EXPECT_FALSE(settings.notifyOnSwitch);
    EXPECT_EQ(settings.leftOut, (std::set<std::string>{"sink:a=b", "source:mic \xC3\xA9"}));
}

TEST_F(HotkeySettingsTest, ASecondSectionStartsFromTheDefaultsAgain) {
    // The second header drops what the first section set, so the two are not merged: Ctrl+F1 and
    // sink:a are gone, and only the switch from the second section differs from the defaults.
    Load(std::string(header) + "nextPlayback=Ctrl+F1\nleaveOut=sink:a\n\n" + header +
         "notifyOnSwitch=0\n");
    EXPECT_EQ(Bindings(), defaults);
    EXPECT_TRUE(settings.leftOut.empty());
    EXPECT_FALSE(settings.notifyOnSwitch);
}

TEST_F(HotkeySettingsTest, WhatIsSavedReadsBackTheSame) {
    // A cleared binding has to be saved as an empty value; with no line for it, the next load
    // would give the default back.
    settings.Binding(HotkeyAction::nextRecording) = {};
    settings.Binding(HotkeyAction::showOrHideWindow) = *ParseKeyCombination("Super+Shift+Home");
    settings.leftOut = {"sink:b", "sink:a"};
    settings.communicationsFollow = true;
    size_t size = 0;
    // The returned text belongs to the ImGui context, so it is copied into a string at once.
    const std::string saved = ImGui::SaveIniSettingsToMemory(&size);
    // Searched for, not compared whole, as ImGui can write sections of its own. The expected text
    // also fixes the form: modifiers in one order, so Super+Shift+Home becomes Shift+Super+Home,
    // and the ids sorted by the set.
    EXPECT_NE(saved.find(std::string(header) + "nextPlayback=" + f11 +
                         "\nnextRecording=\n"
                         "toggleMicrophoneMute=Ctrl+Alt+M\nshowOrHideWindow=Shift+Super+Home\n"
                         "moveApplicationInFront=" +
                         f10 +
                         "\ncommunicationsFollow=1\nnotifyOnSwitch=1\n"
                         "leaveOut=sink:a\nleaveOut=sink:b\n\n"),
              std::string::npos)
        << saved;

    const HotkeySettings before = settings;
    // Back to the defaults, so that the values compared below can come only from the load. The
    // record is assigned in place, because the handler was registered with this very object.
    settings = HotkeySettings();
    EXPECT_EQ(Load(saved), "");
    EXPECT_EQ(settings.bindings, before.bindings);
    EXPECT_EQ(settings.leftOut, before.leftOut);
    EXPECT_EQ(settings.communicationsFollow, before.communicationsFollow);
    EXPECT_EQ(settings.notifyOnSwitch, before.notifyOnSwitch);
}

}  // namespace
