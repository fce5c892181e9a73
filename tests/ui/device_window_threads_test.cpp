// The table reads the records in place while the listener edits them on the
// sound system's threads: under ThreadSanitizer, a row loop that did not
// hold the model's lock shows up as a data race here.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "audio/audio_notification_listener.h"
#include "interface_scene.h"

namespace {

const std::string speakers = "{0.0.0.00000000}.{speakers}";
const std::string headphones = "{0.0.0.00000000}.{headphones}";
const std::string hdmi = "{0.0.0.00000000}.{hdmi}";

TEST(DeviceWindowThreads, RowsAreDrawnWhileTheListenerEditsThem) {
    InterfaceScene scene;
    scene.appData.showDisabledDevices = true;
    scene.Add(Flow::playback, speakers, "Speakers");
    scene.Add(Flow::playback, headphones, "Headphones");
    scene.Add(Flow::playback, hdmi, "HDMI");
    scene.Refresh();
    scene.audio.listener = std::make_shared<AudioNotificationListener>(scene.appData.audioData);
    ASSERT_EQ(scene.audio.endpoints->Listen(scene.audio.listener), 0);

    std::atomic<bool> stop{false};
    std::thread notifications([&] {
        for (int i = 0; !stop; ++i) {
            const std::string& next = i % 2 == 0 ? speakers : headphones;
            scene.system.NotifyDefaultChanged(Flow::playback, Role::console, next);
            scene.system.NotifyStateChanged(
                hdmi, i % 2 == 0 ? EndpointState::disabled : EndpointState::active);
        }
    });
    for (int frame = 0; frame < 200; ++frame) scene.ui.Frame();
    stop = true;
    notifications.join();

    scene.audio.endpoints->StopListening();
    scene.audio.listener.reset();  // its share of the model goes with it
}

}  // namespace
