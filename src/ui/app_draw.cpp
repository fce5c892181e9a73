// The draw callback: each frame, the menu bar, the "Playback" window and under
// it the "Recording" window, all as wide as the host window, whose height then
// follows them; Escape puts the window away. While the window is iconified
// nothing is drawn and the frame waits for the next event instead.
#include "ui/app_draw.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>  // the window with the keyboard focus

#include "audio/device_lock.h"
#include "desktop/flyout_placement.h"
#include "desktop/hotkey_actions.h"
#include "desktop/settings_file.h"
#include "desktop/tray_actions.h"
#include "desktop/tray_icon.h"
#include "desktop/window_behaviour.h"
#include "platform/screen_layout.h"
#include "platform/ui_messages.h"
#include "platform/window_frame.h"
#include "ui/application_rows.h"
#include "ui/card_choices.h"
#include "ui/device_window.h"
#include "ui/fonts.h"
#include "ui/hotkeys_editor.h"
#include "ui/icons.h"
#include "ui/interface_scale.h"
#include "ui/menu_bar.h"
#include "ui/shown_name.h"
#include "window/window_events.h"

namespace {

constexpr const char* playbackTitle = " \xEE\xB8\x84 Playback";
constexpr const char* recordingTitle = " \xEE\xBD\x8F Recording";
// Their icons are ones the atlas holds.
static_assert(std::string_view(playbackTitle).substr(1, 3) == playbackIcon.utf8);
static_assert(std::string_view(recordingTitle).substr(1, 3) == microphoneIcon.utf8);
constexpr float windowGap = 5.0f;

// Keeps an iconified or hidden program idle until something happens.
void WaitForNextEvent() {
    glfwWaitEvents();
    DispatchPlatformMessages();
}

// The monitor whose work area holds the window's centre; the primary one
// when none does. The window's position comes back in x and y.
GLFWmonitor* MonitorOf(GLFWwindow* window, int& x, int& y) {
    GLFWmonitor* primary = glfwGetPrimaryMonitor();
    int width = 0, height = 0;
    glfwGetWindowPos(window, &x, &y);
    glfwGetWindowSize(window, &width, &height);
    const int centreX = x + width / 2, centreY = y + height / 2;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    for (int i = 0; i < count; ++i) {
        int areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
        glfwGetMonitorWorkarea(monitors[i], &areaX, &areaY, &areaWidth, &areaHeight);
        if (centreX >= areaX && centreX < areaX + areaWidth && centreY >= areaY &&
            centreY < areaY + areaHeight) {
            return monitors[i];
        }
    }
    return primary;
}

// Where the window stands: its monitor's work area and its frame, and for a
// docked window the corner it sits in. Each of these is a round trip to the
// X server, and a frame with a moving meter must ask the server nothing, so
// they are asked again only after the window moved, was resized or gained
// the focus, a monitor came or went, the tray icon was clicked, or the mode
// changed.
struct Placement {
    bool known = false;
    FlyoutCorner corner;  // the work area, and the docked window's edge
    int frameTop = 0, frameBottom = 0;
    int windowX = 0, windowY = 0;  // undocked only
    // What it was asked for.
    bool docked = false;
    unsigned changes = 0;  // WindowEvents::PlacementChanges() then
    unsigned clicks = 0;   // TrayClicks() then
};

// The UI thread's only; one window.
Placement placement;

void UpdatePlacement(GLFWwindow* window, bool docked) {
    const unsigned changes = WindowEvents::PlacementChanges();
    if (changes != 0 && placement.changes == changes && placement.clicks == TrayClicks() &&
        placement.docked == docked) {
        return;
    }
    placement = {};
    placement.docked = docked;
    placement.changes = changes;
    placement.clicks = TrayClicks();
    if (docked) {
        const ScreenLayout layout = ReadScreenLayout(window);
        if (layout.monitors.empty()) return;  // no monitor connected: no work area
        placement.corner = CurrentFlyoutCorner(layout);
    } else {
        GLFWmonitor* monitor = MonitorOf(window, placement.windowX, placement.windowY);
        if (monitor == nullptr) return;
        ScreenRect& area = placement.corner.workArea;
        glfwGetMonitorWorkarea(monitor, &area.x, &area.y, &area.width, &area.height);
    }
    const WindowFrame frame = GetWindowFrame(window);
    placement.frameTop = frame.top;
    placement.frameBottom = frame.bottom;
    placement.known = true;
}

// The height the interface may take: its monitor's work area, less the
// window's frame (a docked window has none).
float HeightLimit(GLFWwindow* window, bool docked) {
    if (window == nullptr) return FLT_MAX;  // drawn headless
    UpdatePlacement(window, docked);
    if (!placement.known) return FLT_MAX;
    return static_cast<float>(placement.corner.workArea.height - placement.frameTop -
                              placement.frameBottom);
}

// Rebuilds the lists when the listener marked them stale and the rebuild is
// due; one put off to coalesce a burst asks the loop for a pass in time.
// True when it rebuilt them.
bool RebuildStaleLists(DrawData& drawData, AudioData& audio) {
    const StaleMark::Clock::time_point now = StaleMark::Clock::now();
    const bool rebuilt = audio.RebuildIfStale(now);
    if (const auto dueIn = audio.stale.DueIn(now)) {
        drawData.nextPassWithin = std::chrono::duration<double>(*dueIn).count();
    }
    return rebuilt;
}

// The cards read again when they changed, after a rebuild of the lists with
// the ports of every endpoint in them, and the jacks' changes announced.
// True when they were read again.
bool FollowSoundCards(ApplicationData& appData, bool listsRebuilt) {
    SoundCards& cards = *appData.cards;
    std::vector<std::string> ids;
    const bool settling = cards.ProfileChoicePending();
    if (listsRebuilt || settling) {
        AudioData& audio = *appData.audioData;
        DeviceLockGuard guard(audio.lock);
        for (const auto* list : {&audio.playbackDevices, &audio.recordingDevices}) {
            for (const AudioDevice& device : *list) ids.push_back(device.id);
        }
    }
    const bool read = cards.RefreshIfStale(listsRebuilt ? ids : std::vector<std::string>{});
    if (settling) cards.SettleProfileChoices(std::set<std::string>(ids.begin(), ids.end()));
    AnnouncePortChanges(appData);
    return read;
}

// The cards', profiles' and ports' texts that the atlas's default glyphs
// cannot draw.
void AddCardNamesBeyondAscii(SoundCards& cards, std::vector<std::string>& names) {
    auto add = [&](const std::string& text) {
        if (!IsAscii(text)) names.push_back(text);
    };
    for (const CardListing& card : cards.Cards()) {
        add(card.description);
        for (const ProfileListing& profile : card.profiles) add(ProfileLabel(profile));
        for (const std::string& id : card.endpointIds) {
            for (const PortListing& port : cards.Ports(id).ports) add(PortLabel(port));
        }
    }
}

// A move of the undocked window is written once the window has stood still
// for this long: a drag moves it on every event.
constexpr double settleSeconds = 0.5;

// Keeps where the undocked window stands once it has moved, as its placement
// found it, and asks for the write once the moves have settled. The first
// place of the run is only the baseline: the window manager may still be
// placing the window when it is read, and a window nobody moved needs no
// place kept.
void KeepWindowPlace(DrawData& drawData, ApplicationData& appData) {
    static bool baselineKnown = false;
    static int baselineX = 0, baselineY = 0;
    static double movedAt = -1.0;  // a move not written yet
    if (!placement.known || placement.docked) return;
    if (!baselineKnown) {
        baselineKnown = true;
        baselineX = placement.windowX;
        baselineY = placement.windowY;
        return;
    }
    if (placement.windowX != baselineX || placement.windowY != baselineY) {
        baselineX = placement.windowX;
        baselineY = placement.windowY;
        appData.windowPlaceKept = true;
        appData.windowX = placement.windowX;
        appData.windowY = placement.windowY;
        movedAt = glfwGetTime();
    }
    if (movedAt < 0.0) return;
    const double left = movedAt + settleSeconds - glfwGetTime();
    if (left > 0.0) {
        drawData.nextPassWithin =
            drawData.nextPassWithin >= 0.0 ? std::min(drawData.nextPassWithin, left) : left;
        return;
    }
    movedAt = -1.0;
    MarkSettingsChanged(appData);
}

// Moved only when the place it should have changed, or was looked up again:
// each move is a request to the X server, and the window manager's to handle.
void PinToWorkAreaCorner(DrawData& drawData) {
    static ScreenPoint pinned = {};
    static unsigned pinnedFor = 0;  // the placement's changes
    static unsigned pinnedClicks = 0;
    UpdatePlacement(drawData.window, true);
    if (!placement.known) return;
    const ScreenPoint position = FlyoutPosition(placement.corner, drawData.width, drawData.height);
    if (pinnedFor != 0 && pinnedFor == placement.changes && pinnedClicks == placement.clicks &&
        position == pinned) {
        return;
    }
    pinned = position;
    pinnedFor = placement.changes;
    pinnedClicks = placement.clicks;
    glfwSetWindowPos(drawData.window, position.x, position.y);
}

// The names as the rows show them that the atlas's default glyphs cannot
// draw: those with a byte outside ASCII, copied so that the atlas is set up
// without the lock.
std::vector<std::string> NamesBeyondAscii(AudioData& audio) {
    std::vector<std::string> names;
    DeviceLockGuard guard(audio.lock);
    for (const auto* list : {&audio.playbackDevices, &audio.recordingDevices}) {
        for (const AudioDevice& device : *list) {
            std::string shown = ShownName(device);
            if (!IsAscii(shown)) names.push_back(std::move(shown));
        }
    }
    return names;
}

// Escape belongs to ImGui while it has something to close with it: a menu
// open, a control in use (a slider being typed into). Read at the end of a
// frame for the next, since by the time the frame is drawn ImGui has already
// closed what the key closed.
bool EscapeIsImGuis() {
    return ImGui::IsAnyItemActive() || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
}

// The keyboard works on the rows at once: from the first start, when the
// window comes back (from the tray icon, the taskbar), after the "Docked"
// switch gave the focus to the frame's implicit window. The windows take
// ImGui's focus when they show again, the last one drawn winning, hence this
// after both.
void FocusPlaybackWhenNothingHasTheKeyboard() {
    const ImGuiWindow* focused = ImGui::GetCurrentContext()->NavWindow;
    const bool deviceWindow =
        focused != nullptr && (std::strcmp(focused->Name, playbackTitle) == 0 ||
                               std::strcmp(focused->Name, recordingTitle) == 0);
    // Read only: a write access would make the implicit window show.
    if (focused == nullptr || focused == ImGui::GetCurrentWindowRead() ||
        (deviceWindow && focused->Appearing)) {
        ImGui::SetWindowFocus(playbackTitle);
    }
}

// ImGui's implicit window ("Debug") holds whatever is drawn outside a window
// of the program's: nothing is, so it never shows. It must not be stored
// either, and an entry an earlier run stored is dropped, or it would be
// written back on every save.
void KeepImplicitWindowUnstored() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiWindow* implicit = g.CurrentWindow;
    implicit->Flags |= ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::FindWindowSettings(implicit->ID) == nullptr) return;
    ImChunkStream<ImGuiWindowSettings> kept;
    for (ImGuiWindowSettings* settings = g.SettingsWindows.begin(); settings != nullptr;
         settings = g.SettingsWindows.next_chunk(settings)) {
        if (settings->ID == implicit->ID) continue;
        const size_t nameSize = std::strlen(settings->GetName()) + 1;
        auto* copy = kept.alloc_chunk(sizeof(ImGuiWindowSettings) + nameSize);
        IM_PLACEMENT_NEW(copy) ImGuiWindowSettings(*settings);
        std::memcpy(copy->GetName(), settings->GetName(), nameSize);
    }
    g.SettingsWindows.swap(kept);
    // Their places in the old stream are gone; they are looked up by ID.
    for (ImGuiWindow* window : g.Windows) window->SettingsOffset = -1;
}

}  // namespace

bool AppPrepare(DrawData& drawData, ApplicationData& appData) {
    // Only once the window is to be drawn: a start in the tray keeps no
    // fonts until it is shown.
    if (ImGui::GetIO().Fonts->Fonts.empty()) {
        LoadFonts(appData.fontFolder.empty() ? nullptr : appData.fontFolder.c_str());
    }
    const bool scaled = SetInterfaceScale(drawData.contentScale);
    // First, so that the fonts cover the names of a rebuild at once.
    const bool rebuilt = RebuildStaleLists(drawData, *appData.audioData);
    const bool cardsRead = FollowSoundCards(appData, rebuilt);
    AnnounceConfirmedSwitches(appData);
    std::vector<std::string> names = NamesBeyondAscii(*appData.audioData);
    if (cardsRead) AddCardNamesBeyondAscii(*appData.cards, names);
    // The applications' names are looked at only when they may have changed.
    if (appData.streams->RefreshIfStale()) {
        for (const ApplicationGroup* group : appData.streams->All()) {
            const bool ascii = std::all_of(group->name.begin(), group->name.end(),
                                           [](char c) { return (c & 0x80) == 0; });
            if (!ascii) names.push_back(group->name);
        }
    }
    const bool covered = CoverNames(names);
    const bool iconsCovered = CoverApplicationIcons(appData, scaled);
    return scaled || covered || iconsCovered;
}

void AppIdle(DrawData& drawData, ApplicationData& appData) {
    FollowSoundCards(appData, RebuildStaleLists(drawData, *appData.audioData));
    // A switch made with a hotkey while the window was never shown is
    // announced too, once the system confirms it.
    AnnounceConfirmedSwitches(appData);
    SaveSettingsIfAsked(appData);
    UpdateTrayMenu(appData);
    UpdateTrayIcon(appData);  // a logon start's icon follows the level too
}

void AppDraw(DrawData& drawData, ApplicationData& appData) {
    // A change made between frames (the tray menu, a later start) is written
    // before anything else; one made in this frame, or from the tray while
    // the window is hidden and this waits, when it ends.
    SaveSettingsIfAsked(appData);
    UpdateTrayMenu(appData);  // the checkmarks follow the menu bar's switches
    UpdateTrayIcon(appData);  // the picture follows the default device's level
    if (drawData.window != nullptr) FollowShownAgain(drawData.window);
    const bool iconified = windowIconified;
    suppressFocusHide = false;
    if (iconified) {
        WaitForNextEvent();
        SaveSettingsIfAsked(appData);
        return;
    }
    DrawInterface(drawData, appData, HeightLimit(drawData.window, appData.docked));
    if (appData.docked) {
        PinToWorkAreaCorner(drawData);
    } else {
        KeepWindowPlace(drawData, appData);
    }
    SaveSettingsIfAsked(appData);
}

void DrawInterface(DrawData& drawData, ApplicationData& appData, float heightLimit) {
    KeepImplicitWindowUnstored();
    // Also where the host set ImGui's own style and no scale came since.
    ApplyLook(ImGui::GetStyle());
    // Kept in the frame's implicit window, where this runs.
    ImGuiStorage& storage = *ImGui::GetStateStorage();
    const ImGuiID escapeIsImGuisKey = ImGui::GetID("escape is ImGui's");
    const bool escapeToUs = !storage.GetBool(escapeIsImGuisKey, false) &&
                            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);

    AudioData& audio = *appData.audioData;
    const float width = ImGui::GetMainViewport()->Size.x;
    const float menuHeight = DrawMenuBar(drawData, appData).y;
    const float lineRoom = CardsWithoutEndpointHeight();
    const float belowRoom = lineRoom > 0.0f ? lineRoom + Scaled(windowGap) : 0.0f;
    const DeviceWindowHeights heights = SplitDeviceWindowHeights(
        heightLimit - menuHeight - Scaled(windowGap) - belowRoom,
        DeviceWindowFitHeight(playbackTitle), DeviceWindowFitHeight(recordingTitle));

    ImGui::SetNextWindowPos(ImVec2(0.0f, menuHeight), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(width, heights.playback), ImGuiCond_Always);
    const float playbackHeight = DrawDeviceWindow(appData, audio.playbackDevices, playbackTitle).y;

    const float recordingY = menuHeight + playbackHeight + Scaled(windowGap);
    ImGui::SetNextWindowPos(ImVec2(0.0f, recordingY), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(width, heights.recording), ImGuiCond_Always);
    const float recordingHeight =
        DrawDeviceWindow(appData, audio.recordingDevices, recordingTitle).y;

    const float lineY = recordingY + recordingHeight + Scaled(windowGap);
    const float lineHeight = DrawCardsWithoutEndpoint(appData, lineY, width);
    const float height = lineHeight > 0.0f ? lineY + lineHeight : recordingY + recordingHeight;
    // While a profile change is under way its card's endpoints go and others
    // come, maybe some passes apart: the window keeps its height (and a
    // docked one its top) meanwhile rather than shrink and grow again.
    static float heightBefore = 0.0f;  // the user-interface thread's only
    const bool changing = appData.cards->ProfileChoicePending();
    drawData.height = changing ? std::max(height, heightBefore) : height;
    heightBefore = drawData.height;
    DrawHotkeysEditor(appData);

    FocusPlaybackWhenNothingHasTheKeyboard();
    // As the "-" button: a docked window hides, an undocked one minimises.
    if (escapeToUs) PutWindowAway(drawData.window, appData);
    storage.SetBool(escapeIsImGuisKey, EscapeIsImGuis());
}

DeviceWindowHeights SplitDeviceWindowHeights(float room, float playbackFit, float recordingFit) {
    if (playbackFit + recordingFit <= room) return {0.0f, 0.0f};
    // A window that fits in half the room keeps its height; the other
    // scrolls in the rest. Otherwise both scroll in one half each.
    const float half = std::floor(room / 2.0f);
    if (playbackFit <= half) return {playbackFit, room - playbackFit};
    if (recordingFit <= half) return {room - recordingFit, recordingFit};
    return {half, room - half};
}
