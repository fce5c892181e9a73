/*
 * Checks RefreshDevices, which rebuilds one flow's list from the system: which endpoints are
 * listed and in what order, what each record holds, and what is printed when a call fails. A test
 * sets up endpoints, defaults and faults in the fake system, rebuilds, and compares the list and
 * the captured output. Faults differ in reach: one on the collection empties the list, one on
 * fetching an endpoint drops that endpoint, and a later one costs a record only what that call
 * would have given.
 */
#include <gtest/gtest.h>

#include <optional>

#include "model_fixture.h"

namespace {

constexpr AudioResult fault = failCode;  // prints as 80004005

class RefreshDevicesTest : public ModelTest {
  protected:
    // Rebuilds the playback list and returns what it printed.
    std::string RefreshPlayback() {
        // Failures are reported on stdout, so the output is part of what is tested. GoogleTest
        // allows one stdout capture at a time, so callers must not have one open around this call.
        testing::internal::CaptureStdout();
        data->RefreshDevices(data->playbackDevices, Flow::playback);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(RefreshDevicesTest, EmptyFlowGivesAnEmptyListAndPrintsNothing) {
    // Both endpoints exist but neither belongs in the playback list: one is of the other flow and
    // one is not present.
    system.AddEndpoint(Flow::recording, Endpoint("mic"));
    system.AddEndpoint(Flow::playback, Endpoint("gone", EndpointState::notPresent));
    EXPECT_EQ(RefreshPlayback(), "");
    EXPECT_TRUE(data->playbackDevices.empty());
}

// Chosen behaviour: start-up has already reported the missing service, so
// a rebuild without one empties the list silently.
TEST_F(RefreshDevicesTest, WithoutAServiceTheListIsEmptiedAndNothingPrinted) {
    system.AddEndpoint(Flow::playback, Endpoint("a"));
    RefreshPlayback();
    // The list must hold something first, or finding it empty after the service is gone would
    // prove nothing.
    ASSERT_EQ(data->playbackDevices.size(), 1u);
    data->endpoints.reset();
    EXPECT_EQ(RefreshPlayback(), "");
    EXPECT_TRUE(data->playbackDevices.empty());
}

TEST_F(RefreshDevicesTest, RecordsCarryIdNameStateAndControls) {
    FakeEndpoint speakers = Endpoint("{0.0.0.00000000}.{speakers}");
    speakers.name = "Lautsprecher \u00e9";
    system.AddEndpoint(Flow::playback, speakers);
    EXPECT_EQ(RefreshPlayback(), "");
    ASSERT_EQ(data->playbackDevices.size(), 1u);
    const AudioDevice& record = data->playbackDevices[0];
    EXPECT_EQ(record.id, "{0.0.0.00000000}.{speakers}");
    // The name is held as UTF-8: the single character U+00E9 is the two bytes c3 a9.
    EXPECT_EQ(record.name, "Lautsprecher \xc3\xa9");
    EXPECT_EQ(record.state, uint32_t{EndpointState::active});
    EXPECT_NE(record.endpoint, nullptr);
    EXPECT_TRUE(HasVolume(record));
    EXPECT_TRUE(HasMeter(record));
}

// Two ways for a name to be unusable without any call failing: there is none, or the stored value
// is not text.
struct NameCase {
    const char* label;
    std::optional<std::string> name;
    bool nameIsText;
};

class UnknownNameTest : public RefreshDevicesTest, public testing::WithParamInterface<NameCase> {};

TEST_P(UnknownNameTest, IsListedAsUnknownWithoutALine) {
    FakeEndpoint endpoint = Endpoint("a");
    endpoint.name = GetParam().name;
    endpoint.nameIsText = GetParam().nameIsText;
    system.AddEndpoint(Flow::playback, endpoint);
    // Nothing is printed because no call failed. A failing read of the name also gives "Unknown",
    // but prints a line; EndpointFaultTest covers that.
    EXPECT_EQ(RefreshPlayback(), "");
    ASSERT_EQ(data->playbackDevices.size(), 1u);
    EXPECT_EQ(data->playbackDevices[0].name, "Unknown");
}

INSTANTIATE_TEST_SUITE_P(Names, UnknownNameTest,
                         testing::Values(NameCase{"absent", std::nullopt, true},
                                         NameCase{"not_text", "Speakers", false}),
                         [](const auto& info) { return info.param.label; });

TEST_F(RefreshDevicesTest, EndpointThatCannotBeHadIsLeftOutAndTheOthersKept) {
    for (const char* id : {"d0", "d1", "d2", "d3"})
        system.AddEndpoint(Flow::playback, Endpoint(id));
    EndpointFaults faults;
    faults.item = fault;
    system.SetFaults("d2", faults);
    // The number in the line is the zero-based position in the system's collection, so the third
    // endpoint, d2, is device 2. The loop goes on after it, and d3 is still listed.
    EXPECT_EQ(RefreshPlayback(), "Failed to get device 2: 80004005\n");
    EXPECT_EQ(Summary(data->playbackDevices), "d0:1:--- d1:1:--- d3:1:---");
}

// Every later failure prints its line and keeps the record with what the
// failing step left. The fault sits on the second of three endpoints, which
// is also the default for every role.
struct EndpointFaultCase {
    const char* label;
    // Names the field of EndpointFaults to set, so that one test body can make any of the calls
    // fail.
    AudioResult EndpointFaults::*call;
    const char* line;
    std::string id;
    std::string name;
    // The state expected in the record; 0 where it could not be read.
    uint32_t state;
    bool hasVolume;
    bool hasMeter;
    const char* flags;
};

class EndpointFaultTest : public RefreshDevicesTest,
                          public testing::WithParamInterface<EndpointFaultCase> {};

TEST_P(EndpointFaultTest, PrintsItsLineAndKeepsTheRecord) {
    const EndpointFaultCase& c = GetParam();
    for (const char* id : {"d0", "d1", "d2"}) system.AddEndpoint(Flow::playback, Endpoint(id));
    for (Role role : {Role::console, Role::multimedia, Role::communications})
        system.SetDefault(Flow::playback, role, "d1");
    EndpointFaults faults;
    // Just the one call named by the case fails, so each difference from a full record comes from
    // it.
    faults.*c.call = fault;
    system.SetFaults("d1", faults);

    // The whole output is compared, so a second line from a step that should have gone on quietly
    // fails the test too.
    EXPECT_EQ(RefreshPlayback(), c.line);
    ASSERT_EQ(data->playbackDevices.size(), 3u);
    const AudioDevice* record = nullptr;
    for (const AudioDevice& device : data->playbackDevices) {
        // The record is looked for by both its expected fields, since a fault may blank the id or
        // replace the name; with an unread id, d1 is found as an empty id with "Name d1".
        if (device.name == c.name && device.id == c.id) record = &device;
    }
    // Has to stop the test, as the checks below dereference the record.
    ASSERT_NE(record, nullptr) << Summary(data->playbackDevices);
    EXPECT_EQ(record->state, c.state);
    // The endpoint was fetched before the failing call, so the record holds it in every one of
    // these cases.
    EXPECT_NE(record->endpoint, nullptr);
    EXPECT_EQ(HasVolume(*record), c.hasVolume);
    EXPECT_EQ(HasMeter(*record), c.hasMeter);
    EXPECT_EQ(Flags(*record), c.flags);
}

// Each row breaks one call on d1, at position 1, and lists everything the record should still
// hold. Without its state the record stays in the list with state 0; without its volume control it
// keeps the meter, and the other way round. The flags stay "CMX" wherever the id was read, because
// defaults are matched by id. The lines are compared in full, so a change to the model's wording
// has to be made here as well.
INSTANTIATE_TEST_SUITE_P(
    Calls, EndpointFaultTest,
    testing::Values(
        // An unread id is empty, which matches no default.
        EndpointFaultCase{"id", &EndpointFaults::getId, "Failed to get device id 1: 80004005\n", "",
                          "Name d1", 1, true, true, "---"},
        EndpointFaultCase{"property_store", &EndpointFaults::openPropertyStore,
                          "Failed to open device 1prop store: 80004005\n", "d1", "Unknown", 1, true,
                          true, "CMX"},
        EndpointFaultCase{"name", &EndpointFaults::readName,
                          "Failed to read name of device 1: 80004005\n", "d1", "Unknown", 1, true,
                          true, "CMX"},
        EndpointFaultCase{"state", &EndpointFaults::readState,
                          "Failed to reat state of device 1: 80004005\n", "d1", "Name d1", 0, true,
                          true, "CMX"},
        EndpointFaultCase{"volume", &EndpointFaults::activateVolume,
                          "Failed to get audio endpoint volume interface: 80004005\n", "d1",
                          "Name d1", 1, false, true, "CMX"},
        EndpointFaultCase{"meter", &EndpointFaults::activateMeter,
                          "Failed to get audio meter interface: 80004005\n", "d1", "Name d1", 1,
                          true, false, "CMX"}),
    [](const auto& info) { return info.param.label; });

struct CollectionFaultCase {
    const char* label;
    // The member of the fake that makes the enumeration or the count fail for one flow.
    void (FakeAudioSystem::*fail)(Flow, AudioResult);
    const char* line;
};

class CollectionFaultTest : public RefreshDevicesTest,
                            public testing::WithParamInterface<CollectionFaultCase> {};

TEST_P(CollectionFaultTest, LeavesTheListEmptyAfterOneLine) {
    system.AddEndpoint(Flow::playback, Endpoint("a"));
    // A first rebuild that works puts a in the list, so the failing one has to remove an old
    // record and not just add none.
    RefreshPlayback();
    (system.*GetParam().fail)(Flow::playback, fault);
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
    // States are mixed on purpose: in the order of adding, off1 would come first and the unplugged
    // endpoint third.
    system.AddEndpoint(Flow::playback, Endpoint("off1", EndpointState::disabled));
    system.AddEndpoint(Flow::playback, Endpoint("on1"));
    system.AddEndpoint(Flow::playback, Endpoint("unplugged", EndpointState::unplugged));
    system.AddEndpoint(Flow::playback, Endpoint("off2", EndpointState::disabled));
    system.AddEndpoint(Flow::playback, Endpoint("absent", EndpointState::notPresent));
    system.AddEndpoint(Flow::playback, Endpoint("on2"));
    RefreshPlayback();
    // Records of equal state keep the system's order.
    EXPECT_EQ(Summary(data->playbackDevices), "on1:1:--- on2:1:--- off1:2:--- off2:2:---");
}

// Past sixteen records an unstable sort reorders equal ones; one endpoint more
// must not move the others either.
TEST_F(RefreshDevicesTest, ManyRecordsKeepTheSystemsOrderAcrossRebuildsAndAPlug) {
    // Every third index is disabled, starting with 0: of 40 endpoints, 14 are disabled and 26
    // active. The expected list is e1, e2, e4 and so on up to e38, then e0, e3 up to e39.
    std::vector<std::string> active, disabled;
    for (int i = 0; i < 40; ++i) {
        const std::string id = "e" + std::to_string(i);
        const bool off = i % 3 == 0;
        system.AddEndpoint(Flow::playback,
                           Endpoint(id, off ? EndpointState::disabled : EndpointState::active));
        (off ? disabled : active).push_back(id);
    }
    auto ids = [&] {
        std::vector<std::string> listed;
        for (const AudioDevice& device : data->playbackDevices) listed.push_back(device.id);
        return listed;
    };
    std::vector<std::string> expected = active;
    expected.insert(expected.end(), disabled.begin(), disabled.end());
    // Rebuilding over and over shows that the order comes from the system each time and does not
    // drift with what the list held before.
    for (int rebuild = 0; rebuild < 10; ++rebuild) {
        RefreshPlayback();
        ASSERT_EQ(ids(), expected) << "rebuild " << rebuild;
    }

    system.AddEndpoint(Flow::playback, Endpoint("plugged"));
    RefreshPlayback();
    // The new endpoint is active and last in the system's order, so it belongs at index 26, after
    // e38 and before e0, with the others in the order they had.
    expected.insert(expected.begin() + static_cast<long>(active.size()), "plugged");
    EXPECT_EQ(ids(), expected);
}

struct DefaultsCase {
    const char* label;
    std::string defaults[3];  // by role; empty: none
    std::optional<Role> failedLookup;
    // The flags expected for all three endpoints, so a flag left on the wrong one is seen too.
    const char* summary;
};

class DefaultFlagsTest : public RefreshDevicesTest,
                         public testing::WithParamInterface<DefaultsCase> {};

TEST_P(DefaultFlagsTest, FollowTheSystemsDefaultPerRoleSilently) {
    const DefaultsCase& c = GetParam();
    for (const char* id : {"a", "b", "c"}) system.AddEndpoint(Flow::playback, Endpoint(id));
    for (Role role : {Role::console, Role::multimedia, Role::communications}) {
        // The role's value is the index into defaults: console 0, multimedia 1, communications 2.
        system.SetDefault(Flow::playback, role, c.defaults[static_cast<int>(role)]);
    }
    // The default itself stays set and only its lookup fails, so a missing flag can come only from
    // the failure.
    if (c.failedLookup) system.FailDefaultLookup(Flow::playback, *c.failedLookup, notFound);
    // A role without a default is an ordinary state of the system, so not even the failed lookup
    // prints a line.
    EXPECT_EQ(RefreshPlayback(), "");
    EXPECT_EQ(Summary(data->playbackDevices), c.summary);
}

// In "one_role_each" the ids are given in role order: c is the console default, a multimedia and b
// communications, hence "-M-" on a, "--X" on b and "C--" on c. In "failed_lookup" a is the default
// for all three roles but loses M, while the lookups for the other two still count.
INSTANTIATE_TEST_SUITE_P(
    Roles, DefaultFlagsTest,
    testing::Values(
        DefaultsCase{"one_holds_all_three", {"b", "b", "b"}, {}, "a:1:--- b:1:CMX c:1:---"},
        DefaultsCase{"one_role_each", {"c", "a", "b"}, {}, "a:1:-M- b:1:--X c:1:C--"},
        DefaultsCase{"no_communications_default", {"a", "a", ""}, {}, "a:1:CM- b:1:--- c:1:---"},
        DefaultsCase{
            "failed_lookup", {"a", "a", "a"}, Role::multimedia, "a:1:C-X b:1:--- c:1:---"}),
    [](const auto& info) { return info.param.label; });

class OtherListTest : public RefreshDevicesTest, public testing::WithParamInterface<Flow> {};

TEST_P(OtherListTest, RebuildingOneListLeavesTheOtherUntouched) {
    system.AddEndpoint(Flow::playback, Endpoint("speakers"));
    system.AddEndpoint(Flow::recording, Endpoint("mic"));
    RefreshBoth();
    const Flow rebuilt = GetParam();
    auto& rebuiltList = rebuilt == Flow::playback ? data->playbackDevices : data->recordingDevices;
    auto& otherList = rebuilt == Flow::playback ? data->recordingDevices : data->playbackDevices;
    // The address is kept because an untouched list has the very same handle; a list rebuilt with
    // equal records could still pass the comparison of summaries.
    const EndpointHandle* otherEndpoint = otherList[0].endpoint.get();
    const std::string otherBefore = Summary(otherList);

    // Both flows gain an endpoint, so rebuilding the wrong list, or both, would show as a second
    // record in the other one.
    system.AddEndpoint(Flow::playback, Endpoint("headphones"));
    system.AddEndpoint(Flow::recording, Endpoint("line-in"));
    system.ClearLog();
    data->RefreshDevices(rebuiltList, rebuilt);

    EXPECT_EQ(rebuiltList.size(), 2u);
    ASSERT_EQ(otherList.size(), 1u);
    EXPECT_EQ(otherList[0].endpoint.get(), otherEndpoint);
    EXPECT_EQ(Summary(otherList), otherBefore);
    // The log was cleared after the first rebuilds, so this is the one enumeration of the rebuild
    // under test, and of its own flow.
    EXPECT_EQ(system.Enumerations(), std::vector<Flow>{rebuilt});
}

INSTANTIATE_TEST_SUITE_P(Flows, OtherListTest, testing::Values(Flow::playback, Flow::recording));

TEST_F(RefreshDevicesTest, RebuildingTwiceGivesTheSameRecordsAndReleasesTheOldOnes) {
    for (const char* id : {"a", "b"}) system.AddEndpoint(Flow::playback, Endpoint(id));
    system.AddEndpoint(Flow::playback, Endpoint("c", EndpointState::disabled));
    system.SetDefault(Flow::playback, Role::console, "b");
    // Like Summary but with the name added, so that a name lost in the second rebuild would be
    // noticed.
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
    // Counts what the fake has handed out and not got back. The second rebuild makes a new set of
    // records, so an equal count afterwards means that the first set was given back in full.
    const int liveAfterFirst = system.LiveObjects();
    RefreshPlayback();
    EXPECT_THAT(records(), testing::UnorderedElementsAreArray(first));
    EXPECT_EQ(system.LiveObjects(), liveAfterFirst);
}

}  // namespace
