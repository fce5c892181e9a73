// One device window: a table with a row per endpoint of one list. An active
// endpoint shows the kind of device it is and its name, its volume cell (volume_cell.h: a mute
// toggle, its peak meter under a volume slider), and the two buttons that
// make it the default; the current default's button gives way to a coloured dot and an invisible
// placeholder, so the row keeps its layout.
#include "ui/device_window.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <imgui_internal.h>  // RenderTextEllipsis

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
#include "ui/volume_cell.h"

namespace {

constexpr ImGuiTableFlags tableFlags =
    ImGuiTableFlags_Resizable | ImGuiTableFlags_NoSavedSettings | ImGuiTableFlags_Borders;
static_assert(tableFlags == 0x791);

const ImVec4 activeTextColor(1.0f, 1.0f, 1.0f, 1.0f);
const ImVec4 inactiveTextColor(0.7f, 0.7f, 0.7f, 1.0f);

constexpr const char* mutePrefix = "bn_m_";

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

// The endpoint's cell, its controls under IDs of its own.
void DrawVolumeCell(const AudioDevice& device, Flow flow, const std::string& key) {
    VolumeCell cell;
    cell.level = ReadVolume(device);
    cell.muted = ReadMute(device);
    cell.peak = ReadPeak(device);
    cell.ceiling = VolumeCeiling();
    cell.writeLevel = [&device](float level) { WriteVolume(device, level); };
    cell.writeMute = [&device](bool muted) { WriteMute(device, muted); };
    cell.step = [&device](float step) { StepVolume(device, step); };
    cell.muteScope = ImGui::GetID((std::string(mutePrefix) + key).c_str());
    cell.sliderScope = ImGui::GetID(device.endpoint.get());
    DrawVolumeCell(cell, flow);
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

// What the user looks at in a window that scrolls: the line under the
// pointer, else the top one in view. When lines above it go or come (a
// card's profile changed, a device went) the scroll follows it, so that it
// stays where it was; the window itself keeps its height meanwhile.
struct DrawnLine {
    std::string key;
    float top;     // from the top of the list, whatever the scroll
    float bottom;  // the next line's top
};
struct ScrollAnchor {
    std::vector<DrawnLine> drawn;  // the last frame's lines in view
    int line = -1;                 // the anchor among them
};
std::map<ImGuiID, ScrollAnchor> scrollAnchors;  // the user-interface thread's only

std::string LineKey(const RowLine& line) {
    return line.device->id + "\n" + std::to_string(line.application);
}

// How far the anchor's line (or, where it went, the nearest line above it
// that is still drawn, else below it) moved since the last frame; the index
// of that line among now's, or -1.
std::pair<float, int> AnchorMove(const ScrollAnchor& anchor, const std::vector<DrawnLine>& now) {
    const int count = static_cast<int>(anchor.drawn.size());
    if (anchor.line < 0 || anchor.line >= count) return {0.0f, -1};
    auto moved = [&](int old) -> std::pair<float, int> {
        const DrawnLine& before = anchor.drawn[static_cast<size_t>(old)];
        for (size_t at = 0; at < now.size(); ++at) {
            if (now[at].key == before.key) return {now[at].top - before.top, static_cast<int>(at)};
        }
        return {0.0f, -1};
    };
    for (int old = anchor.line; old >= 0; --old) {
        if (const auto found = moved(old); found.second >= 0) return found;
    }
    for (int old = anchor.line + 1; old < count; ++old) {
        if (const auto found = moved(old); found.second >= 0) return found;
    }
    return {0.0f, -1};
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
    ScrollAnchor& anchor = scrollAnchors[ImGui::GetCurrentWindow()->ID];
    if (ImGui::GetScrollMaxY() <= 0.0f) {
        anchor = ScrollAnchor{};
        for (const RowLine& line : shown) {
            if (DrawLine(appData, line, flow)) return;
        }
        return;
    }
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(shown.size()));
    std::vector<DrawnLine> drawn;
    ImGuiTable* table = ImGui::GetCurrentTable();
    int previous = -2;
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            if (DrawLine(appData, shown[static_cast<size_t>(row)], flow)) return;
            const float top = table->RowPosY1 - clipper.StartPosY;
            // A line drawn only to measure one, away from the rest, is
            // given no height.
            if (!drawn.empty()) drawn.back().bottom = row == previous + 1 ? top : drawn.back().top;
            drawn.push_back({LineKey(shown[static_cast<size_t>(row)]), top, FLT_MAX});
            previous = row;
        }
    }
    // Applied from the next frame on, as ImGui scrolls.
    const auto [move, followed] = AnchorMove(anchor, drawn);
    if (move != 0.0f) ImGui::SetScrollY(ImGui::GetScrollY() + move);
    int line = followed;
    if (move == 0.0f) {
        const ImGuiWindow* window = ImGui::GetCurrentWindow();
        const ImVec2 pointer = ImGui::GetIO().MousePos;
        const float y =
            (window->InnerRect.Contains(pointer) ? pointer.y : window->InnerRect.Min.y) -
            clipper.StartPosY;
        line = -1;
        for (size_t at = 0; at < drawn.size(); ++at) {
            if (drawn[at].bottom > y) {
                line = static_cast<int>(at);
                break;
            }
        }
    }
    anchor.drawn = std::move(drawn);
    anchor.line = line;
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

// Tab stops at every control of the rows, buttons too (ImGui's own Tab
// stops only where text can be typed).
bool TabStopButton(const char* label) {
    ImGui::PushItemFlag(ImGuiItemFlags_Inputable, true);
    const bool pressed = ImGui::SmallButton(label);
    ImGui::PopItemFlag();
    return pressed;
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
