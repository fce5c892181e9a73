// The table reads the records in place while the listener edits them on the
// sound system's threads: under ThreadSanitizer, a row loop that did not
// hold the model's lock shows up as a data race here.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "audio/audio_notification_listener.h"
#include "interface_scene.h"

namespace {

const std::wstring speakers = L"{0.0.0.00000000}.{speakers}";
const std::wstring headphones = L"{0.0.0.00000000}.{headphones}";
const std::wstring hdmi = L"{0.0.0.00000000}.{hdmi}";

TEST(DeviceWindowThreads, RowsAreDrawnWhileTheListenerEditsThem) {
    InterfaceScene scene;
    scene.appData.showDisabledDevices = true;
    scene.Add(eRender, speakers, L"Speakers");
    scene.Add(eRender, headphones, L"Headphones");
    scene.Add(eRender, hdmi, L"HDMI");
    scene.Refresh();
    auto* listener = new AudioNotificationListener(scene.appData.audioData);
    scene.audio.listener = listener;
    ASSERT_EQ(scene.audio.enumerator->RegisterEndpointNotificationCallback(listener), S_OK);

    std::atomic<bool> stop{false};
    std::thread notifications([&] {
        for (int i = 0; !stop; ++i) {
            const std::wstring& next = i % 2 == 0 ? speakers : headphones;
            scene.system.NotifyDefaultChanged(eRender, eConsole, next.c_str());
            scene.system.NotifyStateChanged(
                hdmi, i % 2 == 0 ? DEVICE_STATE_DISABLED : DEVICE_STATE_ACTIVE);
        }
    });
    for (int frame = 0; frame < 200; ++frame) scene.ui.Frame();
    stop = true;
    notifications.join();

    scene.audio.enumerator->UnregisterEndpointNotificationCallback(listener);
    scene.audio.listener = nullptr;
    listener->Release();  // its share of the model goes with it
}

}  // namespace
