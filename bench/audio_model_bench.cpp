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
        endpoint.id = L"{0.0.0.00000000}.{endpoint-" + std::to_wstring(i) + L"}";
        endpoint.name = L"Speakers " + std::to_wstring(i) + L" (High Definition Audio Device)";
        endpoint.state = disabledEvery > 0 && i % disabledEvery == disabledEvery - 1
                             ? DEVICE_STATE_DISABLED
                             : DEVICE_STATE_ACTIVE;
        endpoint.volume = 0.5f;
        endpoint.peak = 0.25f;
        system.AddEndpoint(eRender, endpoint);
        if (i == 0) {
            for (ERole role : {eConsole, eMultimedia, eCommunications}) {
                system.SetDefault(eRender, role, endpoint.id);
            }
        }
    }
    auto data = std::make_shared<AudioData>();
    data->enumerator = system.CreateEnumerator();
    return data;
}

void RefreshDevices64(benchmark::State& state) {
    FakeAudioSystem system;
    auto data = ModelOver(system, 64, 4);
    for (auto _ : state) {
        data->RefreshDevices(data->playbackDevices, eRender);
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
    data->RefreshDevices(data->playbackDevices, eRender);
    for (auto _ : state) {
        DeviceLockGuard guard(data->lock);
        float sum = 0.0f;
        for (const AudioDevice& device : data->playbackDevices) {
            if (device.state != DEVICE_STATE_ACTIVE) continue;
            sum += ReadPeak(device) + ReadVolume(device);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["endpoints"] = static_cast<double>(data->playbackDevices.size());
}
BENCHMARK(ReadPeakAndVolume32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
