// The application rows of a device window, over a stream service double that
// the test fills and changes as a sound server would.
#include "ui/application_rows.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "audio_scene.h"
#include "fake_streams.h"
#include "headless_ui.h"
#include "desktop/icon_cache.h"
#include "ui/device_window.h"
#include "ui/fonts.h"
#include "ui/icons.h"

namespace {

// Also the seed of the item ids below, so the window must be drawn under this same title.
constexpr const char* window = "Playback";
const std::string speakers = "{0.0.0.00000000}.{speakers}";
const std::string headphones = "{0.0.0.00000000}.{headphones}";

// Draws the playback device window over two endpoints. Speakers carries three streams of two
// applications, since Player has two; Headphones carries one stream of Radio. The tests change the
// service double and run frames to see the rows follow.
class ApplicationRows : public testing::Test {
  protected:
    void SetUp() override {
        scene.Add(Flow::playback, speakers, "Speakers");
        scene.Add(Flow::playback, headphones, "Headphones");
        scene.Refresh();
        auto service = std::make_unique<FakeStreams>();
        // The service is moved into the scene below; this plain pointer stays usable for as long
        // as the scene keeps it.
        streams = service.get();
        first = streams->Add("Player", speakers);
        second = streams->Add("Player", speakers);
        streams->Add("Grüße", speakers);
        streams->Add("Radio", headphones);
        scene.appData.streams->Start(std::move(service));
        // Takes up changes to the streams as frames run, so a test only has to change the double
        // and call Settle.
        ui.prepare = [this] {
            scene.appData.streams->RefreshIfStale();
            return false;
        };
        ui.Settle();
    }

    // Hashes the path the drawing code pushes: window, table, the endpoint's "apps_" scope, then
    // the label.
    static ImGuiID LineId(const std::string& endpoint, const char* label) {
        return HeadlessUi::Id(
            HeadlessUi::Id(HeadlessUi::Id(window, {"DeviceTable"}), ("apps_" + endpoint).c_str()),
            label);
    }
    // Clicks the count line, which toggles: a second call for the same endpoint closes its rows.
    // ImGui takes the id from "###" onwards, so it stays the same when the count in the text
    // changes.
    void Open(const std::string& endpoint) {
        ui.ClickItem(window, LineId(endpoint, "###apps"));
        ui.Settle();
    }

    AudioScene scene;
    FakeStreams* streams = nullptr;
    std::shared_ptr<FakeStream> first, second;
    HeadlessUi ui{[this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
        // A height of 0 lets ImGui fit the window to its rows.
        ImGui::SetNextWindowSize(ImVec2(600, 0), ImGuiCond_Always);
        DrawDeviceWindow(scene.appData, scene.audio.playbackDevices, window);
    }};
};

TEST_F(ApplicationRows, AreClosedToOneCountLinePerEndpointAtFirst) {
    const std::string text = HeadlessUi::DrawnText(window);
    EXPECT_NE(text.find("2apps"), std::string::npos) << text;  // blanks draw nothing
    EXPECT_NE(text.find("1app"), std::string::npos) << text;
    EXPECT_EQ(text.find("Player"), std::string::npos) << text;
    // The header, two devices and one count line for each device make 5.
    EXPECT_EQ(HeadlessUi::TableRows(window), 1 + 2 + 2);
}

TEST_F(ApplicationRows, TheCountLineOpensThemFirstSeenFirstAndTheSettingsKeepIt) {
    // Cleared first, so that finding it set afterwards proves that the click did it.
    scene.appData.settingsChanged = false;
    Open(speakers);
    const std::string text = HeadlessUi::DrawnText(window);
    ASSERT_NE(text.find("Player"), std::string::npos) << text;
    ASSERT_NE(text.find("Grüße"), std::string::npos) << text;
    EXPECT_LT(text.find("Player"), text.find("Grüße"));
    EXPECT_EQ(text.find("Radio"), std::string::npos) << text;  // that endpoint's stays closed
    // The two applications on Speakers add two rows to the 5, making 7.
    EXPECT_EQ(HeadlessUi::TableRows(window), 1 + 2 + 2 + 2);
    EXPECT_EQ(scene.appData.applicationsShown, std::set<std::string>{speakers});
    EXPECT_TRUE(scene.appData.settingsChanged);

    Open(speakers);
    EXPECT_TRUE(scene.appData.applicationsShown.empty());
    EXPECT_EQ(HeadlessUi::TableRows(window), 1 + 2 + 2);
}

TEST_F(ApplicationRows, FollowTheStreamsLiveAndKeepTheirPlaces) {
    Open(speakers);
    // The first of Player's streams goes, a new application comes: Player
    // keeps its place, the newcomer goes last.
    streams->Remove(streams->listed.front().id);
    streams->Add("Alarm", speakers);
    ui.Settle();
    std::string text = HeadlessUi::DrawnText(window);
    // Player still counts through its second stream, so Player, Grüße and Alarm make 3.
    EXPECT_NE(text.find("3apps"), std::string::npos) << text;
    EXPECT_LT(text.find("Player"), text.find("Grüße"));
    EXPECT_LT(text.find("Grüße"), text.find("Alarm"));

    // Every stream gone: no line at all, nothing stale.
    while (!streams->listed.empty()) streams->Remove(streams->listed.front().id);
    ui.Settle();
    text = HeadlessUi::DrawnText(window);
    // Neither device name contains "app", so a match could come only from a leftover count line.
    EXPECT_EQ(text.find("app"), std::string::npos) << text;
    EXPECT_EQ(HeadlessUi::TableRows(window), 1 + 2);
}

TEST_F(ApplicationRows, MuteActsOnEveryStreamOfTheApplication) {
    Open(speakers);
    // The id comes from the part after the icon, so it doesn't depend on which icon is shown.
    const std::string mute = std::string(speakerIcon.utf8) + "###mute";
    // The row's key joins the endpoint and the application's name, so the same application on two
    // endpoints gets two ids.
    const ImGuiID id =
        HeadlessUi::Id(LineId(speakers, (speakers + "\nname:Player").c_str()), mute.c_str());
    ui.ClickItem(window, id);
    EXPECT_TRUE(first->muted);
    EXPECT_TRUE(second->muted);
}

// The endpoints' slider, over every stream of the application: the wheel
// and a typed percentage set them all from the loudest, never past full,
// which a stream's volume cannot go.
struct StreamSliderCase {
    const char* name;
    float loudest;
    float notches;      // 0: typed instead
    const char* typed;  // ended with Enter
    float written;      // what both streams then hold
};

class StreamSlider : public ApplicationRows,
                     public testing::WithParamInterface<StreamSliderCase> {};

TEST_P(StreamSlider, SetsEveryStreamWithinFull) {
    const StreamSliderCase& c = GetParam();
    first->volume = c.loudest;
    // Quieter than the first stream in each case, so a step taken from this stream or from an
    // average would give a different result.
    second->volume = 0.25f;
    Open(speakers);
    // The slider's position is looked up once the rows are open; before that it isn't drawn.
    const ImRect slider = ui.Locate(
        window,
        HeadlessUi::Id(LineId(speakers, (speakers + "\nname:Player").c_str()), "###volume"));
    if (c.notches != 0.0f) {
        ui.Wheel(slider.GetCenter(), c.notches);
    } else {
        ui.TypeInto(slider.GetCenter(), c.typed);
        ui.PressKey(ImGuiKey_Enter);
    }
    ui.Settle();
    EXPECT_NEAR(first->volume, c.written, 1e-6f);
    EXPECT_NEAR(second->volume, c.written, 1e-6f);
}

// One notch is 0.02. WheelUp goes from the loudest, 0.5, to 0.52 for both streams, not to 0.27 for
// the quieter one. From 1.5 a notch down would give 1.48, which is limited to 1.0. A typed 33
// gives 0.33, and 120 would be 1.2 and is limited to 1.0 as well.
INSTANTIATE_TEST_SUITE_P(
    , StreamSlider,
    testing::Values(StreamSliderCase{"WheelUp", 0.5f, 1, "", 0.52f},
                    StreamSliderCase{"WheelDownFromABoostGivesFull", 1.5f, -1, "", 1.0f},
                    StreamSliderCase{"Typed", 0.5f, 0, "33", 0.33f},
                    StreamSliderCase{"TypedPastFullGivesFull", 0.5f, 0, "120", 1.0f}),
    [](const testing::TestParamInfo<StreamSliderCase>& info) { return info.param.name; });

// Limiting the step up from 1.5 to full would make the application quieter, the opposite of what
// was asked, so both volumes have to stay exactly as they were.
TEST_F(ApplicationRows, WheelUpOnABoostedApplicationWritesNothing) {
    first->volume = 1.5f;
    second->volume = 0.25f;
    Open(speakers);
    const ImRect slider = ui.Locate(
        window,
        HeadlessUi::Id(LineId(speakers, (speakers + "\nname:Player").c_str()), "###volume"));
    ui.Wheel(slider.GetCenter(), 1);
    ui.Settle();
    EXPECT_EQ(first->volume, 1.5f);
    EXPECT_EQ(second->volume, 0.25f);
}

TEST_F(ApplicationRows, TheChooserMovesTheApplicationsStreams) {
    Open(speakers);
    const ImGuiID chooser = HeadlessUi::Id(LineId(speakers, (speakers + "\nname:Player").c_str()),
                                           outputChoiceIcon.utf8);
    ui.ClickItem(window, chooser);
    // One more frame, so that the popup opened by the click has been drawn before its text is
    // read.
    ui.Frame();
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    const ImGuiWindow* popup = g.OpenPopupStack[0].Window;
    ASSERT_NE(popup, nullptr);
    const std::string text = HeadlessUi::DrawnText(popup->Name);
    // The mark stands directly before the endpoint the streams play on now.
    EXPECT_NE(text.find(std::string(chosenIcon.utf8) + "Speakers"), std::string::npos) << text;
    // The popup is a window of its own, so its entries are hashed from its id and not from the
    // table's.
    const ImGuiID target = HeadlessUi::Id(popup->ID, ("###" + headphones).c_str());
    ui.ClickItem(popup->Name, target);
    // Both Player streams move, in listed order; Grüße plays on the same endpoint and must not
    // appear here.
    const std::vector<std::pair<std::string, std::string>> expected{{"stream 0", headphones},
                                                                    {"stream 1", headphones}};
    EXPECT_EQ(streams->moves, expected);
}

// An icon the cache has loaded is drawn from the atlas at its size, centred
// in the row's square, once the prepare step has put it there; the rows of
// applications without one keep the generic icon.
TEST_F(ApplicationRows, AnIconOnceLoadedIsDrawnFromTheAtlasInItsRow) {
    scene.appData.icons = std::make_shared<IconCache>(
        [](const IconRequest& request) {
            IconPixels pixels;
            // Empty pixels stand for an icon that can't be found.
            if (request.icon != "player-icon") return pixels;
            pixels.width = request.pixelSize;
            // Half as high as wide, so a picture stretched to fill the square would be noticed.
            pixels.height = request.pixelSize / 2;
            pixels.rgba.assign(static_cast<size_t>(pixels.width) * pixels.height * 4, 255);
            return pixels;
        },
        [] {});
    // The streams were listed without icons, so the listener is told of the change for each of
    // them.
    for (StreamListing& stream : streams->listed) {
        if (stream.application == "Player") stream.icon = "player-icon";
        streams->listener->OnStreamChanged(stream.id);
    }
    // Replaces the fixture's step, so the refresh has to be repeated here.
    ui.prepare = [this] {
        scene.appData.streams->RefreshIfStale();
        return CoverApplicationIcons(scene.appData, false);
    };
    Open(speakers);
    const int side = ApplicationIconSize();
    ASSERT_GT(side, 0);
    const std::string key = "player-icon\n\n\n" + std::to_string(side);
    // The icon may take several frames to arrive; the bound turns one that never comes into a
    // failure instead of a hang.
    for (int frame = 0; frame < 10000 && FindPicture(key) == nullptr; ++frame) ui.Frame();
    const AtlasPicture* picture = FindPicture(key);
    ASSERT_NE(picture, nullptr);
    ui.Settle();
    // Its quad: the picture's texels, whole pixels, half as tall as wide.
    int quads = 0;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        // ImGui writes a rectangle's corners clockwise from the upper left, so vertices v and v +
        // 2 are opposite corners. Matching both texture coordinates picks out this picture's quad.
        for (int v = 0; v + 2 < list->VtxBuffer.Size; ++v) {
            const ImDrawVert& a = list->VtxBuffer[v];
            const ImDrawVert& c = list->VtxBuffer[v + 2];
            if (a.uv.x != picture->uv0.x || a.uv.y != picture->uv0.y || c.uv.x != picture->uv1.x ||
                c.uv.y != picture->uv1.y) {
                continue;
            }
            ++quads;
            EXPECT_EQ(c.pos.x - a.pos.x, static_cast<float>(side));
            EXPECT_EQ(c.pos.y - a.pos.y, static_cast<float>(side / 2));
            // A position equal to its own floor is a whole pixel; centring an odd remainder could
            // otherwise leave a half and blur the icon.
            EXPECT_EQ(a.pos.x, std::floor(a.pos.x));
            EXPECT_EQ(a.pos.y, std::floor(a.pos.y));
        }
    }
    EXPECT_EQ(quads, 1);  // one row for the application's two streams; none for the others
}

}  // namespace
