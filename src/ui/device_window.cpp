// One device window: a table with a row per endpoint of one list. An active
// endpoint shows the kind of device it is and its name, a mute toggle, its peak meter under a
// volume slider (the wheel and Left/Right on the focused slider step it), and the two buttons that
// make it the default; the current default's button gives way to a coloured dot and an invisible
// placeholder, so the row keeps its layout.
#include "ui/device_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <imgui_internal.h>  // RenderTextEllipsis, RenderTextClipped

#include <imgui_internal.h>  // the keyboard focus's move request

#include "audio/audio_data.h"
#include "audio/device_lock.h"
#include "platform/volume_range.h"
#include "ui/device_kind.h"
#include "ui/fonts.h"
#include "ui/application_rows.h"
#include "ui/card_choices.h"
#include "ui/hotkeys_editor.h"
#include "ui/icons.h"
#include "ui/interface_scale.h"
#include "ui/shown_name.h"

namespace {

constexpr ImGuiTableFlags tableFlags =
    ImGuiTableFlags_Resizable | ImGuiTableFlags_NoSavedSettings | ImGuiTableFlags_Borders;
static_assert(tableFlags == 0x791);

const ImVec4 activeTextColor(1.0f, 1.0f, 1.0f, 1.0f);
const ImVec4 inactiveTextColor(0.7f, 0.7f, 0.7f, 1.0f);

constexpr ImU32 trackColor = IM_COL32(120, 120, 120, 255);
constexpr ImU32 levelColor = IM_COL32(200, 200, 255, 255);
constexpr float trackThickness = 2.0f;
constexpr float levelThickness = 3.0f;
constexpr float meterInset = 3.0f;

constexpr const char* mutePrefix = "bn_m_";
constexpr float mutedAlpha = 0.35f;

constexpr float wheelStep = 0.02f;      // per notch
constexpr float wheelFastStep = 0.10f;  // per notch with Shift
constexpr float keyStep = 0.02f;        // per Left or Right

constexpr const char* consolePrefix = "bn_d_";
constexpr ImU32 consoleMarkerColor = IM_COL32(50, 50, 222, 255);
constexpr const char* communicationsPrefix = "bn_c_";
constexpr ImU32 communicationsMarkerColor = IM_COL32(222, 50, 50, 255);
constexpr float markerRadius = 5.0f;
constexpr const char* consoleTooltip = "Make default device";
constexpr const char* communicationsTooltip = "Make default communications device";
constexpr const char* consoleMarkerTooltip = "Default device";
constexpr const char* communicationsMarkerTooltip = "Default communications device";

constexpr const char* defaultsHeader = "Defaults";
constexpr float defaultsWidth = 55.0f;

// Wrapped to the host window's width, so that a long text shows whole inside
// it: ImGui keeps a tooltip that fits within the window.
void TooltipWhenHovered(const char* begin, const char* end = nullptr) {
    if (!ImGui::IsItemHovered()) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float room = ImGui::GetMainViewport()->Size.x - 2.0f * style.WindowPadding.x -
                       2.0f * style.DisplaySafeAreaPadding.x;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(std::max(room, ImGui::GetFontSize()));
    ImGui::TextUnformatted(begin, end);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// A shaped line is its picture from the atlas in the text colour, with its
// baseline where the text font's is; a right-to-left one stands at the
// cell's right edge. Too long for avail, it ends in an ellipsis where it
// reads to its end. Takes one text line of layout.
void DrawShapedLine(const ShapedText& line, float avail) {
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const bool fits = line.advance <= avail;
    const float pen = line.rightToLeft ? ImFloor(min.x + avail - line.advance) : min.x;
    // The item lies under the text, where hovering and a right click find it.
    if (fits) ImGui::SetCursorScreenPos(ImVec2(pen, min.y));
    ImGui::Dummy(ImVec2(fits ? line.advance : avail, ImGui::GetTextLineHeight()));
    if (line.size.x <= 0.0f) return;
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImU32 color = ImGui::GetColorU32(ImGuiCol_Text);
    // On whole pixels, so that every texel lands on one pixel unblurred.
    const float top = ImFloor(min.y + ImGui::GetFont()->Ascent + 0.5f) - line.ascent;
    const ImVec2 picture(ImFloor(pen) - line.originX, ImFloor(top));
    const ImVec2 pictureEnd(picture.x + line.size.x, picture.y + line.size.y);
    ImTextureID texture = ImGui::GetIO().Fonts->TexID;
    if (fits) {
        drawList->AddImage(texture, picture, pictureEnd, line.uv0, line.uv1, color);
        return;
    }
    const char* ellipsis = "...";
    const float ellipsisWidth = ImGui::CalcTextSize(ellipsis).x;
    ImVec2 clipMin(min.x, picture.y), clipMax(min.x + avail, pictureEnd.y);
    if (line.rightToLeft) {
        clipMin.x += ellipsisWidth;
    } else {
        clipMax.x -= ellipsisWidth;
    }
    drawList->PushClipRect(clipMin, clipMax, true);
    drawList->AddImage(texture, picture, pictureEnd, line.uv0, line.uv1, color);
    drawList->PopClipRect();
    const float ellipsisX = line.rightToLeft ? min.x : min.x + avail - ellipsisWidth;
    drawList->AddText(ImVec2(ellipsisX, min.y), color, ellipsis);
}

}  // namespace

void DrawTextLine(const std::string& text, float avail) {
    if (const ShapedText* line = FindShapedText(text)) {
        DrawShapedLine(*line, avail);
        if (line->advance > avail && ImGui::IsItemHovered()) {
            ImGui::BeginTooltip();
            DrawShapedLine(*line, line->advance);
            ImGui::EndTooltip();
        }
        return;
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (ImGui::CalcTextSize(begin, end).x <= avail) {
        ImGui::TextUnformatted(begin, end);
        return;
    }
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + avail, min.y + ImGui::GetTextLineHeight());
    ImGui::Dummy(ImVec2(avail, max.y - min.y));
    ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), min, max, max.x, max.x, begin, end,
                              nullptr);
    TooltipWhenHovered(begin, end);
}

namespace {

// The kind's glyph, centred in a slot a text line wide so that the names of
// all rows start in one column, with the kind in words as its tooltip.
void DrawKind(const AudioDevice& device, Flow flow) {
    const DeviceKindLook look = LookOfKind(device.formFactor, device.bluetooth, flow);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float slot = ImGui::GetFontSize();
    ImGui::Dummy(ImVec2(slot, ImGui::GetTextLineHeight()));
    const float glyph = ImGui::CalcTextSize(look.icon.utf8).x;
    ImGui::GetWindowDrawList()->AddText(ImVec2(ImFloor(at.x + 0.5f * (slot - glyph)), at.y),
                                        ImGui::GetColorU32(ImGuiCol_Text), look.icon.utf8);
    TooltipWhenHovered(look.text.c_str());
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
}

// A boosted slider stands full; "+" on it says that it goes past full.
void MarkBoostOnSlider(bool boosted) {
    if (!boosted) return;
    ImGui::RenderTextClipped(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), "+", nullptr,
                             nullptr, ImVec2(0.5f, 0.5f));
}

// The volume in percent beside the slider, right-aligned in its room.
void DrawPercent(float level, float room) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d%%", static_cast<int>(std::lround(level * 100.0f)));
    const float width = ImGui::CalcTextSize(text).x;
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x + std::max(0.0f, room - width));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text);
}

// Tab stops at every control of the rows, buttons too (ImGui's own Tab
// stops only where text can be typed).
bool TabStopButton(const char* label) {
    ImGui::PushItemFlag(ImGuiItemFlags_Inputable, true);
    const bool pressed = ImGui::SmallButton(label);
    ImGui::PopItemFlag();
    return pressed;
}

// Tab moves the keyboard focus from the focused control to the next one, and
// the control it reaches gets the focus, shown, without being opened as a
// text field. ImGui's own Tab goes from a focused control back to the first,
// and opens a slider it reaches for typing.
bool TabbingInThisWindow() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return g.NavMoveScoringItems && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) != 0 &&
           g.NavWindow == ImGui::GetCurrentWindow();
}

// Before the window's controls.
void BeginTabbing() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (TabbingInThisWindow() && g.NavTabbingDir == 0 && g.NavId != 0) g.NavTabbingDir = +1;
    if (g.NavActivateInputId != 0 && (g.NavActivateFlags & ImGuiActivateFlags_TryToPreserveState)) {
        g.NavActivateInputId = 0;
        g.NavDisableHighlight = false;
    }
}

// After them: from a focused item that is no tab stop (a column header),
// Tab goes to the first control.
void EndTabbing() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (TabbingInThisWindow() && g.NavTabbingDir == +1 && g.NavTabbingCounter < 0 &&
        g.NavMoveResultLocal.ID == 0) {
        g.NavMoveResultLocal = g.NavTabbingResultFirst;
    }
}

// The columns' names as labels on the header row's background: the table
// sorts nothing, so a header that lit up under the pointer or opened a menu
// of column sizes on a right click would promise what is not there.
void HeaderLabelsRow() {
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers, ImGui::GetFrameHeight());
    for (int column = 0; column < ImGui::TableGetColumnCount(); ++column) {
        if (!ImGui::TableSetColumnIndex(column)) continue;
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(ImGui::TableGetColumnName(column));
    }
}

// The glyph follows the state; the ID does not, so a toggle made from the
// keyboard keeps the focus on it.
bool MuteToggle(const std::string& key, const char* glyph) {
    ImGui::PushID((std::string(mutePrefix) + key).c_str());
    const bool pressed = TabStopButton((std::string(glyph) + "###mute").c_str());
    ImGui::PopID();
    return pressed;
}

const char* MuteGlyph(Flow flow, bool muted) {
    if (flow == Flow::recording) return muted ? microphoneMutedIcon.utf8 : microphoneIcon.utf8;
    return muted ? speakerMutedIcon.utf8 : speakerIcon.utf8;
}

// The colours go through the style's alpha, which dims a muted row.
void DrawMeter(float peak, float width) {
    const float level = std::log10(peak * 9.0f + 1.0f);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    const float x0 = cursor.x + Scaled(meterInset);
    const float y = cursor.y + ImGui::GetFontSize() * 0.5f + Scaled(2.0f);
    const float length = width - 2.0f * Scaled(meterInset);
    drawList->AddLine(ImVec2(x0, y), ImVec2(x0 + length, y), ImGui::GetColorU32(trackColor),
                      Scaled(trackThickness));
    drawList->AddLine(ImVec2(x0, y), ImVec2(x0 + level * length, y), ImGui::GetColorU32(levelColor),
                      Scaled(levelThickness));
}

// A left or right move of the keyboard focus away from the focused slider
// becomes a step of its volume instead.
float KeyboardStep() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (!ImGui::IsItemFocused() || ImGui::IsItemActive() || !g.NavMoveSubmitted) return 0.0f;
    if (g.NavMoveDir != ImGuiDir_Left && g.NavMoveDir != ImGuiDir_Right) return 0.0f;
    ImGui::NavMoveRequestCancel();
    return g.NavMoveDir == ImGuiDir_Right ? keyStep : -keyStep;
}

float WheelStep() {
    ImGui::SetItemUsingMouseWheel();  // the window must not scroll as well
    const ImGuiIO& io = ImGui::GetIO();
    if (!ImGui::IsItemHovered() || io.MouseWheel == 0.0f) return 0.0f;
    return io.MouseWheel * (io.KeyShift ? wheelFastStep : wheelStep);
}

// What was typed into the slider's text field (Enter on the focused slider,
// or Ctrl+click), read as a percentage; nothing when it reads as none.
std::optional<float> TypedLevel(ImGuiID id) {
    const ImGuiInputTextState& state = ImGui::GetCurrentContext()->InputTextState;
    if (state.ID != id || state.TextW.Size == 0) return std::nullopt;
    char text[32] = {};
    ImTextStrToUtf8(text, sizeof(text), state.TextW.Data, state.TextW.Data + state.CurLenW);
    char* end = nullptr;
    const float percent = std::strtof(text, &end);
    if (end == text || !std::isfinite(percent)) return std::nullopt;
    return std::clamp(percent / 100.0f, 0.0f, VolumeCeiling());
}

bool EnterPressed() {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

// The slider being dragged holds its own level and the last one it wrote.
// The level read back is the server's rounding of what was written (or, for
// a moment, the echo of an earlier write), so against it the slider would
// seem moved on every frame, write again, and wake the next frame at once.
struct Drag {
    ImGuiID id = 0;
    float level = 0.0f;
    float written = 0.0f;
};
Drag activeDrag;  // the user-interface thread's only

// Drawn after the meter, on a transparent frame, so the meter shows through.
// A boosted level (above 1.0) shows as a full slider marked "+"; pressing it
// without dragging writes nothing, so that a click does not cut the boost.
// Returns the level to show beside it: the endpoint's, or the drag's.
float DrawVolumeSlider(const AudioDevice& device, float width) {
    const float old = ReadVolume(device);
    const bool boosted = old > 1.0f;
    const float shown = ShownVolume(old);
    ImGui::SetNextItemWidth(width);
    ImGui::PushID(device.endpoint.get());
    const ImGuiID id = ImGui::GetID("");
    const bool dragging = activeDrag.id == id && ImGui::GetActiveID() == id;
    float value = dragging ? activeDrag.level : shown;
    // In percent, so that a typed value is one; the slider's own text is
    // shown only in its text field, the percentage is drawn below.
    float percent = value * 100.0f;
    const bool wasTyping = ImGui::TempInputIsActive(id);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    if (!wasTyping) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    ImGui::SliderFloat("", &percent, 0.0f, 100.0f, "%.0f", ImGuiSliderFlags_AlwaysClamp);
    if (!wasTyping) ImGui::PopStyleColor();
    // What is typed is applied on Enter only; Escape, or the focus going
    // elsewhere, leaves the level as it was.
    const bool typing = ImGui::TempInputIsActive(id);
    if (typing || wasTyping) {
        if (!typing && EnterPressed()) {
            if (const std::optional<float> typed = TypedLevel(id)) WriteVolume(device, *typed);
        }
        ImGui::PopStyleColor();
        ImGui::PopID();
        return old;
    }
    if (percent != value * 100.0f) value = percent / 100.0f;
    // What the server was last told, as far as this slider knows.
    float written = dragging ? activeDrag.written : shown;
    if (ImGui::IsItemActive()) {
        if (!dragging) activeDrag = {id, value, shown};
        activeDrag.level = value;
    } else if (activeDrag.id == id) {
        activeDrag = {};
    }
    const bool pressedInPlace = ImGui::IsItemActive() &&
                                ImGui::IsMouseDown(ImGuiMouseButton_Left) &&
                                !ImGui::IsMouseDragging(ImGuiMouseButton_Left);
    const bool keepsBoost = boosted && (!ImGui::IsItemActive() || pressedInPlace);
    MarkBoostOnSlider(keepsBoost);
    ImGui::PopStyleColor();
    ImGui::PopID();

    // Written only when it moved; a NaN on either side counts as moved.
    if (VolumeChanged(written, value) && !keepsBoost) {
        WriteVolume(device, value);
        written = value;
    }
    if (activeDrag.id == id) activeDrag.written = written;

    const float step = WheelStep() + KeyboardStep();
    if (step != 0.0f) StepVolume(device, step);
    return keepsBoost ? old : value;
}

// The mute toggle, then the meter under the volume slider in the rest of
// the cell; both dimmed while muted.
void DrawVolumeCell(const AudioDevice& device, Flow flow, const std::string& key) {
    const bool muted = ReadMute(device);
    ImGui::AlignTextToFramePadding();  // the glyph level with the slider's middle
    if (MuteToggle(key, MuteGlyph(flow, muted))) WriteMute(device, !muted);
    ImGui::SameLine();

    // Room for the widest percentage a boost reaches beside the slider.
    const float percentRoom = ImGui::CalcTextSize("100%").x;
    const float width = std::max(0.0f, ImGui::GetContentRegionAvail().x - percentRoom -
                                           ImGui::GetStyle().ItemInnerSpacing.x);
    if (muted) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * mutedAlpha);
    DrawMeter(ReadPeak(device), width);
    const float shownLevel = DrawVolumeSlider(device, width);
    DrawPercent(shownLevel, percentRoom);
    if (muted) ImGui::PopStyleVar();
}

// True when a default was switched: both lists have then been rebuilt, and
// nothing of device may be read again.
bool DrawDefaultsCell(AudioData& audio, const AudioDevice& device, const std::string& key) {
    if (device.isDefaultConsole) DrawDefaultMarker(Scaled(markerRadius), consoleMarkerColor);
    if (IconButton(consolePrefix, key, consoleIcon.utf8, !device.isDefaultConsole,
                   consoleTooltip)) {
        audio.SetDefaultDevice(device.id, Role::console);
        return true;
    }
    if (device.isDefaultConsole) TooltipWhenHovered(consoleMarkerTooltip);
    ImGui::SameLine();
    if (device.isDefaultCommunications)
        DrawDefaultMarker(Scaled(markerRadius), communicationsMarkerColor);
    if (IconButton(communicationsPrefix, key, communicationsIcon.utf8,
                   !device.isDefaultCommunications, communicationsTooltip)) {
        audio.SetDefaultDevice(device.id, Role::communications);
        return true;
    }
    if (device.isDefaultCommunications) TooltipWhenHovered(communicationsMarkerTooltip);
    return false;
}

// True when the row switched a default, which ends the row loop.
bool DrawRow(ApplicationData& appData, const AudioDevice& device, Flow flow) {
    const std::string key = device.id;
    const bool active = device.state == EndpointState::active;
    if (!active && !appData.showDisabledDevices) return false;

    ImGui::PushStyleColor(ImGuiCol_Text, active ? activeTextColor : inactiveTextColor);
    ImGui::TableNextRow(ImGuiTableRowFlags_None, 0.0f);
    ImGui::TableNextColumn();
    DrawKind(device, flow);
    // The port chooser, where there is one, at the cell's right end, so that
    // the choosers of all rows line up; the name has the rest.
    const float nameX = ImGui::GetCursorPosX();
    const float room = ImGui::GetContentRegionAvail().x;
    const float chooser = active ? PortChooserWidth(appData, device, room) : 0.0f;
    const float spacing = chooser > 0.0f ? ImGui::GetStyle().ItemSpacing.x : 0.0f;
    DrawTextLine(ShownName(device), std::max(0.0f, room - chooser - spacing));
    DrawNameMenu(appData, device);
    if (chooser > 0.0f) {
        ImGui::SameLine();
        ImGui::SetCursorPosX(nameX + room - chooser);
        DrawPortChooser(appData, device, flow, chooser);
    }
    ImGui::TableNextColumn();
    if (active) {
        DrawVolumeCell(device, flow, key);
    } else {
        // As tall as an active row, so that rows scroll at one pitch.
        ImGui::Dummy(ImVec2(0.0f, ImGui::GetFrameHeight()));
    }
    ImGui::TableNextColumn();
    const bool switched = active && DrawDefaultsCell(*appData.audioData, device, key);
    ImGui::PopStyleColor();
    return switched;
}

// One table row: an endpoint's own (application -1) or one of the lines of
// its applications under it.
struct RowLine {
    const AudioDevice* device;
    int application;
};

std::vector<RowLine> RowLines(const ApplicationData& appData,
                              const std::vector<AudioDevice>& devices) {
    std::vector<RowLine> lines;
    lines.reserve(devices.size());
    for (const AudioDevice& device : devices) {
        const bool active = device.state == EndpointState::active;
        if (!active && !appData.showDisabledDevices) continue;
        lines.push_back({&device, -1});
        const int applications = active ? ApplicationLineCount(appData, device) : 0;
        for (int line = 0; line < applications; ++line) lines.push_back({&device, line});
    }
    return lines;
}

// True when the row switched a default, which ends the row loop.
bool DrawLine(ApplicationData& appData, const RowLine& line, Flow flow) {
    if (line.application < 0) return DrawRow(appData, *line.device, flow);
    DrawApplicationLine(appData, *line.device, flow, line.application);
    return false;
}

void DrawRows(ApplicationData& appData, std::vector<AudioDevice>& devices) {
    // The rows are read in place while the notification threads may edit the
    // list, so the lock is held for the whole loop; it is recursive, which lets
    // SetDefaultDevice take it again when a row's button is clicked.
    const Flow flow =
        &devices == &appData.audioData->recordingDevices ? Flow::recording : Flow::playback;
    DeviceLockGuard guard(appData.audioData->lock);
    std::vector<RowLine> shown = RowLines(appData, devices);
    // In a window that scrolls only the rows in view are drawn, so those
    // scrolled away read no peak. One that fits draws them all: after a
    // switch has cut the rows short, the next frame's rebuilt list must not
    // be clipped to the shorter window that frame left.
    if (ImGui::GetScrollMaxY() <= 0.0f) {
        for (const RowLine& line : shown) {
            if (DrawLine(appData, line, flow)) return;
        }
        return;
    }
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(shown.size()));
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            if (DrawLine(appData, shown[static_cast<size_t>(row)], flow)) return;
        }
    }
}

}  // namespace

ImVec2 DrawDeviceWindow(ApplicationData& appData, std::vector<AudioDevice>& devices,
                        const char* title) {
    // Its place and size come from the layout on every frame, so storing
    // them would only rewrite the settings file whenever a row comes or goes.
    // The keyboard goes to Playback when the windows appear again (see
    // app_draw.cpp); a window taking the focus by itself on appearing would
    // leave the focus ring on its own first item meanwhile.
    if (ImGui::Begin(title, nullptr,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoFocusOnAppearing)) {
        BeginTabbing();
        if (ImGui::BeginTable("DeviceTable", 3, tableFlags, ImVec2(0.0f, 0.0f), 0.0f)) {
            ImGui::TableSetupColumn("Devices", ImGuiTableColumnFlags_WidthStretch, 3.0f, 0);
            ImGui::TableSetupColumn("Volume", ImGuiTableColumnFlags_WidthStretch, 1.0f, 0);
            // Wide enough for its header, whatever the font.
            const float defaults =
                std::max(Scaled(defaultsWidth), ImGui::CalcTextSize(defaultsHeader).x +
                                                    2.0f * ImGui::GetStyle().CellPadding.x);
            ImGui::TableSetupColumn(defaultsHeader, ImGuiTableColumnFlags_WidthFixed, defaults, 0);
            HeaderLabelsRow();
            DrawRows(appData, devices);
            ImGui::EndTable();
        }
        EndTabbing();
    }
    const ImVec2 size = ImGui::GetWindowSize();
    ImGui::End();
    return size;
}

float DeviceWindowFitHeight(const char* title) {
    const ImGuiWindow* window = ImGui::FindWindowByName(title);
    if (window == nullptr) return 0.0f;
    if (window->Collapsed) return window->TitleBarHeight();
    return window->TitleBarHeight() + window->ContentSizeIdeal.y + 2.0f * window->WindowPadding.y;
}

bool IconButton(const std::string& prefix, const std::string& key, const char* glyph, bool visible,
                const char* tooltip) {
    const std::string idText = prefix + key;
    if (visible) {
        ImGui::PushID(idText.c_str());
        const bool pressed = TabStopButton(glyph);
        if (tooltip != nullptr) TooltipWhenHovered(tooltip);
        ImGui::PopID();
        return pressed;
    }
    ImGui::InvisibleButton(idText.c_str(), ImGui::CalcTextSize(glyph));
    return false;
}

void DrawDefaultMarker(float radius, ImU32 color) {
    // Moves the next item right by the item spacing, which the placeholder
    // lacks against a visible button; the dot sits on that item's left edge.
    ImGui::Dummy(ImVec2(0.0f, 0.0f));
    ImGui::SameLine();
    ImVec2 centre = ImGui::GetCursorScreenPos();
    centre.y += ImGui::GetFontSize() * 0.5f;
    ImGui::GetWindowDrawList()->AddCircleFilled(centre, radius, color);
}
