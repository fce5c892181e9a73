#include "ui/application_rows.h"

#include <cstdio>
#include <string>

#include <imgui_internal.h>  // ImFloor, ImMax, the ID scope the row is drawn in

#include "audio/audio_data.h"
#include "desktop/icon_cache.h"
#include "desktop/settings_file.h"
#include "ui/fonts.h"
#include "ui/icons.h"
#include "ui/interface_scale.h"
#include "ui/volume_cell.h"

namespace {

constexpr float indent = 12.0f;
constexpr const char* chooserPopup = "output choice";

const ImVec4 applicationTextColor(0.85f, 0.85f, 0.85f, 1.0f);

bool Shown(const ApplicationData& appData, const AudioDevice& device) {
    return appData.applicationsShown.count(device.id) != 0;
}

// The "N apps" line: a click opens or closes the rows below it.
void DrawCountLine(ApplicationData& appData, const AudioDevice& device, size_t count) {
    const bool shown = Shown(appData, device);
    char label[64];
    std::snprintf(label, sizeof(label), "%s %zu %s###apps", shown ? openIcon.utf8 : closedIcon.utf8,
                  count, count == 1 ? "app" : "apps");
    ImGui::TableNextRow(ImGuiTableRowFlags_None, 0.0f);
    ImGui::TableNextColumn();
    ImGui::Indent(Scaled(indent));
    ImGui::PushStyleColor(ImGuiCol_Text, applicationTextColor);
    // As tall as the other rows, so that rows scroll at one pitch.
    if (ImGui::Selectable(label, false, ImGuiSelectableFlags_SpanAllColumns,
                          ImVec2(0.0f, ImGui::GetFrameHeight()))) {
        if (shown) {
            appData.applicationsShown.erase(device.id);
        } else {
            appData.applicationsShown.insert(device.id);
        }
        MarkSettingsChanged(appData);
    }
    ImGui::PopStyleColor();
    ImGui::Unindent(Scaled(indent));
    ImGui::TableNextColumn();
    ImGui::TableNextColumn();
}

// The row's icon square: a side of the text's height, in whole pixels.
float IconSide() {
    return ImFloor(ImGui::GetFontSize() + 0.5f);
}

// Our own picture of an application: a window, its title bar filled.
void DrawGenericIcon(ImDrawList* drawList, ImVec2 min, float side) {
    const ImU32 color = ImGui::GetColorU32(ImGuiCol_Text, 0.8f);
    const float inset = ImFloor(side * 0.1f);
    const ImVec2 a(min.x + inset, min.y + inset + ImFloor(side * 0.05f));
    const ImVec2 b(min.x + side - inset, min.y + side - inset - ImFloor(side * 0.05f));
    const float rounding = side * 0.12f;
    const float bar = ImFloor((b.y - a.y) * 0.28f);
    drawList->AddRectFilled(a, ImVec2(b.x, a.y + bar), color, rounding,
                            ImDrawFlags_RoundCornersTop);
    drawList->AddRect(a, b, color, rounding, ImDrawFlags_None, ImMax(1.0f, ImFloor(side / 14.0f)));
}

// The application's icon from the theme once it is loaded and in the
// atlas, centred in the square; until then and without one, the generic one.
void DrawIcon(ApplicationData& appData, const ApplicationGroup& group) {
    const float side = IconSide();
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    const ImVec2 min(ImFloor(cursor.x),
                     ImFloor(cursor.y + (ImGui::GetTextLineHeight() - side) * 0.5f));
    ImGui::Dummy(ImVec2(side, ImGui::GetTextLineHeight()));
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const IconRequest request{group.icon, group.binary, group.processId, static_cast<int>(side)};
    const std::string* key = appData.icons->Find(request);
    const AtlasPicture* picture = key != nullptr ? FindPicture(*key) : nullptr;
    if (picture == nullptr) {
        DrawGenericIcon(drawList, min, side);
        return;
    }
    // On whole pixels, so that each texel lands on one pixel.
    const ImVec2 at(min.x + ImFloor((side - picture->size.x) * 0.5f),
                    min.y + ImFloor((side - picture->size.y) * 0.5f));
    drawList->AddImage(
        ImGui::GetIO().Fonts->TexID, at, ImVec2(at.x + picture->size.x, at.y + picture->size.y),
        picture->uv0, picture->uv1,
        ImGui::GetColorU32(ImVec4(1.0f, 1.0f, 1.0f, 1.0f)));  // its own colours, as the style fades
}

// The name, and in a tooltip what each of its streams plays.
void DrawName(ApplicationData& appData, const ApplicationGroup& group) {
    DrawIcon(appData, group);
    ImGui::SameLine();
    ImGui::TextUnformatted(group.name.data(), group.name.data() + group.name.size());
    if (!ImGui::IsItemHovered()) return;
    ImGui::BeginTooltip();
    for (const StreamListing& stream : group.streams) {
        const std::string& text = stream.title.empty() ? group.name : stream.title;
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
    }
    ImGui::EndTooltip();
}

// The endpoints' cell, over all the application's streams, its controls in
// the application's ID scope.
void DrawVolume(const ApplicationGroup& group, Flow flow) {
    VolumeCell cell;
    cell.level = GroupVolume(group);
    cell.muted = GroupMuted(group);
    cell.peak = GroupPeak(group);
    cell.ceiling = 1.0f;  // a stream's volume goes no higher
    cell.writeLevel = [&group](float level) { WriteGroupVolume(group, level); };
    cell.writeMute = [&group](bool muted) { WriteGroupMute(group, muted); };
    cell.step = [&group](float step) { StepGroupVolume(group, step); };
    cell.muteScope = ImGui::GetCurrentWindow()->IDStack.back();
    cell.sliderScope = ImGui::GetID("###volume");
    DrawVolumeCell(cell, flow);
}

// A button that opens the list of the flow's active endpoints, the current
// one marked; choosing another moves the application there.
void DrawOutputChooser(ApplicationData& appData, const ApplicationGroup& group, Flow flow) {
    if (!appData.streams->CanMove()) return;
    if (ImGui::SmallButton(outputChoiceIcon.utf8)) ImGui::OpenPopup(chooserPopup);
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip(
            "%s", flow == Flow::playback ? "Play on another device" : "Record from another device");
    }
    if (!ImGui::BeginPopup(chooserPopup)) return;
    const std::vector<AudioDevice>& devices = flow == Flow::playback
                                                  ? appData.audioData->playbackDevices
                                                  : appData.audioData->recordingDevices;
    for (const AudioDevice& device : devices) {
        if (device.state != EndpointState::active) continue;
        const bool current = device.id == group.endpointId;
        const std::string label =
            std::string(current ? chosenIcon.utf8 : "  ") + " " + device.name + "###" + device.id;
        if (ImGui::Selectable(label.c_str(), current) && !current) {
            appData.streams->Move(group, device.id);
        }
    }
    ImGui::EndPopup();
}

void DrawApplication(ApplicationData& appData, const ApplicationGroup& group, Flow flow) {
    ImGui::PushID((group.endpointId + '\n' + group.key).c_str());
    ImGui::PushStyleColor(ImGuiCol_Text, applicationTextColor);
    ImGui::TableNextRow(ImGuiTableRowFlags_None, 0.0f);
    ImGui::TableNextColumn();
    ImGui::Indent(Scaled(2.0f * indent));
    DrawName(appData, group);
    ImGui::Unindent(Scaled(2.0f * indent));
    ImGui::TableNextColumn();
    DrawVolume(group, flow);
    ImGui::TableNextColumn();
    DrawOutputChooser(appData, group, flow);
    ImGui::PopStyleColor();
    ImGui::PopID();
}

}  // namespace

int ApplicationIconSize() {
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    if (atlas.Fonts.empty()) return 0;
    return static_cast<int>(ImFloor(atlas.Fonts[0]->FontSize + 0.5f));
}

bool CoverApplicationIcons(ApplicationData& appData, bool scaled) {
    if (!appData.icons->Arrived() && !scaled) return false;
    std::vector<PictureSource> pictures;
    for (const IconCache::ReadyIcon& icon : appData.icons->Ready(ApplicationIconSize())) {
        pictures.push_back({*icon.key, icon.pixels->width, icon.pixels->height, icon.pixels->rgba});
    }
    return CoverPictures(pictures);
}

int ApplicationLineCount(const ApplicationData& appData, const AudioDevice& device) {
    const size_t count = appData.streams->On(device.id).size();
    if (count == 0) return 0;
    return Shown(appData, device) ? 1 + static_cast<int>(count) : 1;
}

void DrawApplicationLine(ApplicationData& appData, const AudioDevice& device, Flow flow, int line) {
    const std::vector<ApplicationGroup>& groups = appData.streams->On(device.id);
    ImGui::PushID(("apps_" + device.id).c_str());
    if (line == 0) {
        DrawCountLine(appData, device, groups.size());
    } else if (static_cast<size_t>(line) <= groups.size()) {
        DrawApplication(appData, groups[static_cast<size_t>(line) - 1], flow);
    }
    ImGui::PopID();
}
