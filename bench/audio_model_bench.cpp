// The model's costs on the fake audio system: a rebuild of 64 endpoints
// (target: within 2 ms), and one frame's peak and volume readings of 32
// active endpoints.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "audio/audio_data.h"
#include "support/fake_audio_system.h"

namespace {

// A flow of count endpoints, one in four disabled, the first the default for
// every role.
std::shared_ptr<AudioData> ModelOver(FakeAudioSystem& system, int count, int disabledEvery) {
    for (int i = 0; i < count; ++i) {
        FakeEndpoint endpoint;
        endpoint.id = "{0.0.0.00000000}.{endpoint-" + std::to_string(i) + "}";
        endpoint.name = "Speakers " + std::to_string(i) + " (High Definition Audio Device)";
        endpoint.state = disabledEvery > 0 && i % disabledEvery == disabledEvery - 1
                             ? EndpointState::disabled
                             : EndpointState::active;
        endpoint.volume = 0.5f;
        endpoint.peak = 0.25f;
        system.AddEndpoint(Flow::playback, endpoint);
        if (i == 0) {
            for (Role role : {Role::console, Role::multimedia, Role::communications}) {
                system.SetDefault(Flow::playback, role, endpoint.id);
            }
        }
    }
    auto data = std::make_shared<AudioData>();
    data->endpoints = system.NewService();
    return data;
}

void RefreshDevices64(benchmark::State& state) {
    FakeAudioSystem system;
    auto data = ModelOver(system, 64, 4);
    for (auto _ : state) {
        data->RefreshDevices(data->playbackDevices, Flow::playback);
        benchmark::DoNotOptimize(data->playbackDevices.data());
    }
    state.counters["endpoints"] = static_cast<double>(data->playbackDevices.size());
}
BENCHMARK(RefreshDevices64)->Unit(benchmark::kMicrosecond);

// What the device table reads each frame: under the lock, the peak and the
// volume of every active record.
void ReadPeakAndVolume32(benchmark::State& state) {
    FakeAudioSystem system;
    auto data = ModelOver(system, 32, 0);
    data->RefreshDevices(data->playbackDevices, Flow::playback);
    for (auto _ : state) {
        DeviceLockGuard guard(data->lock);
        float sum = 0.0f;
        for (const AudioDevice& device : data->playbackDevices) {
            if (device.state != EndpointState::active) continue;
            sum += ReadPeak(device) + ReadVolume(device);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["endpoints"] = static_cast<double>(data->playbackDevices.size());
}
BENCHMARK(ReadPeakAndVolume32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
