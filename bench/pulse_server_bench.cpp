// The endpoint model over a real sound server (bench/pulse_server_bench.sh
// starts one with 32 null sinks and 2 sources): a rebuild of the playback
// list (target: within 30 ms), and one frame's peak and volume readings of 32
// active endpoints (target: within 20 us, with no system call).
//
// With --frames N it runs only N frames of readings between two markers, for
// strace to count the system calls the reading thread makes in between:
//   write(-1, "frames-begin", 12) ... write(-1, "frames-end", 10)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include "audio/audio_data.h"

namespace {

// The program's start-up audio steps.
std::shared_ptr<AudioData> ConnectedModel() {
    auto audio = std::make_shared<AudioData>();
    StartAudio(audio);
    if (audio->endpoints == nullptr) {
        std::fprintf(stderr, "no sound server\n");
        std::exit(1);
    }
    return audio;
}

// One frame of the device table's readings: peak, volume and mute.
float ReadFrame(AudioData& audio) {
    DeviceLockGuard guard(audio.lock);
    float sum = 0.0f;
    for (const AudioDevice& device : audio.playbackDevices) {
        if (device.state != EndpointState::active) continue;
        sum += ReadPeak(device) + ReadVolume(device) + (ReadMute(device) ? 1.0f : 0.0f);
    }
    return sum;
}

// Reads as a shown window does until every meter's stream is open and sending.
void WarmUp(AudioData& audio) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        ReadFrame(audio);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

void RefreshPlayback(benchmark::State& state) {
    auto audio = ConnectedModel();
    for (auto _ : state) {
        audio->RefreshDevices(audio->playbackDevices, Flow::playback);
        benchmark::DoNotOptimize(audio->playbackDevices.data());
    }
    state.counters["endpoints"] = static_cast<double>(audio->playbackDevices.size());
}
BENCHMARK(RefreshPlayback)->Unit(benchmark::kMillisecond);

void PeakAndVolumeFrame(benchmark::State& state) {
    auto audio = ConnectedModel();
    WarmUp(*audio);
    for (auto _ : state) benchmark::DoNotOptimize(ReadFrame(*audio));
    state.counters["endpoints"] = static_cast<double>(audio->playbackDevices.size());
}
BENCHMARK(PeakAndVolumeFrame)->Unit(benchmark::kMicrosecond);

int CountedFrames(long frames) {
    auto audio = ConnectedModel();
    WarmUp(*audio);
    // Markers that strace shows; they fail harmlessly on no descriptor.
    [[maybe_unused]] ssize_t marker = write(-1, "frames-begin", 12);
    float sum = 0.0f;
    for (long i = 0; i < frames; ++i) sum += ReadFrame(*audio);
    marker = write(-1, "frames-end", 10);
    std::printf("%ld frames of %zu endpoints read (%g)\n", frames, audio->playbackDevices.size(),
                sum);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--frames") == 0) {
        return CountedFrames(std::stol(argv[2]));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The model and its listener hold each other, as in the program: no teardown.
    return 0;
}
