#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

#include "model_fixture.h"

namespace {

constexpr const char* playbackBefore = "a:1:CM- b:1:--X c:2:---";
constexpr const char* recordingBefore = "m:1:CMX n:1:---";
// A property beside the friendly name, in the same property set.
const PROPERTYKEY deviceDescription = {PKEY_Device_FriendlyName.fmtid, 2};

class ListenerTest : public ModelTest {
  protected:
    // Playback a, b (active) and c (disabled); recording m and n (active).
    // Both lists ordered by id, so that positions are known.
    void SetUp() override {
        for (const wchar_t* id : {L"a", L"b"}) system.AddEndpoint(eRender, Endpoint(id));
        system.AddEndpoint(eRender, Endpoint(L"c", DEVICE_STATE_DISABLED));
        for (const wchar_t* id : {L"m", L"n"}) system.AddEndpoint(eCapture, Endpoint(id));
        system.SetDefault(eRender, eConsole, L"a");
        system.SetDefault(eRender, eMultimedia, L"a");
        system.SetDefault(eRender, eCommunications, L"b");
        for (ERole role : {eConsole, eMultimedia, eCommunications}) {
            system.SetDefault(eCapture, role, L"m");
        }
        RefreshBoth();
        for (auto* list : {&data->playbackDevices, &data->recordingDevices}) {
            std::sort(list->begin(), list->end(), [](auto& x, auto& y) { return x.id < y.id; });
        }
        ASSERT_EQ(Summary(data->playbackDevices), playbackBefore);
        ASSERT_EQ(Summary(data->recordingDevices), recordingBefore);
        Listen();
    }
};

struct NotificationCase {
    const char* label;
    std::function<HRESULT(FakeAudioSystem&)> notify;
    HRESULT result;
    const char* playback;
    const char* recording;
    bool stale = false;  // the lists are marked for a rebuild
};

class NotificationTest : public ListenerTest,
                         public testing::WithParamInterface<NotificationCase> {};

TEST_P(NotificationTest, EditsTheListsInPlace) {
    const NotificationCase& c = GetParam();
    EXPECT_EQ(c.notify(system), c.result);
    EXPECT_EQ(Summary(data->playbackDevices), c.playback);
    EXPECT_EQ(Summary(data->recordingDevices), c.recording);
    EXPECT_EQ(data->stale.DueIn(StaleMark::Clock::now()).has_value(), c.stale);
}

const NotificationCase notificationCases[] = {
    {"state_unplugged_stays_in_place",
     [](FakeAudioSystem& s) { return s.NotifyStateChanged(L"a", DEVICE_STATE_UNPLUGGED); }, S_OK,
     "a:8:CM- b:1:--X c:2:---", recordingBefore},
    {"state_disabled_to_active_not_resorted",
     [](FakeAudioSystem& s) { return s.NotifyStateChanged(L"c", DEVICE_STATE_ACTIVE); }, S_OK,
     "a:1:CM- b:1:--X c:1:---", recordingBefore},
    {"state_of_a_recording_endpoint",
     [](FakeAudioSystem& s) { return s.NotifyStateChanged(L"n", DEVICE_STATE_NOTPRESENT); }, S_OK,
     playbackBefore, "m:1:CMX n:4:---"},
    {"state_unknown_id_listed_state_marks_stale",
     [](FakeAudioSystem& s) { return s.NotifyStateChanged(L"zz", DEVICE_STATE_DISABLED); }, S_OK,
     playbackBefore, recordingBefore, true},
    {"state_unknown_id_unlisted_state",
     [](FakeAudioSystem& s) { return s.NotifyStateChanged(L"zz", DEVICE_STATE_UNPLUGGED); }, S_OK,
     playbackBefore, recordingBefore},
    {"removal_of_the_middle_record", [](FakeAudioSystem& s) { return s.NotifyRemoved(L"b"); }, S_OK,
     "a:1:CM- c:2:---", recordingBefore},
    {"removal_from_recording", [](FakeAudioSystem& s) { return s.NotifyRemoved(L"m"); }, S_OK,
     playbackBefore, "n:1:---"},
    {"removal_unknown_id", [](FakeAudioSystem& s) { return s.NotifyRemoved(L"zz"); }, S_OK,
     playbackBefore, recordingBefore},
    {"default_console_playback",
     [](FakeAudioSystem& s) { return s.NotifyDefaultChanged(eRender, eConsole, L"b"); }, S_OK,
     "a:1:-M- b:1:C-X c:2:---", recordingBefore},
    {"default_multimedia_only_that_flag",
     [](FakeAudioSystem& s) { return s.NotifyDefaultChanged(eRender, eMultimedia, L"c"); }, S_OK,
     "a:1:C-- b:1:--X c:2:-M-", recordingBefore},
    {"default_communications_capture_leaves_playback",
     [](FakeAudioSystem& s) { return s.NotifyDefaultChanged(eCapture, eCommunications, L"n"); },
     S_OK, playbackBefore, "m:1:CM- n:1:--X"},
    {"default_other_flow_goes_to_recording",
     [](FakeAudioSystem& s) { return s.NotifyDefaultChanged(eAll, eConsole, L"n"); }, S_OK,
     playbackBefore, "m:1:-MX n:1:C--"},
    {"default_null_id_clears_the_flag",
     [](FakeAudioSystem& s) { return s.NotifyDefaultChanged(eRender, eConsole, nullptr); }, S_OK,
     "a:1:-M- b:1:--X c:2:---", recordingBefore},
    {"default_unknown_id_clears_the_flag_and_marks_stale",
     [](FakeAudioSystem& s) { return s.NotifyDefaultChanged(eRender, eCommunications, L"zz"); },
     S_OK, "a:1:CM- b:1:--- c:2:---", recordingBefore, true},
    {"default_on_the_other_lists_id_marks_stale",
     [](FakeAudioSystem& s) { return s.NotifyDefaultChanged(eCapture, eConsole, L"a"); }, S_OK,
     playbackBefore, "m:1:-MX n:1:---", true},
    {"default_role_3_changes_nothing",
     [](FakeAudioSystem& s) { return s.NotifyDefaultChanged(eRender, ERole_enum_count, L"b"); },
     S_OK, playbackBefore, recordingBefore},
    {"added_endpoint_is_left_to_a_rebuild",
     [](FakeAudioSystem& s) {
         s.AddEndpoint(eRender, Endpoint(L"d"));
         return s.NotifyAdded(L"d");
     },
     S_OK, playbackBefore, recordingBefore, true},
    {"added_unknown_id_passes_the_lookup_failure_on",
     [](FakeAudioSystem& s) { return s.NotifyAdded(L"zz"); }, E_NOTFOUND, playbackBefore,
     recordingBefore, true},
    {"added_lookup_failure",
     [](FakeAudioSystem& s) {
         s.FailGetDevice(E_OUTOFMEMORY);
         return s.NotifyAdded(L"a");
     },
     E_OUTOFMEMORY, playbackBefore, recordingBefore, true},
    {"name_change_is_left_to_a_rebuild",
     [](FakeAudioSystem& s) { return s.NotifyPropertyChanged(L"a"); }, S_OK, playbackBefore,
     recordingBefore, true},
    {"other_property_changes_nothing",
     [](FakeAudioSystem& s) { return s.NotifyPropertyChanged(L"a", deviceDescription); }, S_OK,
     playbackBefore, recordingBefore},
};

INSTANTIATE_TEST_SUITE_P(Handlers, NotificationTest, testing::ValuesIn(notificationCases),
                         [](const auto& info) { return info.param.label; });

// What the stale mark brings: the user-interface thread's next pass rebuilds
// both lists, so a plugged device shows with the default that moved to it and
// a renamed one with its new name. Removal needs no rebuild.
TEST_F(ListenerTest, TheNextPassRebuildsWhatTheMarkSays) {
    const auto now = StaleMark::Clock::now();
    system.ClearLog();
    system.AddEndpoint(eRender, Endpoint(L"d"));
    system.SetDefault(eRender, eConsole, L"d");
    system.NotifyAdded(L"d");
    system.NotifyDefaultChanged(eRender, eConsole, L"d");
    system.RemoveEndpoint(L"m");
    system.NotifyRemoved(L"m");
    EXPECT_EQ(Summary(data->recordingDevices), "n:1:---");

    EXPECT_TRUE(data->RebuildIfStale(now));
    EXPECT_EQ(Summary(data->playbackDevices), "a:1:-M- b:1:--X d:1:C-- c:2:---");
    EXPECT_EQ(Summary(data->recordingDevices), "n:1:---");
    EXPECT_EQ(system.Enumerations(), (std::vector<EDataFlow>{eRender, eCapture}));
    EXPECT_FALSE(data->RebuildIfStale(now + 1s)) << "nothing new since";

    system.RemoveEndpoint(L"a");
    FakeEndpoint renamed = Endpoint(L"a");
    renamed.name = L"Renamed";
    system.AddEndpoint(eRender, renamed);
    system.NotifyPropertyChanged(L"a");
    EXPECT_TRUE(data->RebuildIfStale(now + 1s));
    const auto a = std::find_if(data->playbackDevices.begin(), data->playbackDevices.end(),
                                [](const AudioDevice& device) { return device.id == L"a"; });
    ASSERT_NE(a, data->playbackDevices.end());
    EXPECT_EQ(a->name, "Renamed");
}

struct InterfaceCase {
    const char* label;
    const IID* iid;
    HRESULT result;
    LONG countAfter;
};

class QueryInterfaceTest : public ListenerTest,
                           public testing::WithParamInterface<InterfaceCase> {};

TEST_P(QueryInterfaceTest, AnswersForItsTwoInterfacesOnly) {
    const InterfaceCase& c = GetParam();
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(data->listener->QueryInterface(*c.iid, &object), c.result);
    EXPECT_EQ(object,
              c.result == S_OK ? static_cast<IMMNotificationClient*>(data->listener) : nullptr);
    EXPECT_EQ(data->listener->refCount, c.countAfter);
    if (c.result == S_OK) data->listener->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Ids, QueryInterfaceTest,
    testing::Values(InterfaceCase{"unknown", &IID_IUnknown, S_OK, 2},
                    InterfaceCase{"notification_client", &IID_IMMNotificationClient, S_OK, 2},
                    InterfaceCase{"device", &IID_IMMDevice, E_NOINTERFACE, 1},
                    InterfaceCase{"class_factory", &IID_IClassFactory, E_NOINTERFACE, 1}),
    [](const auto& info) { return info.param.label; });

TEST(ListenerReferences, LastReleaseFreesTheListenerAndItsShareOfTheModel) {
    auto model = std::make_shared<AudioData>();
    const std::weak_ptr<AudioData> watch = model;
    auto* listener = new AudioNotificationListener(std::move(model));
    EXPECT_EQ(listener->refCount, 1);
    EXPECT_EQ(listener->AddRef(), 2u);
    EXPECT_EQ(listener->Release(), 1u);
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(listener->Release(), 0u);
    EXPECT_TRUE(watch.expired());
}

}  // namespace
