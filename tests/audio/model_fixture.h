// A model over the fake audio system, and a compact view of its lists.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_data.h"
#include "audio/audio_notification_listener.h"
#include "support/fake_audio_system.h"

inline FakeEndpoint Endpoint(const std::string& id, uint32_t state = EndpointState::active) {
    FakeEndpoint endpoint;
    endpoint.id = id;
    endpoint.name = "Name " + id;
    endpoint.state = state;
    return endpoint;
}

// A record's default flags as C, M, X (console, multimedia, communications)
// or '-' each, e.g. "CM-".
inline std::string Flags(const AudioDevice& device) {
    return {device.isDefaultConsole ? 'C' : '-', device.isDefaultMultimedia ? 'M' : '-',
            device.isDefaultCommunications ? 'X' : '-'};
}

// "id:state:flags" per record, in list order, e.g. "a:1:CM- b:2:---".
inline std::string Summary(const std::vector<AudioDevice>& list) {
    std::string text;
    for (const AudioDevice& device : list) {
        if (!text.empty()) text += ' ';
        text += std::string(device.id.begin(), device.id.end()) + ':' +
                std::to_string(device.state) + ':' + Flags(device);
    }
    return text;
}

// The same with the records ordered by id, for lists whose records share a
// state and so may come in any order.
inline std::string SummaryById(const std::vector<AudioDevice>& list) {
    std::vector<const AudioDevice*> byId;
    for (const AudioDevice& device : list) byId.push_back(&device);
    std::sort(byId.begin(), byId.end(), [](auto* a, auto* b) { return a->id < b->id; });
    std::string text;
    for (const AudioDevice* device : byId) {
        if (!text.empty()) text += ' ';
        text += std::string(device->id.begin(), device->id.end()) + ':' +
                std::to_string(device->state) + ':' + Flags(*device);
    }
    return text;
}

class ModelTest : public testing::Test {
  protected:
    ModelTest() { data->endpoints = system.NewService(); }

    // Breaks the listener's hold on the model so that everything handed out
    // can be seen to come back.
    void TearDown() override {
        if (data->endpoints != nullptr) data->endpoints->StopListening();
        data->listener.reset();
        data.reset();
        EXPECT_EQ(system.LiveObjects(), 0);
    }

    // Registers a listener the way application start does.
    void Listen() {
        data->listener = std::make_shared<AudioNotificationListener>(data);
        ASSERT_EQ(data->endpoints->Listen(data->listener), 0);
    }

    void RefreshBoth() {
        data->RefreshDevices(data->playbackDevices, Flow::playback);
        data->RefreshDevices(data->recordingDevices, Flow::recording);
    }

    FakeAudioSystem system;
    std::shared_ptr<AudioData> data = std::make_shared<AudioData>();
};
