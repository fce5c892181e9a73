/*
 * Draws a single device window headless over the audio double and checks both what appears and
 * what reaches the system. A test fills scene.system, Show copies that into the device lists and
 * runs frames, and each frame calls DrawDeviceWindow on the list that is pointed to. What was
 * drawn is read back as text without blanks, as vertices picked by colour, or as items looked up
 * by id. Input goes in as pointer, wheel and key events, and its effect is read from the double's
 * records of writes and default switches. A change made to a device record itself has to come
 * after the refresh, which reads the records from the system.
 */
#include "ui/device_window.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "audio_scene.h"
#include "headless_ui.h"
#include "platform/volume_range.h"

namespace {

// Also the root of every item id built below, so the lookups depend on this exact text.
constexpr const char* window = "Playback";
// Each glyph is its button's label and thereby the last part of its id. Another icon for the
// button means another id.
constexpr const char* consoleGlyph = "\xEE\xBE\x82";
constexpr const char* communicationsGlyph = "\xEE\xBF\xA9";
// Alpha is the highest byte, then blue, green and red: 0xFFDE3232 is opaque with blue 0xDE and the
// other two 0x32. Vertices are picked by exact colour, so these values have to equal the drawn
// ones.
constexpr ImU32 blueDot = 0xFFDE3232;
constexpr ImU32 redDot = 0xFF3232DE;
constexpr ImU32 trackColor = 0xFF787878;
constexpr ImU32 levelColor = 0xFFFFC8C8;
// 255 x 0.35 is 89.25, cut to 89 or 0x59. The lower three bytes are those of trackColor.
constexpr ImU32 dimmedTrackColor = 0x59787878;  // alpha 255 x 0.35
// Converted by the library's own function, so the rounding is the same as for the text drawn. It
// needs no context and can run before the first test.
const ImU32 greyText = ImGui::ColorConvertFloat4ToU32(ImVec4(0.7f, 0.7f, 0.7f, 1.0f));

const std::string speakers = "{0.0.0.00000000}.{speakers}";
const std::string headphones = "{0.0.0.00000000}.{headphones}";
const std::string hdmi = "{0.0.0.00000000}.{hdmi}";
const std::string microphone = "{0.0.1.00000000}.{microphone}";

ImGuiID TableId() {
    return HeadlessUi::Id(window, {"DeviceTable"});
}
// One id in two uses: it is the item itself where a dot stands in for the button, and otherwise
// the scope in which the button's glyph is hashed.
ImGuiID PlaceholderId(const std::string& prefix, const std::string& id) {
    return HeadlessUi::Id(TableId(), (prefix + id).c_str());
}
ImGuiID ButtonId(const std::string& prefix, const std::string& id, const char* glyph) {
    return HeadlessUi::Id(PlaceholderId(prefix, id), glyph);
}
// The scope is the address of the endpoint object, not the id string. A record that comes back
// from a refresh with another endpoint object has another slider id, so build this from the
// current record.
ImGuiID SliderId(const AudioDevice& device) {
    return HeadlessUi::Id(HeadlessUi::PointerId(TableId(), device.endpoint.get()), "");
}
// "###" makes the library hash only from there on, so the glyph that changes with the mute state
// has no part in the id.
ImGuiID MuteId(const std::string& id) {
    return HeadlessUi::Id(PlaceholderId("bn_m_", id), "###mute");
}

// A horizontal extent in pixels.
struct Span {
    float min = 0, max = 0;
    float Length() const { return max - min; }
};
// Needs at least one vertex, as it starts from the first; the callers assert that before. Vertices
// at x 95, 105 and 100 give 95 to 105.
Span XSpan(const std::vector<ImDrawVert>& vertices) {
    Span span{vertices.front().pos.x, vertices.front().pos.x};
    for (const ImDrawVert& v : vertices) {
        span.min = std::min(span.min, v.pos.x);
        span.max = std::max(span.max, v.pos.x);
    }
    return span;
}

// The drawing callback captures this and reads list on every frame, so a test may point it at the
// recording devices before it shows them. Nothing from the system is in the lists until Show, or a
// Refresh, has run.
class DeviceWindow : public testing::Test {
  protected:
    AudioScene scene;
    std::vector<AudioDevice>* list = &scene.audio.playbackDevices;  // the one drawn
    HeadlessUi ui{[this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
        // The width is fixed so that columns and shortened names come out the same each time; a
        // height of 0 lets the window fit its rows.
        ImGui::SetNextWindowSize(ImVec2(600, 0), ImGuiCond_Always);
        size = DrawDeviceWindow(scene.appData, *list, window);
    }};
    ImVec2 size;

    // The frames come after the refresh, so they draw the new records.
    void Show() {
        scene.Refresh();
        ui.Settle();
    }
};

struct RowCase {
    const char* name;
    uint32_t state;  // as the listener may leave it
    bool showDisabled;
    bool shown;
};

// Each case puts one state value into a record, with or without the wish to see disabled devices.
class Rows : public DeviceWindow, public testing::WithParamInterface<RowCase> {};

TEST_P(Rows, OnlyExactlyActiveRowsHaveControlsAndOthersShowGreyWhenAsked) {
    const RowCase& c = GetParam();
    scene.Add(Flow::playback, speakers, "Speakers");
    scene.Refresh();
    // Written into the record after the refresh, which makes values possible that the double would
    // not report. From here on Settle is used and not Show, whose refresh would read the state
    // anew.
    scene.Playback(speakers).state = c.state;
    scene.appData.showDisabledDevices = c.showDisabled;
    ui.Settle();

    // An exact comparison and no test of a bit: 0x9 does not count as active, so such a row is
    // hidden, or grey when disabled devices are shown.
    const bool active = c.state == EndpointState::active;
    EXPECT_EQ(HeadlessUi::TableRows(window), c.shown ? 2 : 1);  // the header row is always there
    EXPECT_EQ(HeadlessUi::DrawnText(window).find("Speakers") != std::string::npos, c.shown);
    // The grey serves as the sign of an inactive row, so it must be absent for an active one as
    // well as for a hidden one.
    EXPECT_EQ(!HeadlessUi::Vertices(window, greyText).empty(), c.shown && !active);
    const AudioDevice& record = scene.Playback(speakers);
    EXPECT_EQ(ui.Find(window, SliderId(record)), c.shown && active);
    EXPECT_EQ(ui.Find(window, ButtonId("bn_d_", speakers, consoleGlyph)), c.shown && active);
    EXPECT_EQ(ui.Find(window, ButtonId("bn_c_", speakers, communicationsGlyph)), c.shown && active);
}

// The empty prefix leaves names such as Rows.<test>/DisabledShown. The last argument supplies the
// part after the slash, which has to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    , Rows,
    testing::Values(RowCase{"Active", EndpointState::active, false, true},
                    RowCase{"DisabledHidden", EndpointState::disabled, false, false},
                    RowCase{"DisabledShown", EndpointState::disabled, true, true},
                    RowCase{"UnpluggedShown", EndpointState::unplugged, true, true},
                    RowCase{"ActiveWithAnotherBitHidden", 0x9, false, false},
                    RowCase{"ActiveWithAnotherBitShown", 0x9, true, true}),
    [](const testing::TestParamInfo<RowCase>& info) { return info.param.name; });

struct DefaultsCase {
    const char* name;
    bool console;
    bool communications;
};

// The four combinations of the two roles on one device.
class Defaults : public DeviceWindow, public testing::WithParamInterface<DefaultsCase> {};

TEST_P(Defaults, ADefaultRoleShowsItsDotAndAPlaceholderInsteadOfItsButton) {
    const DefaultsCase& c = GetParam();
    scene.Add(Flow::playback, speakers, "Speakers");
    if (c.console) scene.system.SetDefault(Flow::playback, Role::console, speakers);
    if (c.communications) scene.system.SetDefault(Flow::playback, Role::communications, speakers);
    Show();

    EXPECT_EQ(!HeadlessUi::Vertices(window, blueDot).empty(), c.console);
    EXPECT_EQ(!HeadlessUi::Vertices(window, redDot).empty(), c.communications);
    // Button and placeholder exclude each other. Both are checked for both roles, so that a row
    // with one role still has to offer the other.
    EXPECT_EQ(ui.Find(window, ButtonId("bn_d_", speakers, consoleGlyph)), !c.console);
    EXPECT_EQ(ui.Find(window, PlaceholderId("bn_d_", speakers)), c.console);
    EXPECT_EQ(ui.Find(window, ButtonId("bn_c_", speakers, communicationsGlyph)), !c.communications);
    EXPECT_EQ(ui.Find(window, PlaceholderId("bn_c_", speakers)), c.communications);
}

INSTANTIATE_TEST_SUITE_P(
    , Defaults,
    testing::Values(DefaultsCase{"Neither", false, false}, DefaultsCase{"Console", true, false},
                    DefaultsCase{"Communications", false, true}, DefaultsCase{"Both", true, true}),
    [](const testing::TestParamInfo<DefaultsCase>& info) { return info.param.name; });

TEST_F(DeviceWindow, DotSitsOnThePlaceholderAndTheSecondButtonKeepsItsPlace) {
    scene.Add(Flow::playback, speakers, "Speakers");
    scene.Add(Flow::playback, headphones, "Headphones");
    scene.system.SetDefault(Flow::playback, Role::console, speakers);
    Show();

    const ImRect placeholder = ui.Locate(window, PlaceholderId("bn_d_", speakers));
    const std::vector<ImDrawVert> dot = HeadlessUi::Vertices(window, blueDot);
    ASSERT_FALSE(dot.empty());
    const Span span = XSpan(dot);
    // The dot is centred on the left edge of the placeholder and not on its middle: an edge at 100
    // has a dot from about 95 to 105.
    EXPECT_NEAR((span.min + span.max) / 2, placeholder.Min.x, 0.5f);
    EXPECT_NEAR(span.Length(), 2 * 5.0f, 1.5f);  // radius 5, plus the anti-aliased fringe

    const ImRect behindDot = ui.Locate(window, ButtonId("bn_c_", speakers, communicationsGlyph));
    const ImRect behindButton =
        ui.Locate(window, ButtonId("bn_c_", headphones, communicationsGlyph));
    // The speakers have a dot in the first place and the headphones a button there, and what
    // follows must line up in both rows.
    EXPECT_EQ(behindDot.Min.x, behindButton.Min.x);
}

struct ClickCase {
    const char* name;
    const char* prefix;
    const char* glyph;
    Role role;
    ImU32 dot;
};

// The prefix, glyph, role and dot colour of a case belong to the same button.
class DefaultButton : public DeviceWindow, public testing::WithParamInterface<ClickCase> {};

TEST_P(DefaultButton, ClickSwitchesThatRecordAndEndsTheRowsOfThatFrame) {
    const ClickCase& c = GetParam();
    scene.Add(Flow::playback, speakers, "Speakers");
    scene.Add(Flow::playback, headphones, "Headphones");
    scene.Add(Flow::playback, hdmi, "HDMI");
    // With the role on hdmi, both other rows have a button that can be clicked.
    scene.system.SetDefault(Flow::playback, c.role, hdmi);
    Show();
    // The first row in list order, with rows after it, none of them default.
    const std::vector<AudioDevice>& list = scene.audio.playbackDevices;
    // Fatal, since the lines below index up to the third record.
    ASSERT_EQ(list.size(), 3u);
    // Does not rely on the order in which the system lists its endpoints. One of three is the
    // default, so this stops at 0 or 1 and leaves at least one row after it.
    size_t clicked = 0;
    while (list[clicked].id == hdmi) ++clicked;
    // Id and name are copied because the click rebuilds the list, and a reference into it would
    // not survive that.
    const std::string id = list[clicked].id;
    const std::string laterName = list[2].name;
    ASSERT_LT(clicked, 2u);

    ui.ClickItem(window, ButtonId(c.prefix, id, c.glyph));

    ASSERT_EQ(scene.system.DefaultSwitches().size(), 1u);
    EXPECT_EQ(scene.system.DefaultSwitches()[0].id, id);
    EXPECT_EQ(scene.system.DefaultSwitches()[0].role, c.role);
    // The header and the rows up to the clicked one: 2 for the first row, 3 for the second.
    // Drawing stops there because the records behind the remaining rows have been replaced.
    EXPECT_EQ(HeadlessUi::TableRows(window), static_cast<int>(clicked) + 2);
    EXPECT_EQ(HeadlessUi::DrawnText(window).find(laterName), std::string::npos);

    ui.Frame();  // the rebuilt list, with the new default
    // The header and all three devices again.
    EXPECT_EQ(HeadlessUi::TableRows(window), 4);
    EXPECT_TRUE(ui.Find(window, PlaceholderId(c.prefix, id)));
    EXPECT_FALSE(HeadlessUi::Vertices(window, c.dot).empty());
}

INSTANTIATE_TEST_SUITE_P(
    , DefaultButton,
    testing::Values(ClickCase{"Console", "bn_d_", consoleGlyph, Role::console, blueDot},
                    ClickCase{"Communications", "bn_c_", communicationsGlyph, Role::communications,
                              redDot}),
    [](const testing::TestParamInfo<ClickCase>& info) { return info.param.name; });

TEST_F(DeviceWindow, ClickOnAPlaceholderDoesNothing) {
    scene.Add(Flow::playback, speakers, "Speakers");
    scene.Add(Flow::playback, headphones, "Headphones");
    scene.system.SetDefault(Flow::playback, Role::console, speakers);
    Show();

    ui.ClickItem(window, PlaceholderId("bn_d_", speakers));

    EXPECT_TRUE(scene.system.DefaultSwitches().empty());
    // The header and both rows. A click taken as a switch would have cut the rows short in this
    // frame.
    EXPECT_EQ(HeadlessUi::TableRows(window), 3);
}

TEST_F(DeviceWindow, NameIsShownLiterally) {
    // If the name were used as a format, "%s" and "%n" would ask for arguments that are not there
    // and "%%" would shrink to one sign. The expected text keeps every sign and loses the blanks
    // alone.
    scene.Add(Flow::playback, speakers, "100% %s %d%% %n Speakers");
    Show();
    const std::string drawn = HeadlessUi::DrawnText(window);
    EXPECT_NE(drawn.find("100%%s%d%%%nSpeakers"), std::string::npos)
        << drawn;  // blanks draw nothing
}

// The library names its tooltip windows itself, by number; this is the first of them.
constexpr const char* tooltipWindow = "##Tooltip_00";

// Brings an expected text into the form in which drawn text is read back.
std::string WithoutBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

TEST_F(DeviceWindow, LongNameEndsInAnEllipsisAndShowsWholeInATooltip) {
    const std::string name =
        "Family 17h/19h HD Audio Controller Analog Stereo, the speakers behind the desk";
    scene.Add(Flow::playback, speakers, std::string(name.begin(), name.end()));
    Show();
    const std::string drawn = HeadlessUi::DrawnText(window);
    // The whole name must not be there, while its beginning must. Together the two checks tell a
    // shortened name from a missing one.
    EXPECT_EQ(drawn.find(WithoutBlanks(name)), std::string::npos);
    const size_t cut = drawn.find("Family17h/19hHDAudio");
    ASSERT_NE(cut, std::string::npos) << drawn;
    // Up to the row's first icon glyph (all of them U+E000 and up).
    const std::string ending = drawn.substr(cut, drawn.find_first_of("\xEE\xEF", cut) - cut);
    // The ending stops before the first byte EE or EF, with which the UTF-8 of the icons begins.
    // The ellipsis character begins with E2 and so stays in it; three plain dots are accepted too.
    EXPECT_TRUE(ending.ends_with("\xE2\x80\xA6") || ending.ends_with("...")) << ending;

    const ImRect slider = ui.Locate(window, SliderId(scene.audio.playbackDevices[0]));
    // The name is not looked up as an item, so x is a fixed distance into the first column and y
    // comes from the slider of the same row.
    ui.Hover(ImVec2(60, slider.GetCenter().y));  // on the name, past its kind
    EXPECT_EQ(HeadlessUi::DrawnText(tooltipWindow), WithoutBlanks(name));
}

// A name longer than the window is wide wraps in its tooltip, which stays
// inside the window whole.
TEST_F(DeviceWindow, AVeryLongNamesTooltipWrapsWithinTheWindow) {
    // The piece is 59 characters long, so the loop adds it five times: four make 236, which is
    // below 290, and five make 295.
    std::string name;
    while (name.size() < 290) name += "Analog Stereo Output of the Family 17h HD Audio Controller ";
    scene.Add(Flow::playback, speakers, name);
    Show();
    const ImRect slider = ui.Locate(window, SliderId(scene.audio.playbackDevices[0]));
    ui.Hover(ImVec2(60, slider.GetCenter().y));  // on the name, past its kind

    EXPECT_EQ(HeadlessUi::DrawnText(tooltipWindow), WithoutBlanks(name));
    const ImGuiWindow* tooltip = ImGui::FindWindowByName(tooltipWindow);
    // Fatal, since the window is dereferenced from here on.
    ASSERT_NE(tooltip, nullptr);
    EXPECT_GE(tooltip->Rect().Min.x, 0.0f);
    EXPECT_LE(tooltip->Rect().Max.x, ImGui::GetIO().DisplaySize.x);
    EXPECT_GT(tooltip->Size.y, 3.0f * ImGui::GetTextLineHeight()) << "not wrapped";
}

struct KindCase {
    const char* name;
    Flow flow;
    FormFactor kind;
    bool bluetooth;
    const char* glyph;  // of the icon font, in UTF-8
    const char* tooltip;
};

// Each case gives a form factor and a Bluetooth flag, with the glyph and tooltip expected for
// them.
class Kind : public DeviceWindow, public testing::WithParamInterface<KindCase> {};

// The glyph stands before the name, in the name's cell, and says the kind in
// its tooltip; a device of no known kind shows its flow's speaker or
// microphone.
TEST_P(Kind, ShowsItsGlyphBeforeTheNameAndSaysItInATooltip) {
    const KindCase& c = GetParam();
    scene.Add(c.flow, c.flow == Flow::playback ? speakers : microphone, "Device");
    scene.Refresh();
    // The callback follows this pointer, so the next frame draws the flow of this case.
    list = c.flow == Flow::playback ? &scene.audio.playbackDevices : &scene.audio.recordingDevices;
    ASSERT_EQ(list->size(), 1u);
    AudioDevice& record = list->front();
    // Add takes no form factor, so it is set on the record. Settle and not Show must follow, or
    // the refresh would read the record again.
    record.formFactor = c.kind;
    // Bluetooth puts one common glyph in place of the kind's own and goes in front of the kind in
    // the tooltip. With an unknown kind the flow no longer matters and the text is "Bluetooth
    // device".
    record.bluetooth = c.bluetooth;
    ui.Settle();

    const std::string drawn = HeadlessUi::DrawnText(window);
    EXPECT_NE(drawn.find(std::string(c.glyph) + "Device"), std::string::npos) << drawn;
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImRect slider = ui.Locate(window, SliderId(record));
    // The middle of the first character cell, counted from the window's edge: with paddings of 8
    // and 4 and a 16 pixel font, x is 20. Further right the pointer would be on the name.
    ui.Hover(ImVec2(style.WindowPadding.x + style.CellPadding.x + 0.5f * ImGui::GetFontSize(),
                    slider.GetCenter().y));
    EXPECT_EQ(HeadlessUi::DrawnText(tooltipWindow), WithoutBlanks(c.tooltip));
}

// Short names that keep the table of cases below readable.
constexpr Flow out = Flow::playback;
constexpr Flow in = Flow::recording;
INSTANTIATE_TEST_SUITE_P(
    , Kind,
    testing::Values(
        KindCase{"Speakers", out, FormFactor::speakers, false, "\xEF\x85\xB2", "Speakers"},
        KindCase{"Headphones", out, FormFactor::headphones, false, "\xEE\xB8\x84", "Headphones"},
        KindCase{"Headset", in, FormFactor::headset, false, "\xEE\xB0\x8B", "Headset"},
        KindCase{"Handset", out, FormFactor::handset, false, "\xEF\x85\x99", "Handset"},
        KindCase{"Microphone", in, FormFactor::microphone, false, "\xEE\xBD\x8F", "Microphone"},
        KindCase{"LineOut", out, FormFactor::lineLevel, false, "\xEF\x80\x98", "Line out"},
        KindCase{"LineIn", in, FormFactor::lineLevel, false, "\xEF\x80\x98", "Line in"},
        KindCase{"Digital", out, FormFactor::digital, false, "\xEF\x85\xA1", "Digital (S/PDIF)"},
        KindCase{"Display", out, FormFactor::hdmi, false, "\xEF\x88\xB4", "HDMI or display"},
        KindCase{"Network", out, FormFactor::network, false, "\xEE\xB7\x8E", "Network device"},
        KindCase{"UnknownPlayback", out, FormFactor::unknown, false, "\xEF\x8A\xA1",
                 "Playback device"},
        KindCase{"UnknownRecording", in, FormFactor::unknown, false, "\xEE\xBD\x8F",
                 "Recording device"},
        KindCase{"BluetoothHeadset", in, FormFactor::headset, true, "\xEE\xAB\x8B",
                 "Bluetooth headset"},
        KindCase{"BluetoothDisplay", out, FormFactor::hdmi, true, "\xEE\xAB\x8B",
                 "Bluetooth HDMI or display"},
        KindCase{"BluetoothUnknown", out, FormFactor::unknown, true, "\xEE\xAB\x8B",
                 "Bluetooth device"}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

struct TooltipCase {
    const char* name;
    const char* prefix;
    const char* glyph;
    const char* tooltip;
};

// Both cases hover the button of a device that has no default role, as a placeholder would have no
// such button to find.
class ButtonTooltip : public DeviceWindow, public testing::WithParamInterface<TooltipCase> {};

TEST_P(ButtonTooltip, SaysWhatTheButtonDoes) {
    const TooltipCase& c = GetParam();
    scene.Add(Flow::playback, speakers, "Speakers");
    Show();
    // The pointer rests on the button without a press, so the tooltip comes from hovering alone.
    ui.Hover(ui.Locate(window, ButtonId(c.prefix, speakers, c.glyph)).GetCenter());
    EXPECT_EQ(HeadlessUi::DrawnText(tooltipWindow), WithoutBlanks(c.tooltip));
}

INSTANTIATE_TEST_SUITE_P(
    , ButtonTooltip,
    testing::Values(TooltipCase{"Console", "bn_d_", consoleGlyph, "Make default device"},
                    TooltipCase{"Communications", "bn_c_", communicationsGlyph,
                                "Make default communications device"}),
    [](const testing::TestParamInfo<TooltipCase>& info) { return info.param.name; });

// As the desktop's mixers show it: always, beside the slider, boosted too,
// and following a drag as it goes.
TEST_F(DeviceWindow, ThePercentShowsBesideEachSliderAlways) {
    scene.Add(Flow::playback, speakers, "Speakers");
    scene.Add(Flow::playback, headphones, "Headphones");
    // Set before Show, so the very first frame draws the boosted level.
    scene.system.SetVolume(headphones, 1.5f);
    Show();
    const std::string drawn = HeadlessUi::DrawnText(window);
    EXPECT_NE(drawn.find("50%"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("150%"), std::string::npos) << drawn;

    const ImRect slider = ui.Locate(window, SliderId(scene.Playback(speakers)));
    ImGuiIO& io = ImGui::GetIO();
    // The pointer arrives a frame before the press, so that the slider is already hovered when the
    // button goes down.
    io.MousePos = slider.GetCenter();
    ui.Frame();
    io.MouseDown[0] = true;
    ui.Frame();
    io.MousePos = ImVec2(slider.Min.x + slider.GetWidth() * 0.8f, slider.GetCenter().y);
    ui.Frame();
    ui.Frame();
    // Read while the button is still down, since the text during the drag is what counts; the
    // release comes after.
    const std::string dragged = HeadlessUi::DrawnText(window);
    io.MouseDown[0] = false;
    ui.Frame();
    EXPECT_EQ(dragged.find("Speakers50%"), std::string::npos) << dragged;
    EXPECT_NE(dragged.find("Speakers"), std::string::npos) << dragged;
    // Beside the slider, not on it.
    const ImGuiTable* table = ImGui::TableFindByID(TableId());
    // To the right of the slider the column must have room for "100%". The one extra pixel allows
    // for rounding.
    EXPECT_LT(slider.Max.x + ImGui::CalcTextSize("100%").x, table->Columns[1].MaxX + 1.0f);
}

TEST_F(DeviceWindow, DefaultsHeaderIsReadableWhole) {
    scene.Add(Flow::playback, speakers, "Speakers");
    Show();
    EXPECT_NE(HeadlessUi::DrawnText(window).find("Defaults"), std::string::npos);
}

struct LevelCase {
    const char* name;
    float peak;
    float fraction;  // of the track the level line covers
};

// The expected fractions fit log10(1 + 9 x peak): a peak of 0.1 gives log10(1.9), which is
// 0.27875, while 0 gives 0 and 1 gives 1. Quiet sounds thus move the line visibly.
class LevelLine : public DeviceWindow, public testing::WithParamInterface<LevelCase> {};

TEST_P(LevelLine, CoversTheTrackOnALogarithmicCurve) {
    scene.Add(Flow::playback, speakers, "Speakers");
    scene.Refresh();
    // Set after the refresh and still expected on screen, so the peak has to be read while drawing
    // and not with the device list.
    scene.system.SetPeak(speakers, GetParam().peak);
    ui.Settle();

    const std::vector<ImDrawVert> track = HeadlessUi::Vertices(window, trackColor);
    const std::vector<ImDrawVert> level = HeadlessUi::Vertices(window, levelColor);
    ASSERT_FALSE(track.empty());
    // Holds for silence too: the line is then drawn with no length and not left out, and XSpan has
    // vertices to work on.
    ASSERT_FALSE(level.empty());
    const Span trackSpan = XSpan(track), levelSpan = XSpan(level);
    // Long enough for the fractions to differ by pixels; the percentage
    // beside the slider takes the rest of the cell.
    EXPECT_GT(trackSpan.Length(), 40.0f);
    // The level grows from the left end of the track, so its length alone tells the fraction.
    EXPECT_EQ(levelSpan.min, trackSpan.min);
    EXPECT_NEAR(levelSpan.Length(), GetParam().fraction * trackSpan.Length(), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(, LevelLine,
                         testing::Values(LevelCase{"Silent", 0.0f, 0.0f},
                                         LevelCase{"Tenth", 0.1f, 0.27875f},
                                         LevelCase{"Full", 1.0f, 1.0f}),
                         [](const testing::TestParamInfo<LevelCase>& info) {
                             return info.param.name;
                         });

TEST_F(DeviceWindow, SliderWritesOnlyOnFramesWhereItMoved) {
    scene.Add(Flow::playback, speakers, "Speakers");
    scene.system.SetVolume(speakers, 0.3f);
    Show();
    // Showing the window must not write the level it has just read.
    EXPECT_TRUE(scene.system.VolumeWrites().empty());

    const ImRect slider = ui.Locate(window, SliderId(scene.Playback(speakers)));
    const float y = slider.GetCenter().y;
    const ImVec2 quarter(slider.Min.x + slider.GetWidth() * 0.25f, y);
    const ImVec2 threeQuarters(slider.Min.x + slider.GetWidth() * 0.75f, y);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = quarter;
    // A frame for the pointer to arrive, before the press.
    ui.Frame();
    io.MouseDown[0] = true;
    ui.Frame();  // grabs and moves to the quarter
    ui.Frame();  // held still: the endpoint already has that value
    io.MousePos = threeQuarters;
    ui.Frame();
    io.MouseDown[0] = false;
    ui.Settle();

    const std::vector<VolumeWrite> writes = scene.system.VolumeWrites();
    // One write for the jump to the quarter and one for the move to three quarters. The frame held
    // still and the release add none.
    ASSERT_EQ(writes.size(), 2u);
    // Only the side of the middle is checked, because the width of the handle shifts the exact
    // value a little.
    EXPECT_LT(writes[0].level, 0.5f);
    EXPECT_GT(writes[1].level, 0.5f);
    EXPECT_EQ(writes[1].id, speakers);
    EXPECT_EQ(scene.system.Volume(speakers), writes[1].level);
}

// A sound server keeps the level rounded to its own steps, and its echo of a
// write may come while the slider is still held.
TEST_F(DeviceWindow, HeldSliderWritesNothingWhileTheEndpointReadsBackARoundedLevel) {
    scene.Add(Flow::playback, speakers, "Speakers");
    scene.system.SetVolume(speakers, 0.3f);
    Show();

    const ImRect slider = ui.Locate(window, SliderId(scene.Playback(speakers)));
    const float y = slider.GetCenter().y;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(slider.Min.x + slider.GetWidth() * 0.25f, y);
    ui.Frame();
    io.MouseDown[0] = true;
    ui.Frame();  // grabs and moves to the quarter
    ASSERT_EQ(scene.system.VolumeWrites().size(), 1u);
    // Plays the server's echo: the endpoint now reads slightly off the level that was written. A
    // slider that compared its own position with this reading on each frame would take the
    // difference for a movement and write again.
    scene.system.SetVolume(speakers, scene.system.VolumeWrites()[0].level + 0.00001f);
    ui.Frame();
    ui.Frame();
    EXPECT_EQ(scene.system.VolumeWrites().size(), 1u) << "a slider held still wrote again";
    // A real movement after the echo must still be written, which shows that the slider has not
    // simply gone quiet.
    io.MousePos = ImVec2(slider.Min.x + slider.GetWidth() * 0.75f, y);
    ui.Frame();
    io.MouseDown[0] = false;
    ui.Settle();

    const std::vector<VolumeWrite> writes = scene.system.VolumeWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_GT(writes[1].level, 0.5f);
}

// Ctrl+click (or Enter on the focused slider) opens the slider's text field.
// What is typed there is a percentage, boosted where the system allows it,
// and it is applied on Enter only: Escape leaves the level as it was.
struct TypedCase {
    const char* name;
    const char* typed;
    // The key count stands for no key, and the test then leaves the field open.
    ImGuiKey ending;  // ImGuiKey_COUNT: none yet
    std::optional<float> written;
};

class TypedVolume : public DeviceWindow, public testing::WithParamInterface<TypedCase> {};

TEST_P(TypedVolume, IsAPercentageAppliedOnEnter) {
    const TypedCase& c = GetParam();
    scene.Add(Flow::playback, speakers, "Speakers");
    scene.system.SetVolume(speakers, 0.3f);
    Show();
    const ImRect slider = ui.Locate(window, SliderId(scene.Playback(speakers)));

    // Opens the field of the slider at that point and types, but does not confirm.
    ui.TypeInto(slider.GetCenter(), c.typed);
    if (c.ending != ImGuiKey_COUNT) ui.PressKey(c.ending);
    ui.Settle();

    const std::vector<VolumeWrite> writes = scene.system.VolumeWrites();
    if (!c.written) {
        // The streamed part is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(writes.empty()) << writes.front().level;
        // Exact, because a level that nobody wrote has no reason to change by rounding.
        EXPECT_EQ(scene.system.Volume(speakers), 0.3f);
        return;
    }
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_NEAR(writes[0].level, *c.written, 1e-6f);
}

// The two boosted cases follow the platform's ceiling: with a ceiling of 1.5, "120" is written as
// 1.2 and "900" as 1.5, while with a ceiling of 1.0 both become 1.0. A percent sign may be typed,
// and a negative number ends at 0.
INSTANTIATE_TEST_SUITE_P(
    , TypedVolume,
    testing::Values(TypedCase{"Percent", "33", ImGuiKey_Enter, 0.33f},
                    TypedCase{"WithPercentSign", "7%", ImGuiKey_Enter, 0.07f},
                    TypedCase{"NothingBeforeEnter", "7", ImGuiKey_COUNT, std::nullopt},
                    TypedCase{"EscapeKeepsTheLevel", "7", ImGuiKey_Escape, std::nullopt},
                    TypedCase{"BoostedWhereAllowed", "120", ImGuiKey_Enter,
                              std::min(1.2f, VolumeCeiling())},
                    TypedCase{"ClampedToTheCeiling", "900", ImGuiKey_Enter, VolumeCeiling()},
                    TypedCase{"ClampedToZero", "-5", ImGuiKey_Enter, 0.0f}),
    [](const testing::TestParamInfo<TypedCase>& info) { return info.param.name; });

// Flow and state decide the glyph: speaker or microphone, each plain or crossed by the muted
// state.
struct MuteCase {
    const char* name;
    Flow flow;
    bool muted;
    const char* glyph;  // what the toggle shows
};

class MuteToggle : public DeviceWindow, public testing::WithParamInterface<MuteCase> {};

// Two devices of one flow with opposite mute states, so that a write to the wrong one, or a state
// taken from the wrong one, shows.
TEST_P(MuteToggle, ShowsTheStateAndAClickFlipsItForThatEndpointOnly) {
    const MuteCase& c = GetParam();
    const std::string target = c.flow == Flow::playback ? speakers : microphone;
    const std::string other = c.flow == Flow::playback ? headphones : "{0.0.1.00000000}.{line in}";
    scene.Add(c.flow, other, "Other");
    scene.Add(c.flow, target, "Target");
    scene.system.SetMute(target, c.muted);
    // The opposite of the target, which puts one normal and one dimmed track in the window in
    // every case. That is why their vertex counts can be compared below.
    scene.system.SetMute(other, !c.muted);
    // Before Show, whose frames already draw the chosen list.
    if (c.flow == Flow::recording) list = &scene.audio.recordingDevices;
    Show();
    EXPECT_NE(HeadlessUi::DrawnText(window).find(std::string("Target") + c.glyph),
              std::string::npos);
    // Drawn dimmed while muted: the two rows' tracks, one of each kind.
    EXPECT_EQ(HeadlessUi::Vertices(window, trackColor).size(),
              HeadlessUi::Vertices(window, dimmedTrackColor).size());

    ui.ClickItem(window, MuteId(target));
    // One more frame, so that the toggle is drawn with its new state before its id is looked up.
    ui.Frame();

    const std::vector<MuteWrite> writes = scene.system.MuteWrites();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].id, target);
    EXPECT_EQ(writes[0].muted, !c.muted);
    // Still what the setup gave it, so the click did not reach the other endpoint.
    EXPECT_EQ(scene.system.Muted(other), !c.muted);
    EXPECT_TRUE(ui.Find(window, MuteId(target))) << "the toggle's identity changed with its state";
}

INSTANTIATE_TEST_SUITE_P(
    , MuteToggle,
    testing::Values(MuteCase{"Speaker", Flow::playback, false, "\xEF\x8A\xA1"},
                    MuteCase{"SpeakerMuted", Flow::playback, true, "\xEF\x8A\x9D"},
                    MuteCase{"Microphone", Flow::recording, false, "\xEE\xBD\x8F"},
                    MuteCase{"MicrophoneMuted", Flow::recording, true, "\xEE\xBD\x91"}),
    [](const testing::TestParamInfo<MuteCase>& info) { return info.param.name; });

TEST_F(DeviceWindow, MuteThatCannotBeReadShowsUnmutedAndAFailedWriteIsReported) {
    scene.Add(Flow::playback, speakers, "Speakers");
    EndpointFaults faults;
    // Reading and writing fail separately here: the first decides what is shown, the second what
    // is printed.
    faults.readMute = failCode;
    faults.writeMute = accessDenied;
    scene.system.SetFaults(speakers, faults);
    // The endpoint really is muted, but as that cannot be read the row has to fall back to the
    // unmuted glyph.
    scene.system.SetMute(speakers, true);
    Show();
    EXPECT_NE(HeadlessUi::DrawnText(window).find("\xEF\x8A\xA1"), std::string::npos);

    testing::internal::CaptureStdout();
    // The toggle flips what it shows, not what the endpoint holds: shown as unmuted, it asks for
    // muted. The double records the attempt although it refuses it, so the write can be checked
    // below.
    ui.ClickItem(window, MuteId(speakers));
    const std::string printed = testing::internal::GetCapturedStdout();

    ASSERT_EQ(scene.system.MuteWrites().size(), 1u);
    EXPECT_TRUE(scene.system.MuteWrites()[0].muted);
    EXPECT_NE(printed.find("Failed to set mute: "), std::string::npos) << printed;
}

struct WheelCase {
    const char* name;
    float volume;
    // Positive is up, towards louder.
    float notches;
    bool shift;
    std::optional<float> written;  // none: nothing is written
};

class Wheel : public DeviceWindow, public testing::WithParamInterface<WheelCase> {};

// The wheel turns over the second device, so a write to the first would show up in the recorded
// id.
TEST_P(Wheel, StepsTheEndpointUnderThePointerWithinTheSlidersRange) {
    const WheelCase& c = GetParam();
    scene.Add(Flow::playback, speakers, "Speakers");
    scene.Add(Flow::playback, headphones, "Headphones");
    scene.system.SetVolume(headphones, c.volume);
    Show();
    const ImRect slider = ui.Locate(window, SliderId(scene.Playback(headphones)));

    ui.Wheel(slider.GetCenter(), c.notches, c.shift);

    const std::vector<VolumeWrite> writes = scene.system.VolumeWrites();
    if (!c.written) {
        EXPECT_TRUE(writes.empty()) << writes.front().level;
        return;
    }
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].id, headphones);
    EXPECT_NEAR(writes[0].level, *c.written, 1e-6f);
}

// A notch is 0.02, or 0.1 with Shift: two notches down from 0.5 give 0.46. Steps stop at 0 and 1,
// so 0.99 goes up to 1.0 and 0.05 goes down to 0.0 with Shift. At either end nothing is written,
// and a step up from 1.5 writes nothing rather than pulling the level back to 1.0. Downwards a
// step starts from the real level: 1.5 becomes 1.48, and 1.01 becomes 0.99.
INSTANTIATE_TEST_SUITE_P(
    , Wheel,
    testing::Values(WheelCase{"UpOneNotch", 0.5f, 1, false, 0.52f},
                    WheelCase{"DownTwoNotches", 0.5f, -2, false, 0.46f},
                    WheelCase{"UpWithShift", 0.5f, 1, true, 0.6f},
                    WheelCase{"DownWithShift", 0.5f, -1, true, 0.4f},
                    WheelCase{"UpToTheTop", 0.99f, 1, false, 1.0f},
                    WheelCase{"DownToTheBottom", 0.05f, -1, true, 0.0f},
                    WheelCase{"UpAtTheTop", 1.0f, 1, false, std::nullopt},
                    WheelCase{"DownAtTheBottom", 0.0f, -1, false, std::nullopt},
                    WheelCase{"UpWhenBoosted", 1.5f, 1, false, std::nullopt},
                    // From the real level, so that a step keeps the boost.
                    WheelCase{"DownWhenBoosted", 1.5f, -1, false, 1.48f},
                    WheelCase{"DownWithShiftWhenBoosted", 1.5f, -1, true, 1.4f},
                    WheelCase{"DownWhenALittleBoosted", 1.2f, -1, false, 1.18f},
                    WheelCase{"DownBelowFull", 1.01f, -1, false, 0.99f}),
    [](const testing::TestParamInfo<WheelCase>& info) { return info.param.name; });

TEST_F(DeviceWindow, BoostedSliderIsFullMarkedAndAClickInPlaceWritesNothing) {
    scene.Add(Flow::playback, speakers, "Speakers");
    // Above the slider's full scale, so the handle sits at the right end and a "+" marks the rest.
    scene.system.SetVolume(speakers, 1.5f);
    Show();
    const ImRect slider = ui.Locate(window, SliderId(scene.Playback(speakers)));
    EXPECT_NE(HeadlessUi::DrawnText(window).find("+"), std::string::npos);

    // On the handle at the right end, and a little short of it.
    ui.Click(ImVec2(slider.Max.x - 4, slider.GetCenter().y));
    ui.Click(ImVec2(slider.Max.x - 20, slider.GetCenter().y));
    // Near the right end a click means no movement. Taking it for a new position would cut the
    // boost of 1.5 down to 1.0 or a little less.
    EXPECT_TRUE(scene.system.VolumeWrites().empty());
    EXPECT_EQ(scene.system.Volume(speakers), 1.5f);

    // A real drag does leave the boost. It may write on its way, so only the last level counts,
    // with some room for the width of the handle.
    ui.Drag(ImVec2(slider.Max.x - 4, slider.GetCenter().y), slider.GetCenter());
    const std::vector<VolumeWrite> writes = scene.system.VolumeWrites();
    ASSERT_FALSE(writes.empty());
    EXPECT_NEAR(writes.back().level, 0.5f, 0.05f);
}

TEST_F(DeviceWindow, BoostedLevelShowsOnHover) {
    scene.Add(Flow::playback, speakers, "Speakers");
    scene.system.SetVolume(speakers, 1.5f);
    Show();
    const ImRect slider = ui.Locate(window, SliderId(scene.Playback(speakers)));
    // The pointer only rests on the slider; no button is pressed, so the level itself stays at
    // 1.5.
    ImGui::GetIO().MousePos = slider.GetCenter();
    ui.Settle();
    EXPECT_NE(HeadlessUi::DrawnText(window).find("150%"), std::string::npos)
        << HeadlessUi::DrawnText(window);
}

class Keyboard : public DeviceWindow {
  protected:
    // The ui member has made its context by the time this runs, so the flag reaches the one the
    // test draws with. Without it Tab, Space and the arrows would not move or work the items.
    void SetUp() override { ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard; }
    // Tab until the item has the keyboard focus; false if it never does.
    bool TabTo(ImGuiID id) {
        // Tab moves within the focused window, so that has to be this one.
        ImGui::SetWindowFocus(window);
        // The focus is checked before each press, so an item that already has it needs none. The
        // limit makes an item out of reach end in false and not in an endless loop.
        for (int i = 0; i < 20; ++i) {
            if (ImGui::GetCurrentContext()->NavId == id) return true;
            ui.PressKey(ImGuiKey_Tab);
        }
        return false;
    }
};

TEST_F(Keyboard, TabReachesADefaultButtonAndSpacePressesIt) {
    scene.Add(Flow::playback, speakers, "Speakers");
    scene.Add(Flow::playback, headphones, "Headphones");
    scene.system.SetDefault(Flow::playback, Role::console, speakers);
    Show();

    // The headphones, because the speakers hold the role and have a placeholder in that place.
    ASSERT_TRUE(TabTo(ButtonId("bn_d_", headphones, consoleGlyph)));
    ui.PressKey(ImGuiKey_Space);

    ASSERT_EQ(scene.system.DefaultSwitches().size(), 1u);
    EXPECT_EQ(scene.system.DefaultSwitches()[0].id, headphones);
    EXPECT_EQ(scene.system.DefaultSwitches()[0].role, Role::console);
}

TEST_F(Keyboard, SpaceTogglesTheFocusedMuteAndTheFocusStays) {
    scene.Add(Flow::playback, speakers, "Speakers");
    Show();
    ASSERT_TRUE(TabTo(MuteId(speakers)));
    ui.PressKey(ImGuiKey_Space);
    // Pressed again without a new TabTo, so the second write proves that the focus stayed. It can
    // stay because the toggle's id is the same muted and unmuted.
    ui.PressKey(ImGuiKey_Space);

    const std::vector<MuteWrite> writes = scene.system.MuteWrites();
    ASSERT_EQ(writes.size(), 2u);
    // Muted first, then unmuted again, so each press worked on the state left by the one before.
    EXPECT_TRUE(writes[0].muted);
    EXPECT_FALSE(writes[1].muted);
}

TEST_F(Keyboard, LeftAndRightStepTheFocusedSliderAndKeepTheFocus) {
    scene.Add(Flow::playback, speakers, "Speakers");
    scene.Add(Flow::playback, headphones, "Headphones");
    scene.system.SetVolume(headphones, 0.5f);
    Show();
    // Taken once and used again at the end: the writes in between must leave the record with the
    // same endpoint object.
    const ImGuiID slider = SliderId(scene.Playback(headphones));
    ASSERT_TRUE(TabTo(slider));

    // An arrow steps by 0.02 like a notch of the wheel, and each step starts from the level that
    // the one before has written: 0.5, 0.52, 0.54 and back to 0.52.
    ui.PressKey(ImGuiKey_RightArrow);
    ui.PressKey(ImGuiKey_RightArrow);
    ui.PressKey(ImGuiKey_LeftArrow);

    const std::vector<VolumeWrite> writes = scene.system.VolumeWrites();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_NEAR(writes[0].level, 0.52f, 1e-6f);
    EXPECT_NEAR(writes[1].level, 0.54f, 1e-6f);
    EXPECT_NEAR(writes[2].level, 0.52f, 1e-6f);
    EXPECT_EQ(writes[2].id, headphones);
    // Left and right would otherwise carry the focus to a neighbouring item; here the slider has
    // to use them up.
    EXPECT_EQ(ImGui::GetCurrentContext()->NavId, slider);
}

}  // namespace
