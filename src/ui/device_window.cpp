// One device window: a table with a row per endpoint of one list. An active
// endpoint shows its name, its peak meter under a volume slider, and the two
// buttons that make it the default; the current default's button gives way to
// a coloured dot and an invisible placeholder, so the row keeps its layout.
#include "ui/device_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui_internal.h>  // RenderTextEllipsis, RenderTextClipped

#include "audio/audio_data.h"
#include "audio/device_lock.h"
#include "ui/hotkeys_editor.h"
#include "util/utf8.h"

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

constexpr const char* consolePrefix = "bn_d_";
constexpr const char* consoleGlyph = "\xEE\xBE\x82";  // U+EF82
constexpr ImU32 consoleMarkerColor = IM_COL32(50, 50, 222, 255);
constexpr const char* communicationsPrefix = "bn_c_";
constexpr const char* communicationsGlyph = "\xEE\xBF\xA9";  // U+EFE9
constexpr ImU32 communicationsMarkerColor = IM_COL32(222, 50, 50, 255);
constexpr float markerRadius = 5.0f;
constexpr const char* consoleTooltip = "Make default device";
constexpr const char* communicationsTooltip = "Make default communications device";

constexpr const char* defaultsHeader = "Defaults";
constexpr float defaultsWidth = 55.0f;

void TooltipWhenHovered(const char* begin, const char* end = nullptr) {
    if (!ImGui::IsItemHovered()) return;
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(begin, end);
    ImGui::EndTooltip();
}

// A name too long for its cell ends in an ellipsis and shows whole in a
// tooltip; it is never read as a format string.
void DrawName(const std::string& name) {
    const char* begin = name.data();
    const char* end = begin + name.size();
    const float avail = ImGui::GetContentRegionAvail().x;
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

// While the pointer is on the slider or drags it, the volume in percent.
void DrawPercentOnSlider(float value) {
    if (!ImGui::IsItemHovered() && !ImGui::IsItemActive()) return;
    char text[16];
    std::snprintf(text, sizeof(text), "%d%%", static_cast<int>(std::lround(value * 100.0f)));
    ImGui::RenderTextClipped(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), text, nullptr,
                             nullptr, ImVec2(0.5f, 0.5f));
}

void DrawVolumeCell(const AudioDevice& device) {
    const float peak = ReadPeak(device);
    const float level = std::log10(peak * 9.0f + 1.0f);

    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    const float avail = ImGui::GetContentRegionAvail().x;
    const float x0 = cursor.x + meterInset;
    const float y = cursor.y + ImGui::GetFontSize() * 0.5f + 2.0f;
    const float length = avail - 2.0f * meterInset;
    drawList->AddLine(ImVec2(x0, y), ImVec2(x0 + length, y), trackColor, trackThickness);
    drawList->AddLine(ImVec2(x0, y), ImVec2(x0 + level * length, y), levelColor, levelThickness);

    // Drawn after the meter, on a transparent frame, so the meter shows through.
    const float old = ReadVolume(device);
    float value = old;
    ImGui::SetNextItemWidth(avail);
    ImGui::PushID(device.device);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    ImGui::SliderFloat("", &value, 0.0f, 1.0f, "", ImGuiSliderFlags_AlwaysClamp);
    DrawPercentOnSlider(value);
    ImGui::PopStyleColor();
    ImGui::PopID();

    if (VolumeChanged(old, value)) WriteVolume(device, value);
}

// True when a default was switched: both lists have then been rebuilt, and
// nothing of device may be read again.
bool DrawDefaultsCell(AudioData& audio, const AudioDevice& device, const std::string& key) {
    if (device.isDefaultConsole) DrawDefaultMarker(markerRadius, consoleMarkerColor);
    if (IconButton(consolePrefix, key, consoleGlyph, !device.isDefaultConsole, consoleTooltip)) {
        audio.SetDefaultDevice(device.id.c_str(), eConsole);
        return true;
    }
    ImGui::SameLine();
    if (device.isDefaultCommunications) DrawDefaultMarker(markerRadius, communicationsMarkerColor);
    if (IconButton(communicationsPrefix, key, communicationsGlyph, !device.isDefaultCommunications,
                   communicationsTooltip)) {
        audio.SetDefaultDevice(device.id.c_str(), eCommunications);
        return true;
    }
    return false;
}

// True when the row switched a default, which ends the row loop.
bool DrawRow(ApplicationData& appData, const AudioDevice& device) {
    const std::string key = ToUtf8(device.id);
    const bool active = device.state == DEVICE_STATE_ACTIVE;
    if (!active && !appData.showDisabledDevices) return false;

    ImGui::PushStyleColor(ImGuiCol_Text, active ? activeTextColor : inactiveTextColor);
    ImGui::TableNextRow(ImGuiTableRowFlags_None, 0.0f);
    ImGui::TableNextColumn();
    DrawName(device.name);
    DrawCycleChoice(appData, key);
    ImGui::TableNextColumn();
    if (active) {
        DrawVolumeCell(device);
    } else {
        // As tall as an active row, so that rows scroll at one pitch.
        ImGui::Dummy(ImVec2(0.0f, ImGui::GetFrameHeight()));
    }
    ImGui::TableNextColumn();
    const bool switched = active && DrawDefaultsCell(*appData.audioData, device, key);
    ImGui::PopStyleColor();
    return switched;
}

void DrawRows(ApplicationData& appData, std::vector<AudioDevice>& devices) {
    // The rows are read in place while the notification threads may edit the
    // list, so the lock is held for the whole loop; it is recursive, which lets
    // SetDefaultDevice take it again when a row's button is clicked.
    DeviceLockGuard guard(appData.audioData->lock);
    std::vector<const AudioDevice*> shown;
    shown.reserve(devices.size());
    for (const AudioDevice& device : devices) {
        if (device.state == DEVICE_STATE_ACTIVE || appData.showDisabledDevices) {
            shown.push_back(&device);
        }
    }
    // In a window that scrolls only the rows in view are drawn, so those
    // scrolled away read no peak. One that fits draws them all: after a
    // switch has cut the rows short, the next frame's rebuilt list must not
    // be clipped to the shorter window that frame left.
    if (ImGui::GetScrollMaxY() <= 0.0f) {
        for (const AudioDevice* device : shown) {
            if (DrawRow(appData, *device)) return;
        }
        return;
    }
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(shown.size()));
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            if (DrawRow(appData, *shown[static_cast<size_t>(row)])) return;
        }
    }
}

}  // namespace

ImVec2 DrawDeviceWindow(ApplicationData& appData, std::vector<AudioDevice>& devices,
                        const char* title) {
    if (ImGui::Begin(title, nullptr, ImGuiWindowFlags_NoResize)) {
        if (ImGui::BeginTable("DeviceTable", 3, tableFlags, ImVec2(0.0f, 0.0f), 0.0f)) {
            ImGui::TableSetupColumn("Devices", ImGuiTableColumnFlags_WidthStretch, 3.0f, 0);
            ImGui::TableSetupColumn("Volume", ImGuiTableColumnFlags_WidthStretch, 1.0f, 0);
            // Wide enough for its header, whatever the font.
            const float defaults =
                std::max(defaultsWidth, ImGui::CalcTextSize(defaultsHeader).x +
                                            2.0f * ImGui::GetStyle().CellPadding.x);
            ImGui::TableSetupColumn(defaultsHeader, ImGuiTableColumnFlags_WidthFixed, defaults, 0);
            ImGui::TableHeadersRow();
            DrawRows(appData, devices);
            ImGui::EndTable();
        }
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
        const bool pressed = ImGui::SmallButton(glyph);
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
