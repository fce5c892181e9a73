// CPU time of one interface frame (ImGui's NewFrame, AppDraw, Render) over
// the fake audio system, with n active endpoints split between the playback
// and the recording list. No window: the frame is what AppDraw costs. The
// names are ASCII, drawn from the atlas's glyphs, or Arabic, each a shaped
// line of its own where the platform shapes text (set up once, before the
// frames, as the host's prepare step does).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "audio/device_lock.h"
#include "desktop/application_data.h"
#include "ui/app_draw.h"
#include "support/fake_audio_system.h"
#include "ui/fonts.h"

namespace {

void Frames(benchmark::State& state, bool arabic) {
    const int endpoints = static_cast<int>(state.range(0));
    FakeAudioSystem system;
    ApplicationData appData;
    AudioData& audio = *appData.audioData;
    audio.endpoints = system.NewService();
    for (int i = 0; i < endpoints; ++i) {
        FakeEndpoint endpoint;
        endpoint.id = "{0.0." + std::to_string(i % 2) + ".00000000}.{" + std::to_string(i) + "}";
        // "Speaker n" in Arabic.
        endpoint.name = (arabic ? "\u0645\u0643\u0628\u0631 \u0627\u0644\u0635\u0648\u062A " : "Endpoint ") +
                        std::to_string(i);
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
    std::vector<std::string> names;
    for (const auto* list : {&audio.playbackDevices, &audio.recordingDevices}) {
        for (const AudioDevice& device : *list) names.push_back(device.name);
    }
    if (arabic) CoverNames(names);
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

void AppDrawFrame(benchmark::State& state) {
    Frames(state, false);
}
void AppDrawFrameShapedNames(benchmark::State& state) {
    Frames(state, true);
}

BENCHMARK(AppDrawFrame)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(AppDrawFrameShapedNames)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
