// CPU time of one interface frame (ImGui's NewFrame, AppDraw, Render) over
// the fake audio system, with n active endpoints split between the playback
// and the recording list. No window: the frame is what AppDraw costs.
#include <string>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "audio/device_lock.h"
#include "desktop/application_data.h"
#include "ui/app_draw.h"
#include "support/fake_audio_system.h"
#include "ui/fonts.h"

namespace {

void AppDrawFrame(benchmark::State& state) {
    const int endpoints = static_cast<int>(state.range(0));
    FakeAudioSystem system;
    ApplicationData appData;
    AudioData& audio = *appData.audioData;
    audio.endpoints = system.NewService();
    for (int i = 0; i < endpoints; ++i) {
        FakeEndpoint endpoint;
        endpoint.id = "{0.0." + std::to_string(i % 2) + ".00000000}.{" + std::to_string(i) + "}";
        endpoint.name = "Endpoint " + std::to_string(i);
        endpoint.volume = 0.5f;
        endpoint.peak = 0.3f;
        system.AddEndpoint(i % 2 == 0 ? Flow::playback : Flow::recording, endpoint);
    }
    {
        DeviceLockGuard guard(audio.lock);
        audio.RefreshDevices(audio.playbackDevices, Flow::playback);
        audio.RefreshDevices(audio.recordingDevices, Flow::recording);
    }

    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(600, 4000);  // every row on screen
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    LoadFonts(OVIQUEL_FONT_DIR);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

    DrawData drawData;
    for (auto _ : state) {
        ImGui::NewFrame();
        AppDraw(drawData, appData);
        ImGui::Render();
    }
    benchmark::DoNotOptimize(drawData.height);
    ImGui::DestroyContext();
}

BENCHMARK(AppDrawFrame)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
