/*
 * Checks what system notifications do to the device lists. A notification raised on the fake
 * system reaches the registered listener, which edits the model's records in place or, where it
 * lacks the data for that, sets the stale mark; RebuildIfStale then rebuilds both lists on a later
 * pass. The table covers single notifications from one known starting state, and the tests after
 * it cover the rebuild and the ownership between service, listener and model.
 */
#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

#include "model_fixture.h"

namespace {

// The starting lists in Summary's form, id:state:flags. State 1 is active and 2 disabled, so
// "a:1:CM-" is an active a that is the console and multimedia default. Table rows repeat these
// constants for a list that must stay as it was.
constexpr const char* playbackBefore = "a:1:CM- b:1:--X c:2:---";
constexpr const char* recordingBefore = "m:1:CMX n:1:---";

class ListenerTest : public ModelTest {
  protected:
    // Playback a, b (active) and c (disabled); recording m and n (active).
    // Both lists ordered by id, so that positions are known.
    void SetUp() override {
        for (const char* id : {"a", "b"}) system.AddEndpoint(Flow::playback, Endpoint(id));
        system.AddEndpoint(Flow::playback, Endpoint("c", EndpointState::disabled));
        for (const char* id : {"m", "n"}) system.AddEndpoint(Flow::recording, Endpoint(id));
        system.SetDefault(Flow::playback, Role::console, "a");
        system.SetDefault(Flow::playback, Role::multimedia, "a");
        system.SetDefault(Flow::playback, Role::communications, "b");
        for (Role role : {Role::console, Role::multimedia, Role::communications}) {
            system.SetDefault(Flow::recording, role, "m");
        }
        // The lists are built before Listen registers the listener, so the cases start from a
        // plain rebuild and not from edits made by notifications.
        RefreshBoth();
        for (auto* list : {&data->playbackDevices, &data->recordingDevices}) {
            std::sort(list->begin(), list->end(), [](auto& x, auto& y) { return x.id < y.id; });
        }
        // Stops here if the starting state is off; otherwise the table's cases would fail for a
        // reason that has nothing to do with their notification.
        ASSERT_EQ(Summary(data->playbackDevices), playbackBefore);
        ASSERT_EQ(Summary(data->recordingDevices), recordingBefore);
        Listen();
    }
};

// One notification and the full text of both lists after it, so a change to the wrong record or
// the wrong list shows up as well as a missing one.
struct NotificationCase {
    const char* label;
    std::function<void(FakeAudioSystem&)> notify;
    const char* playback;
    const char* recording;
    bool stale = false;  // the lists are marked for a rebuild
};

// ListenerTest already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class NotificationTest : public ListenerTest,
                         public testing::WithParamInterface<NotificationCase> {};

TEST_P(NotificationTest, EditsTheListsInPlace) {
    const NotificationCase& c = GetParam();
    c.notify(system);
    EXPECT_EQ(Summary(data->playbackDevices), c.playback);
    EXPECT_EQ(Summary(data->recordingDevices), c.recording);
    // DueIn has a value only while a rebuild is pending. Comparing it with the case's flag also
    // catches a mark set without need.
    EXPECT_EQ(data->stale.DueIn(StaleMark::Clock::now()).has_value(), c.stale);
}

// The rows show which news is applied at once and which waits. A state change on a listed id
// alters only the number: a goes from "a:1:CM-" to "a:8:CM-" and keeps its place and flags. For an
// unknown id the state decides: disabled is one the lists show, so the mark is set, while
// unplugged is not, so nothing happens. A default moving to an id absent from that flow's list
// clears the old flag and sets the mark.
const NotificationCase notificationCases[] = {
    {"state_unplugged_stays_in_place",
     [](FakeAudioSystem& s) { s.NotifyStateChanged("a", EndpointState::unplugged); },
     "a:8:CM- b:1:--X c:2:---", recordingBefore},
    {"state_disabled_to_active_not_resorted",
     [](FakeAudioSystem& s) { s.NotifyStateChanged("c", EndpointState::active); },
     "a:1:CM- b:1:--X c:1:---", recordingBefore},
    {"state_of_a_recording_endpoint",
     [](FakeAudioSystem& s) { s.NotifyStateChanged("n", EndpointState::notPresent); },
     playbackBefore, "m:1:CMX n:4:---"},
    {"state_unknown_id_listed_state_marks_stale",
     [](FakeAudioSystem& s) { s.NotifyStateChanged("zz", EndpointState::disabled); },
     playbackBefore, recordingBefore, true},
    {"state_unknown_id_unlisted_state",
     [](FakeAudioSystem& s) { s.NotifyStateChanged("zz", EndpointState::unplugged); },
     playbackBefore, recordingBefore},
    {"removal_of_the_middle_record", [](FakeAudioSystem& s) { s.NotifyRemoved("b"); },
     "a:1:CM- c:2:---", recordingBefore},
    {"removal_from_recording", [](FakeAudioSystem& s) { s.NotifyRemoved("m"); }, playbackBefore,
     "n:1:---"},
    {"removal_unknown_id", [](FakeAudioSystem& s) { s.NotifyRemoved("zz"); }, playbackBefore,
     recordingBefore},
    {"default_console_playback",
     [](FakeAudioSystem& s) { s.NotifyDefaultChanged(Flow::playback, Role::console, "b"); },
     "a:1:-M- b:1:C-X c:2:---", recordingBefore},
    {"default_multimedia_only_that_flag",
     [](FakeAudioSystem& s) { s.NotifyDefaultChanged(Flow::playback, Role::multimedia, "c"); },
     "a:1:C-- b:1:--X c:2:-M-", recordingBefore},
    {"default_communications_capture_leaves_playback",
     [](FakeAudioSystem& s) { s.NotifyDefaultChanged(Flow::recording, Role::communications, "n"); },
     playbackBefore, "m:1:CM- n:1:--X"},
    {"default_other_flow_goes_to_recording",
     [](FakeAudioSystem& s) { s.NotifyDefaultChanged(static_cast<Flow>(2), Role::console, "n"); },
     playbackBefore, "m:1:-MX n:1:C--"},
    {"default_null_id_clears_the_flag",
     [](FakeAudioSystem& s) {
         // No id means that the role has no default any more: a loses C and keeps M, and no
         // rebuild is asked for.
         s.NotifyDefaultChanged(Flow::playback, Role::console, std::nullopt);
     },
     "a:1:-M- b:1:--X c:2:---", recordingBefore},
    {"default_unknown_id_clears_the_flag_and_marks_stale",
     [](FakeAudioSystem& s) { s.NotifyDefaultChanged(Flow::playback, Role::communications, "zz"); },
     "a:1:CM- b:1:--- c:2:---", recordingBefore, true},
    {"default_on_the_other_lists_id_marks_stale",
     [](FakeAudioSystem& s) { s.NotifyDefaultChanged(Flow::recording, Role::console, "a"); },
     playbackBefore, "m:1:-MX n:1:---", true},
    {"default_role_3_changes_nothing",
     [](FakeAudioSystem& s) { s.NotifyDefaultChanged(Flow::playback, static_cast<Role>(3), "b"); },
     playbackBefore, recordingBefore},
    {"added_endpoint_is_left_to_a_rebuild",
     [](FakeAudioSystem& s) {
         // The endpoint is really in the system, yet d must not show up in the list until a
         // rebuild has run.
         s.AddEndpoint(Flow::playback, Endpoint("d"));
         s.NotifyAdded("d");
     },
     playbackBefore, recordingBefore, true},
    {"name_change_is_left_to_a_rebuild", [](FakeAudioSystem& s) { s.NotifyNameChanged("a"); },
     playbackBefore, recordingBefore, true},
};

// The label becomes part of the test's name, so labels have to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Handlers, NotificationTest, testing::ValuesIn(notificationCases),
                         [](const auto& info) { return info.param.label; });

// What the stale mark brings: the user-interface thread's next pass rebuilds
// both lists, so a plugged device shows with the default that moved to it and
// a renamed one with its new name. Removal needs no rebuild.
TEST_F(ListenerTest, TheNextPassRebuildsWhatTheMarkSays) {
    // The time is passed in by the test, so it can step a second ahead without sleeping.
    const auto now = StaleMark::Clock::now();
    system.ClearLog();
    system.AddEndpoint(Flow::playback, Endpoint("d"));
    system.SetDefault(Flow::playback, Role::console, "d");
    system.NotifyAdded("d");
    system.NotifyDefaultChanged(Flow::playback, Role::console, "d");
    system.RemoveEndpoint("m");
    system.NotifyRemoved("m");
    // The record is gone before any rebuild has run, so the removal was applied by the
    // notification itself.
    EXPECT_EQ(Summary(data->recordingDevices), "n:1:---");

    EXPECT_TRUE(data->RebuildIfStale(now));
    // The new device d is active and so comes before the disabled c. It took the console role from
    // a, which keeps multimedia.
    EXPECT_EQ(Summary(data->playbackDevices), "a:1:-M- b:1:--X d:1:C-- c:2:---");
    EXPECT_EQ(Summary(data->recordingDevices), "n:1:---");
    // One enumeration per flow, although several notifications came in: they share a single
    // rebuild.
    EXPECT_EQ(system.Enumerations(), (std::vector<Flow>{Flow::playback, Flow::recording}));
    // The same instant is accepted below once a rename has set the mark, so it is the missing mark
    // that refuses here and not the time passed.
    EXPECT_FALSE(data->RebuildIfStale(now + 1s)) << "nothing new since";

    // The fake gets the new name by removing a and adding it again. That can change its place in
    // the list, so it is looked up by id below.
    system.RemoveEndpoint("a");
    FakeEndpoint renamed = Endpoint("a");
    renamed.name = "Renamed";
    system.AddEndpoint(Flow::playback, renamed);
    system.NotifyNameChanged("a");
    EXPECT_TRUE(data->RebuildIfStale(now + 1s));
    const auto a = std::find_if(data->playbackDevices.begin(), data->playbackDevices.end(),
                                [](const AudioDevice& device) { return device.id == "a"; });
    ASSERT_NE(a, data->playbackDevices.end());
    EXPECT_EQ(a->name, "Renamed");
}

// The service holds the listener and the listener a share of the model:
// once the service lets it go, the model goes with the last other share.
TEST(ListenerReferences, TheServiceHoldsTheListenerAndItsShareOfTheModel) {
    FakeAudioSystem system;
    auto model = std::make_shared<AudioData>();
    model->endpoints = system.NewService();
    // A weak pointer watches the model without being one of the shares that keep it alive.
    const std::weak_ptr<AudioData> watch = model;
    std::unique_ptr<AudioEndpoints>& service = model->endpoints;
    ASSERT_EQ(service->Listen(std::make_shared<AudioNotificationListener>(model)), 0);
    // Taken out of the model's unique_ptr so that the model's end, which happens inside
    // StopListening, does not destroy the service while that call is running. The test now owns it
    // and deletes it at the end.
    AudioEndpoints* kept = service.release();  // the service outlives the model here
    model.reset();
    // The test's own share is gone, so what keeps the model alive is the listener's share, and the
    // service is the listener's only holder.
    EXPECT_FALSE(watch.expired());
    kept->StopListening();
    EXPECT_TRUE(watch.expired());
    delete kept;
}

}  // namespace
