// Settings > "Hotkeys...", drawn headless with the whole interface: keys are
// fed through ImGuiIO as the GLFW backend feeds them (GLFW key codes).
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "desktop/key_combination.h"
#include "interface_scene.h"

namespace {

constexpr const char* editor = "Hotkeys";

// Every test starts with the dialog already open, reached through the Settings menu as a user
// would. Choose puts an action into the waiting state, Press feeds one combination, and Binding
// and Shows read what came of it, from the data and from the drawn text.
class HotkeysEditor : public testing::Test, protected InterfaceScene {
  protected:
    void SetUp() override {
        Add(Flow::playback, "speakers", "Speakers");
        Refresh();
        // The menu bar must have been drawn once before OpenMenu can find it by name.
        ui.Settle();
        OpenMenu("Settings");
        ClickMenuItem("Hotkeys...");
        ui.Settle();
    }

    std::string Binding(HotkeyAction action) {
        return FormatKeyCombination(appData.hotkeys.Binding(action));
    }

    // The action's binding button, labelled with its current text.
    void Choose(HotkeyAction action) {
        // The label is part of the button's ID, so it has to be worked out from the binding of the
        // moment: after a rebinding the same action's button has another ID. An action without a
        // binding is labelled "None".
        const std::string label = Binding(action).empty() ? "None" : Binding(action);
        ui.ClickItem(editor, HeadlessUi::Id(editor, {InfoOf(action).settingsKey, label.c_str()}));
        // The click is reported in the last frame of ClickItem; one more draws the dialog as it
        // looks while waiting.
        ui.Frame();
    }

    // Held for one frame with the modifiers, then let go.
    void Press(int key, bool ctrl = false, bool shift = false, bool alt = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = ctrl;
        io.KeyShift = shift;
        io.KeyAlt = alt;
        io.KeysDown[key] = true;
        ui.Frame();
        io.KeysDown[key] = false;
        // The frame with everything released lets the next Press count as a new one, even of the
        // same key, and keeps its modifiers from leaking in.
        io.KeyCtrl = io.KeyShift = io.KeyAlt = false;
        ui.Frame();
    }

    bool Shows(const char* text) {
        // The text is joined in drawing order, so a phrase is found only if nothing else is drawn
        // between its words.
        return HeadlessUi::DrawnText(editor).find(text) != std::string::npos;
    }
};

TEST_F(HotkeysEditor, ListsTheActionsAndSaysWhenTheSessionHasNoHotkeys) {
    ASSERT_NE(Window(editor), nullptr);
    EXPECT_TRUE(Window(editor)->Active);
    EXPECT_TRUE(Shows("Nextplaybackdevice"));  // blanks draw nothing
    EXPECT_TRUE(Shows("Ctrl+Alt+M"));
    EXPECT_TRUE(Shows("Globalhotkeysareunavailableinthissession."));
}

TEST_F(HotkeysEditor, APressedCombinationBecomesTheBindingAndIsToBeSaved) {
    Choose(HotkeyAction::toggleMicrophoneMute);
    EXPECT_TRUE(Shows("Pressacombination..."));
    // Cleared after Choose, so that only the pressed combination can account for the flag being
    // set.
    appData.settingsChanged = false;
    Press(GLFW_KEY_K, true, true);
    EXPECT_EQ(Binding(HotkeyAction::toggleMicrophoneMute), "Ctrl+Shift+K");
    EXPECT_TRUE(appData.settingsChanged);
    // While the editor waits, capturing holds the action's number; -1 means it waits for none.
    EXPECT_EQ(appData.hotkeyState.capturing, -1);
}

TEST_F(HotkeysEditor, EscapeCancelsAndBackspaceClears) {
    Choose(HotkeyAction::nextRecording);
    const std::string before = Binding(HotkeyAction::nextRecording);
    Press(GLFW_KEY_ESCAPE);
    EXPECT_EQ(Binding(HotkeyAction::nextRecording), before);
    EXPECT_EQ(appData.hotkeyState.capturing, -1);

    // Escape has ended the wait, so the action must be chosen again before Backspace can reach it.
    Choose(HotkeyAction::nextRecording);
    Press(GLFW_KEY_BACKSPACE);
    EXPECT_EQ(Binding(HotkeyAction::nextRecording), "");
    ui.Settle();
    EXPECT_TRUE(Shows("None"));
}

int windowCalls = 0;  // GLFW calls on the window, refused without GLFW

TEST_F(HotkeysEditor, EscapeClosesTheEditorOnlyWhenItDoesNotWait) {
    // Never a real window, only a non-null pointer. With GLFW not initialised, a call on it is
    // refused with GLFW_NOT_INITIALIZED before the pointer is used, and the callback below counts
    // the refusals.
    drawData.window = reinterpret_cast<GLFWwindow*>(&drawData);
    windowCalls = 0;
    // GLFW takes a plain function pointer, so the lambda cannot capture and the counter lives
    // outside the test.
    glfwSetErrorCallback([](int error, const char*) {
        if (error == GLFW_NOT_INITIALIZED) windowCalls++;
    });
    Choose(HotkeyAction::nextRecording);
    Press(GLFW_KEY_ESCAPE);
    ui.Settle();
    ASSERT_TRUE(Window(editor)->Active) << "the Escape that cancelled the wait closed the editor";

    // Nothing is waiting any more, so this second Escape is meant for the dialog itself.
    Press(GLFW_KEY_ESCAPE);
    ui.Settle();
    EXPECT_FALSE(Window(editor)->Active);
    EXPECT_EQ(windowCalls, 0) << "the Escape that closed the editor put the window away too";
    glfwSetErrorCallback(nullptr);
}

// A bare function key would be taken from every program: F5 would reload no
// page anywhere.
TEST_F(HotkeysEditor, ABareFunctionKeyIsRefused) {
    Choose(HotkeyAction::nextPlayback);
    const std::string before = Binding(HotkeyAction::nextPlayback);
    Press(GLFW_KEY_F5);
    EXPECT_EQ(Binding(HotkeyAction::nextPlayback), before);
    EXPECT_TRUE(Shows("F5wouldtakethekeyfromeveryprogram:addCtrl,AltorSuper."));
}

TEST_F(HotkeysEditor, ACombinationThatCannotBeTakenIsSaidInOneLineAndTheEditorWaitsOn) {
    Choose(HotkeyAction::nextPlayback);
    const std::string before = Binding(HotkeyAction::nextPlayback);
    Press(GLFW_KEY_K);
    EXPECT_EQ(Binding(HotkeyAction::nextPlayback), before);
    EXPECT_TRUE(Shows("Kwouldtakethekeyfromeveryprogram:addCtrl,AltorSuper."));

    // No new Choose is needed: the refusal of K left the editor waiting for the same action.
    Press(GLFW_KEY_M, true, false, true);  // the microphone's
    EXPECT_EQ(Binding(HotkeyAction::nextPlayback), before);
    EXPECT_TRUE(Shows("Ctrl+Alt+Misalreadyboundto\"Muteorunmutethemicrophone\"."));
    EXPECT_EQ(appData.hotkeyState.capturing, static_cast<int>(HotkeyAction::nextPlayback));
}

TEST_F(HotkeysEditor, ABindingAnotherProgramHoldsIsMarked) {
    // Written straight into the state, indexed by the action's number, so no other program has to
    // hold the key.
    appData.hotkeyState.results[static_cast<int>(HotkeyAction::showOrHideWindow)] =
        HotkeyResult::heldElsewhere;
    ui.Settle();
    EXPECT_TRUE(Shows("(heldbyanotherprogram)"));
}

}  // namespace
