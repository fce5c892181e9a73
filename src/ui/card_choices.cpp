#include "ui/card_choices.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <imgui_internal.h>  // RenderArrow

#include "audio/sound_cards.h"
#include "ui/device_window.h"
#include "ui/fonts.h"
#include "ui/hotkeys_editor.h"
#include "ui/icons.h"

namespace {

constexpr const char* portsPopup = "ports";
constexpr const char* cardPopup = "card profiles";
constexpr const char* lineLabel = "Devices without an endpoint";

// The card whose profiles the line's menu shows; the user-interface
// thread's only. Kept by id, so that a card gone while its menu is open
// closes the menu instead of showing what it was.
std::string lineMenuCard;
float lineHeight = 0.0f;

float TextWidth(const std::string& text) {
    if (const ShapedText* line = FindShapedText(text)) return line->advance;
    return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
}

ImVec4 UnavailableColor() {
    return ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled);
}

// A framed button showing text in any script (and, with arrow, the arrow
// of a list that opens), width wide; the text ends in an ellipsis where
// it does not fit.
bool TextButton(const std::string& text, float width, bool arrow) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const bool pressed = ImGui::Button("##button", ImVec2(width, 0.0f));
    // What is drawn over it is no item of its own: hovering and the
    // tooltips after it are the button's.
    const ImGuiLastItemData button = ImGui::GetCurrentContext()->LastItemData;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float arrowRoom = arrow ? ImGui::GetFontSize() + style.ItemInnerSpacing.x : 0.0f;
    const ImVec2 after = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(
        ImVec2(start.x + style.FramePadding.x, start.y + style.FramePadding.y));
    DrawTextLine(text, std::max(0.0f, width - 2.0f * style.FramePadding.x - arrowRoom));
    if (arrow) {
        ImGui::RenderArrow(ImGui::GetWindowDrawList(),
                           ImVec2(start.x + width - style.FramePadding.x - ImGui::GetFontSize(),
                                  start.y + style.FramePadding.y),
                           ImGui::GetColorU32(ImGuiCol_Text), ImGuiDir_Down, 1.0f);
    }
    ImGui::SetCursorScreenPos(after);
    ImGui::GetCurrentContext()->LastItemData = button;
    return pressed;
}

// One entry of a chooser: the chosen one marked, an unavailable one greyed.
// The entry's ID is id, whatever its label.
bool ChoiceItem(const std::string& id, const std::string& label, bool chosen, bool unavailable) {
    ImGui::PushID(id.c_str());
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const bool pressed = ImGui::Selectable("##choice", false);
    const ImVec2 after = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(start);
    if (unavailable) ImGui::PushStyleColor(ImGuiCol_Text, UnavailableColor());
    const char* mark = chosenIcon.utf8;
    if (chosen) {
        ImGui::TextUnformatted(mark);
    } else {
        ImGui::Dummy(ImGui::CalcTextSize(mark));
    }
    ImGui::SameLine();
    DrawTextLine(label, TextWidth(label));
    if (unavailable) ImGui::PopStyleColor();
    ImGui::SetCursorScreenPos(after);
    ImGui::PopID();
    return pressed;
}

// Every profile of the card, the active one marked; hundreds are drawn
// only as far as they show.
void DrawProfileItems(ApplicationData& appData, const CardListing& card) {
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(card.profiles.size()));
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const ProfileListing& profile = card.profiles[static_cast<size_t>(row)];
            const bool active = profile.name == card.activeProfile;
            if (ChoiceItem(profile.name, ProfileLabel(profile), active,
                           profile.available == Availability::no) &&
                !active) {
                appData.cards->ChooseProfile(card.id, profile.name);
            }
        }
    }
}

std::string ActivePortLabel(const EndpointPorts& ports) {
    for (const PortListing& port : ports.ports) {
        if (port.name == ports.activePort) return PortLabel(port);
    }
    return ports.activePort;
}

}  // namespace

float PortChooserWidth(ApplicationData& appData, const AudioDevice& device, float room) {
    const EndpointPorts& ports = appData.cards->Ports(device.id);
    if (!OffersPortChoice(ports)) return 0.0f;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float wanted = TextWidth(ActivePortLabel(ports)) + ImGui::GetFontSize() +
                         style.ItemInnerSpacing.x + 2.0f * style.FramePadding.x;
    // The name keeps at least half the cell.
    return std::max(0.0f, std::min(wanted, std::floor(room / 2.0f)));
}

void DrawPortChooser(ApplicationData& appData, const AudioDevice& device, Flow flow, float width) {
    SoundCards& cards = *appData.cards;
    const EndpointPorts& ports = cards.Ports(device.id);
    ImGui::PushID(("port_" + device.id).c_str());
    if (TextButton(ActivePortLabel(ports), width, true)) ImGui::OpenPopup(portsPopup);
    const ImRect button(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", flow == Flow::playback ? "Output port" : "Input port");
    }
    // A list under its button (above it where the screen ends), as combos
    // open, not wherever the pointer was.
    if (ImGui::BeginComboPopup(ImGui::GetID(portsPopup), button, ImGuiComboFlags_None)) {
        // Copied: a choice may be answered at once, and the ports read again.
        const EndpointPorts shown = ports;
        for (const PortListing& port : shown.ports) {
            const bool active = port.name == shown.activePort;
            if (ChoiceItem(port.name, PortLabel(port), active,
                           port.available == Availability::no) &&
                !active) {
                cards.ChoosePort(device.id, port.name, device.name);
            }
        }
        ImGui::EndCombo();
    }
    ImGui::PopID();
}

void DrawNameMenu(ApplicationData& appData, const AudioDevice& device) {
    if (!ImGui::BeginPopupContextItem(("cycle_" + device.id).c_str())) return;
    DrawCycleChoiceItem(appData, device.id);
    if (const CardListing* card = appData.cards->CardOf(device.id)) {
        if (ImGui::BeginMenu("Profile")) {
            DrawProfileItems(appData, *card);
            ImGui::EndMenu();
        }
    }
    ImGui::EndPopup();
}

float DrawCardsWithoutEndpoint(ApplicationData& appData, float y, float width) {
    const std::vector<const CardListing*> cards = CardsWithoutEndpoint(appData.cards->Cards());
    lineHeight = 0.0f;
    if (cards.empty()) {
        lineMenuCard.clear();
        return 0.0f;
    }
    ImGui::SetNextWindowPos(ImVec2(0.0f, y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f), ImGuiCond_Always);
    if (ImGui::Begin(cardsLineWindow, nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoFocusOnAppearing)) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextDisabled("%s", lineLabel);
        const ImGuiStyle& style = ImGui::GetStyle();
        bool open = false;
        for (const CardListing* card : cards) {
            const std::string& name = card->description.empty() ? card->id : card->description;
            const float button = TextWidth(name) + 2.0f * style.FramePadding.x;
            // On the next line when the rest of this one is too narrow.
            ImGui::SameLine();
            if (ImGui::GetContentRegionAvail().x < button) ImGui::NewLine();
            ImGui::PushID(card->id.c_str());
            if (TextButton(name, button, false)) {
                lineMenuCard = card->id;
                open = true;
            }
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("Choose a profile");
            ImGui::PopID();
        }
        // One menu for the line, outside the cards' IDs, so that it is drawn,
        // and closed, even when its card has gone.
        if (open) ImGui::OpenPopup(cardPopup);
        if (ImGui::BeginPopup(cardPopup)) {
            const CardListing* card = appData.cards->Card(lineMenuCard);
            if (card == nullptr) {
                ImGui::CloseCurrentPopup();
            } else {
                DrawProfileItems(appData, *card);
            }
            ImGui::EndPopup();
        }
        lineHeight = ImGui::GetWindowSize().y;
    }
    ImGui::End();
    return lineHeight;
}

float CardsWithoutEndpointHeight() {
    return lineHeight;
}
