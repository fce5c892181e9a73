#include <gtest/gtest.h>

#include <optional>

#include "model_fixture.h"

namespace {

constexpr HRESULT fault = E_FAIL;  // prints as 80004005

class RefreshDevicesTest : public ModelTest {
  protected:
    // Rebuilds the playback list and returns what it printed.
    std::string RefreshPlayback() {
        testing::internal::CaptureStdout();
        data->RefreshDevices(data->playbackDevices, eRender);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(RefreshDevicesTest, EmptyFlowGivesAnEmptyListAndPrintsNothing) {
    system.AddEndpoint(eCapture, Endpoint(L"mic"));
    system.AddEndpoint(eRender, Endpoint(L"gone", DEVICE_STATE_NOTPRESENT));
    EXPECT_EQ(RefreshPlayback(), "");
    EXPECT_TRUE(data->playbackDevices.empty());
}

// Chosen behaviour: start-up has already reported the missing enumerator, so
// a rebuild without one empties the list silently.
TEST_F(RefreshDevicesTest, WithoutAnEnumeratorTheListIsEmptiedAndNothingPrinted) {
    system.AddEndpoint(eRender, Endpoint(L"a"));
    RefreshPlayback();
    ASSERT_EQ(data->playbackDevices.size(), 1u);
    std::exchange(data->enumerator, nullptr)->Release();
    EXPECT_EQ(RefreshPlayback(), "");
    EXPECT_TRUE(data->playbackDevices.empty());
}

TEST_F(RefreshDevicesTest, RecordsCarryIdNameStateAndInterfaces) {
    FakeEndpoint speakers = Endpoint(L"{0.0.0.00000000}.{speakers}");
    speakers.name = L"Lautsprecher \u00e9";
    system.AddEndpoint(eRender, speakers);
    EXPECT_EQ(RefreshPlayback(), "");
    ASSERT_EQ(data->playbackDevices.size(), 1u);
    const AudioDevice& record = data->playbackDevices[0];
    EXPECT_EQ(record.id, L"{0.0.0.00000000}.{speakers}");
    EXPECT_EQ(record.name, "Lautsprecher \xc3\xa9");
    EXPECT_EQ(record.state, DWORD{DEVICE_STATE_ACTIVE});
    EXPECT_NE(record.device, nullptr);
    EXPECT_NE(record.endpointVolume, nullptr);
    EXPECT_NE(record.meter, nullptr);
}

struct NameCase {
    const char* label;
    std::optional<std::wstring> name;
    bool nameIsText;
};

class UnknownNameTest : public RefreshDevicesTest, public testing::WithParamInterface<NameCase> {};

TEST_P(UnknownNameTest, IsListedAsUnknownWithoutALine) {
    FakeEndpoint endpoint = Endpoint(L"a");
    endpoint.name = GetParam().name;
    endpoint.nameIsText = GetParam().nameIsText;
    system.AddEndpoint(eRender, endpoint);
    EXPECT_EQ(RefreshPlayback(), "");
    ASSERT_EQ(data->playbackDevices.size(), 1u);
    EXPECT_EQ(data->playbackDevices[0].name, "Unknown");
}

INSTANTIATE_TEST_SUITE_P(Names, UnknownNameTest,
                         testing::Values(NameCase{"absent", std::nullopt, true},
                                         NameCase{"not_text", L"Speakers", false}),
                         [](const auto& info) { return info.param.label; });

TEST_F(RefreshDevicesTest, EndpointThatCannotBeHadIsLeftOutAndTheOthersKept) {
    for (const wchar_t* id : {L"d0", L"d1", L"d2", L"d3"})
        system.AddEndpoint(eRender, Endpoint(id));
    EndpointFaults faults;
    faults.item = fault;
    system.SetFaults(L"d2", faults);
    EXPECT_EQ(RefreshPlayback(), "Failed to get device 2: 80004005\n");
    EXPECT_EQ(Summary(data->playbackDevices), "d0:1:--- d1:1:--- d3:1:---");
}

// Every later failure prints its line and keeps the record with what the
// failing step left. The fault sits on the second of three endpoints, which
// is also the default for every role.
struct EndpointFaultCase {
    const char* label;
    HRESULT EndpointFaults::*call;
    const char* line;
    std::wstring id;
    std::string name;
    DWORD state;
    bool hasVolume;
    bool hasMeter;
    const char* flags;
};

class EndpointFaultTest : public RefreshDevicesTest,
                          public testing::WithParamInterface<EndpointFaultCase> {};

TEST_P(EndpointFaultTest, PrintsItsLineAndKeepsTheRecord) {
    const EndpointFaultCase& c = GetParam();
    for (const wchar_t* id : {L"d0", L"d1", L"d2"}) system.AddEndpoint(eRender, Endpoint(id));
    for (ERole role : {eConsole, eMultimedia, eCommunications})
        system.SetDefault(eRender, role, L"d1");
    EndpointFaults faults;
    faults.*c.call = fault;
    system.SetFaults(L"d1", faults);

    EXPECT_EQ(RefreshPlayback(), c.line);
    ASSERT_EQ(data->playbackDevices.size(), 3u);
    const AudioDevice* record = nullptr;
    for (const AudioDevice& device : data->playbackDevices) {
        if (device.name == c.name && device.id == c.id) record = &device;
    }
    ASSERT_NE(record, nullptr) << Summary(data->playbackDevices);
    EXPECT_EQ(record->state, c.state);
    EXPECT_NE(record->device, nullptr);
    EXPECT_EQ(record->endpointVolume != nullptr, c.hasVolume);
    EXPECT_EQ(record->meter != nullptr, c.hasMeter);
    EXPECT_EQ(Flags(*record), c.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, EndpointFaultTest,
    testing::Values(
        // An unread id is empty, which matches no default.
        EndpointFaultCase{"id", &EndpointFaults::getId, "Failed to get device id 1: 80004005\n",
                          L"", "Name d1", 1, true, true, "---"},
        EndpointFaultCase{"property_store", &EndpointFaults::openPropertyStore,
                          "Failed to open device 1prop store: 80004005\n", L"d1", "Unknown", 1,
                          true, true, "CMX"},
        EndpointFaultCase{"name", &EndpointFaults::readName,
                          "Failed to read name of device 1: 80004005\n", L"d1", "Unknown", 1, true,
                          true, "CMX"},
        EndpointFaultCase{"state", &EndpointFaults::readState,
                          "Failed to reat state of device 1: 80004005\n", L"d1", "Name d1", 0, true,
                          true, "CMX"},
        EndpointFaultCase{"volume", &EndpointFaults::activateVolume,
                          "Failed to get audio endpoint volume interface: 80004005\n", L"d1",
                          "Name d1", 1, false, true, "CMX"},
        EndpointFaultCase{"meter", &EndpointFaults::activateMeter,
                          "Failed to get audio meter interface: 80004005\n", L"d1", "Name d1", 1,
                          true, false, "CMX"}),
    [](const auto& info) { return info.param.label; });

struct CollectionFaultCase {
    const char* label;
    void (FakeAudioSystem::*fail)(EDataFlow, HRESULT);
    const char* line;
};

class CollectionFaultTest : public RefreshDevicesTest,
                            public testing::WithParamInterface<CollectionFaultCase> {};

TEST_P(CollectionFaultTest, LeavesTheListEmptyAfterOneLine) {
    system.AddEndpoint(eRender, Endpoint(L"a"));
    RefreshPlayback();
    (system.*GetParam().fail)(eRender, fault);
    EXPECT_EQ(RefreshPlayback(), GetParam().line);
    EXPECT_TRUE(data->playbackDevices.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CollectionFaultTest,
    testing::Values(CollectionFaultCase{"enumeration", &FakeAudioSystem::FailEnumeration,
                                        "Failed to enumerate audio devices: 80004005\n"},
                    CollectionFaultCase{"count", &FakeAudioSystem::FailCount,
                                        "Failed to count audio devices: 80004005\n"}),
    [](const auto& info) { return info.param.label; });

TEST_F(RefreshDevicesTest, DisabledAfterActiveAndOnlyThoseTwoStatesListed) {
    system.AddEndpoint(eRender, Endpoint(L"off1", DEVICE_STATE_DISABLED));
    system.AddEndpoint(eRender, Endpoint(L"on1"));
    system.AddEndpoint(eRender, Endpoint(L"unplugged", DEVICE_STATE_UNPLUGGED));
    system.AddEndpoint(eRender, Endpoint(L"off2", DEVICE_STATE_DISABLED));
    system.AddEndpoint(eRender, Endpoint(L"absent", DEVICE_STATE_NOTPRESENT));
    system.AddEndpoint(eRender, Endpoint(L"on2"));
    RefreshPlayback();
    // Records of equal state keep the system's order.
    EXPECT_EQ(Summary(data->playbackDevices), "on1:1:--- on2:1:--- off1:2:--- off2:2:---");
}

// Past sixteen records an unstable sort reorders equal ones; one endpoint more
// must not move the others either.
TEST_F(RefreshDevicesTest, ManyRecordsKeepTheSystemsOrderAcrossRebuildsAndAPlug) {
    std::vector<std::wstring> active, disabled;
    for (int i = 0; i < 40; ++i) {
        const std::wstring id = L"e" + std::to_wstring(i);
        const bool off = i % 3 == 0;
        system.AddEndpoint(eRender,
                           Endpoint(id, off ? DEVICE_STATE_DISABLED : DEVICE_STATE_ACTIVE));
        (off ? disabled : active).push_back(id);
    }
    auto ids = [&] {
        std::vector<std::wstring> listed;
        for (const AudioDevice& device : data->playbackDevices) listed.push_back(device.id);
        return listed;
    };
    std::vector<std::wstring> expected = active;
    expected.insert(expected.end(), disabled.begin(), disabled.end());
    for (int rebuild = 0; rebuild < 10; ++rebuild) {
        RefreshPlayback();
        ASSERT_EQ(ids(), expected) << "rebuild " << rebuild;
    }

    system.AddEndpoint(eRender, Endpoint(L"plugged"));
    RefreshPlayback();
    expected.insert(expected.begin() + static_cast<long>(active.size()), L"plugged");
    EXPECT_EQ(ids(), expected);
}

struct DefaultsCase {
    const char* label;
    std::wstring defaults[3];  // by role; empty: none
    std::optional<ERole> failedLookup;
    const char* summary;
};

class DefaultFlagsTest : public RefreshDevicesTest,
                         public testing::WithParamInterface<DefaultsCase> {};

TEST_P(DefaultFlagsTest, FollowTheSystemsDefaultPerRoleSilently) {
    const DefaultsCase& c = GetParam();
    for (const wchar_t* id : {L"a", L"b", L"c"}) system.AddEndpoint(eRender, Endpoint(id));
    for (ERole role : {eConsole, eMultimedia, eCommunications}) {
        system.SetDefault(eRender, role, c.defaults[role]);
    }
    if (c.failedLookup) system.FailDefaultLookup(eRender, *c.failedLookup, E_NOTFOUND);
    EXPECT_EQ(RefreshPlayback(), "");
    EXPECT_EQ(Summary(data->playbackDevices), c.summary);
}

INSTANTIATE_TEST_SUITE_P(
    Roles, DefaultFlagsTest,
    testing::Values(
        DefaultsCase{"one_holds_all_three", {L"b", L"b", L"b"}, {}, "a:1:--- b:1:CMX c:1:---"},
        DefaultsCase{"one_role_each", {L"c", L"a", L"b"}, {}, "a:1:-M- b:1:--X c:1:C--"},
        DefaultsCase{"no_communications_default", {L"a", L"a", L""}, {}, "a:1:CM- b:1:--- c:1:---"},
        DefaultsCase{"failed_lookup", {L"a", L"a", L"a"}, eMultimedia, "a:1:C-X b:1:--- c:1:---"}),
    [](const auto& info) { return info.param.label; });

class OtherListTest : public RefreshDevicesTest, public testing::WithParamInterface<EDataFlow> {};

TEST_P(OtherListTest, RebuildingOneListLeavesTheOtherUntouched) {
    system.AddEndpoint(eRender, Endpoint(L"speakers"));
    system.AddEndpoint(eCapture, Endpoint(L"mic"));
    RefreshBoth();
    const EDataFlow rebuilt = GetParam();
    auto& rebuiltList = rebuilt == eRender ? data->playbackDevices : data->recordingDevices;
    auto& otherList = rebuilt == eRender ? data->recordingDevices : data->playbackDevices;
    const IMMDevice* otherDevice = otherList[0].device;
    const std::string otherBefore = Summary(otherList);

    system.AddEndpoint(eRender, Endpoint(L"headphones"));
    system.AddEndpoint(eCapture, Endpoint(L"line-in"));
    system.ClearLog();
    data->RefreshDevices(rebuiltList, rebuilt);

    EXPECT_EQ(rebuiltList.size(), 2u);
    ASSERT_EQ(otherList.size(), 1u);
    EXPECT_EQ(otherList[0].device, otherDevice);
    EXPECT_EQ(Summary(otherList), otherBefore);
    EXPECT_EQ(system.Enumerations(), std::vector<EDataFlow>{rebuilt});
}

INSTANTIATE_TEST_SUITE_P(Flows, OtherListTest, testing::Values(eRender, eCapture));

TEST_F(RefreshDevicesTest, RebuildingTwiceGivesTheSameRecordsAndReleasesTheOldOnes) {
    for (const wchar_t* id : {L"a", L"b"}) system.AddEndpoint(eRender, Endpoint(id));
    system.AddEndpoint(eRender, Endpoint(L"c", DEVICE_STATE_DISABLED));
    system.SetDefault(eRender, eConsole, L"b");
    auto records = [&] {
        std::vector<std::string> entries;
        for (const AudioDevice& device : data->playbackDevices) {
            entries.push_back(std::string(device.id.begin(), device.id.end()) + ':' + device.name +
                              ':' + std::to_string(device.state) + ':' + Flags(device));
        }
        return entries;
    };
    RefreshPlayback();
    const std::vector<std::string> first = records();
    const int liveAfterFirst = system.LiveObjects();
    RefreshPlayback();
    EXPECT_THAT(records(), testing::UnorderedElementsAreArray(first));
    EXPECT_EQ(system.LiveObjects(), liveAfterFirst);
}

}  // namespace
