// The volume cell of the device windows' rows; see volume_cell.h.
#include "ui/volume_cell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <imgui_internal.h>  // the slider's text field, the keyboard focus's move request

#include "audio/audio_data.h"
#include "ui/device_window.h"
#include "ui/icons.h"
#include "ui/interface_scale.h"

namespace {

constexpr ImU32 trackColor = IM_COL32(120, 120, 120, 255);
constexpr ImU32 levelColor = IM_COL32(200, 200, 255, 255);
constexpr float trackThickness = 2.0f;
constexpr float levelThickness = 3.0f;
constexpr float meterInset = 3.0f;

constexpr float mutedAlpha = 0.35f;

constexpr float wheelStep = 0.02f;      // per notch
constexpr float wheelFastStep = 0.10f;  // per notch with Shift
constexpr float keyStep = 0.02f;        // per Left or Right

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

// The glyph follows the state; the ID does not, so a toggle made from the
// keyboard keeps the focus on it.
bool MuteToggle(ImGuiID scope, const char* glyph) {
    ImGui::PushOverrideID(scope);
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
std::optional<float> TypedLevel(ImGuiID id, float ceiling) {
    const ImGuiInputTextState& state = ImGui::GetCurrentContext()->InputTextState;
    if (state.ID != id || state.TextW.Size == 0) return std::nullopt;
    char text[32] = {};
    ImTextStrToUtf8(text, sizeof(text), state.TextW.Data, state.TextW.Data + state.CurLenW);
    char* end = nullptr;
    const float percent = std::strtof(text, &end);
    if (end == text || !std::isfinite(percent)) return std::nullopt;
    return std::clamp(percent / 100.0f, 0.0f, ceiling);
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
// Returns the level to show beside it: the cell's, or the drag's.
float DrawVolumeSlider(const VolumeCell& cell, float width) {
    const float old = cell.level;
    const bool boosted = old > 1.0f;
    const float shown = ShownVolume(old);
    ImGui::SetNextItemWidth(width);
    ImGui::PushOverrideID(cell.sliderScope);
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
            if (const std::optional<float> typed = TypedLevel(id, cell.ceiling)) {
                cell.writeLevel(*typed);
            }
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
        cell.writeLevel(value);
        written = value;
    }
    if (activeDrag.id == id) activeDrag.written = written;

    const float step = WheelStep() + KeyboardStep();
    if (step != 0.0f) cell.step(step);
    return keepsBoost ? old : value;
}

}  // namespace

// The mute toggle, then the meter under the volume slider in the rest of
// the cell; both dimmed while muted.
void DrawVolumeCell(const VolumeCell& cell, Flow flow) {
    const bool muted = cell.muted;
    ImGui::AlignTextToFramePadding();  // the glyph level with the slider's middle
    if (MuteToggle(cell.muteScope, MuteGlyph(flow, muted))) cell.writeMute(!muted);
    ImGui::SameLine();

    // Room for the widest percentage a boost reaches beside the slider.
    const float percentRoom = ImGui::CalcTextSize("100%").x;
    const float width = std::max(0.0f, ImGui::GetContentRegionAvail().x - percentRoom -
                                           ImGui::GetStyle().ItemInnerSpacing.x);
    if (muted) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * mutedAlpha);
    DrawMeter(cell.peak, width);
    const float shownLevel = DrawVolumeSlider(cell, width);
    DrawPercent(shownLevel, percentRoom);
    if (muted) ImGui::PopStyleVar();
}
