// The window host on a real X server with a real Vulkan driver: the order of
// the callbacks, the resize on request and what reaches the screen. Each test
// ends by closing the window from a callback, or at its deadline.
#include "window/app_window.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/linux/ui_queue.h"
#include "window/vulkan_context.h"

// GLFW's X11 access; its own header also wants the XRandR headers.
extern "C" Display* glfwGetX11Display();
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Each test runs in a directory of its own, where ImGui writes "imgui.ini".
class AppWindowHostTest : public testing::Test {
  protected:
    void SetUp() override {
        previous = fs::current_path();
        char pattern[] = "/tmp/oviquel-host-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        fs::current_path(directory);
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(directory);
    }

    // Closes the window once the deadline has passed, so that a condition
    // that never comes fails the test instead of hanging it.
    static bool CloseWhenLate(GLFWwindow* window, Clock::time_point deadline) {
        if (Clock::now() < deadline) return false;
        glfwSetWindowShouldClose(window, GLFW_TRUE);
        return true;
    }

    bool IniWritten() const { return fs::exists(directory / "imgui.ini"); }

    fs::path previous;
    fs::path directory;
};

TEST_F(AppWindowHostTest, CallsInitOnceDrawEachFrameThenCleanupBeforeTheIniIsWritten) {
    std::vector<std::string> calls;
    AppWindow host;
    host.initCallback = [&](DrawData& data) {
        calls.push_back("init");
        ASSERT_NE(data.window, nullptr);
        for (float channel : data.clearColor) EXPECT_EQ(channel, 0.0f);
        EXPECT_EQ(data.width, 600.0f);
        EXPECT_EQ(data.height, 400.0f);
        EXPECT_EQ(glfwGetWindowAttrib(data.window, GLFW_VISIBLE), GLFW_FALSE);
        EXPECT_NE(ImGui::GetCurrentContext(), nullptr);
    };
    host.drawCallback = [&](DrawData& data) {
        calls.push_back("draw");
        EXPECT_EQ(glfwGetWindowAttrib(data.window, GLFW_VISIBLE), GLFW_TRUE);
        if (calls.size() == 4) glfwSetWindowShouldClose(data.window, GLFW_TRUE);
    };
    host.cleanupCallback = [&](DrawData&) {
        calls.push_back("cleanup");
        EXPECT_NE(ImGui::GetCurrentContext(), nullptr);
        EXPECT_FALSE(IniWritten());
    };

    EXPECT_EQ(host.Run(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"init", "draw", "draw", "draw", "cleanup"}));
    EXPECT_TRUE(IniWritten());
}

TEST_F(AppWindowHostTest, ResizesToTheRequestedHeightAndKeepsTheUsersWidth) {
    enum class Phase { AskFor250Point7, UserDragged, Done } phase = Phase::AskFor250Point7;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    AppWindow host;
    host.drawCallback = [&](DrawData& data) {
        if (CloseWhenLate(data.window, deadline)) return;
        switch (phase) {
            case Phase::AskFor250Point7:
                if (data.width == 600.0f && data.height == 250.0f) {
                    // The user makes the window wider (and taller); only the
                    // height is the interface's.
                    glfwSetWindowSize(data.window, 700, 400);
                    phase = Phase::UserDragged;
                    data.height = 250.0f;
                } else {
                    data.height = 250.7f;
                }
                break;
            case Phase::UserDragged:
                // Done once the swapchain has been rebuilt to the new size too.
                if (data.width == 700.0f && data.height == 250.0f && mainWindowData.Width == 700 &&
                    mainWindowData.Height == 250) {
                    phase = Phase::Done;
                    glfwSetWindowShouldClose(data.window, GLFW_TRUE);
                }
                data.height = 250.0f;
                break;
            case Phase::Done:
                break;
        }
    };

    EXPECT_EQ(host.Run(), 0);
    EXPECT_EQ(phase, Phase::Done);
}

TEST_F(AppWindowHostTest, PresentsNothingWhileMinimised) {
    enum class Phase { Shown, Minimising, Minimised, Restoring, Done } phase = Phase::Shown;
    int passes = 0;
    uint64_t presentedWhenMinimised = 0;
    bool presentedWhileMinimised = false;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    AppWindow host;
    host.drawCallback = [&](DrawData& data) {
        if (CloseWhenLate(data.window, deadline)) return;
        const bool iconified = glfwGetWindowAttrib(data.window, GLFW_ICONIFIED) == GLFW_TRUE;
        const uint64_t presented = presentedFrameCount;
        switch (phase) {
            case Phase::Shown:
                if (++passes == 3) {
                    glfwIconifyWindow(data.window);
                    phase = Phase::Minimising;
                }
                break;
            case Phase::Minimising:
                if (iconified) {
                    presentedWhenMinimised = presented;
                    passes = 0;
                    phase = Phase::Minimised;
                }
                break;
            case Phase::Minimised:
                if (presented != presentedWhenMinimised) presentedWhileMinimised = true;
                if (++passes == 20) {
                    glfwRestoreWindow(data.window);
                    phase = Phase::Restoring;
                }
                break;
            case Phase::Restoring:
                if (!iconified && presented != presentedWhenMinimised) {
                    phase = Phase::Done;
                    glfwSetWindowShouldClose(data.window, GLFW_TRUE);
                }
                break;
            case Phase::Done:
                break;
        }
    };

    EXPECT_EQ(host.Run(), 0);
    EXPECT_FALSE(presentedWhileMinimised);
    EXPECT_EQ(phase, Phase::Done);  // and presenting again once restored
}

// The window's pixel at (x, y) as 8-bit red, green, blue.
struct Pixel {
    int red, green, blue;
};

Pixel ReadPixel(GLFWwindow* window, int x, int y) {
    Display* display = glfwGetX11Display();
    XImage* image = XGetImage(display, glfwGetX11Window(window), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return {-1, -1, -1};
    const unsigned long value = XGetPixel(image, 0, 0);
    auto channel = [value](unsigned long mask) {
        int shift = 0;
        while (((mask >> shift) & 1) == 0) shift++;
        return static_cast<int>((value & mask) >> shift) * 255 / static_cast<int>(mask >> shift);
    };
    const Pixel pixel = {channel(image->red_mask), channel(image->green_mask),
                         channel(image->blue_mask)};
    XDestroyImage(image);
    return pixel;
}

bool Near(Pixel a, Pixel b) {
    return std::abs(a.red - b.red) <= 2 && std::abs(a.green - b.green) <= 2 &&
           std::abs(a.blue - b.blue) <= 2;
}

// One ImGui window of text at pos, over the clear colour.
void DrawProbe(DrawData& data, std::array<float, 4> clear, ImVec2 pos, ImVec2 size) {
    std::copy(clear.begin(), clear.end(), data.clearColor);
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::Begin("Probe");
    ImGui::Text("Oviquel");
    ImGui::End();
}

TEST_F(AppWindowHostTest, PresentsTheInterfaceOverThePremultipliedClearColour) {
    // Half-transparent orange, premultiplied: half red, quarter green.
    const Pixel background = {128, 64, 0};
    bool backgroundSeen = false;
    bool interfaceSeen = false;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    AppWindow host;
    host.drawCallback = [&](DrawData& data) {
        if (CloseWhenLate(data.window, deadline)) return;
        DrawProbe(data, {1.0f, 0.5f, 0.0f, 0.5f}, ImVec2(0, 0), ImVec2(200, 100));

        // What earlier frames put on the screen: the ImGui window's title bar
        // top left, the clear colour bottom right.
        backgroundSeen = Near(ReadPixel(data.window, 500, 300), background);
        interfaceSeen = !Near(ReadPixel(data.window, 100, 5), background);
        if (backgroundSeen && interfaceSeen) glfwSetWindowShouldClose(data.window, GLFW_TRUE);
    };

    EXPECT_EQ(host.Run(), 0);
    EXPECT_TRUE(backgroundSeen);
    EXPECT_TRUE(interfaceSeen);
}

// Once the picture stands still, a pass asks nothing of the X server: no
// round trip for the window's size, focus, pointer or state, and no request
// at all. The connection's request count tells, since every request of GLFW,
// Xlib and the driver's presentation on it counts.
TEST_F(AppWindowHostTest, AStillPassMakesNoRequestToTheXServer) {
    constexpr int wanted = 10;
    int stillPasses = 0;
    unsigned long lastRequest = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    AppWindow host;
    host.drawCallback = [&](DrawData& data) {
        if (CloseWhenLate(data.window, deadline)) return;
        DrawProbe(data, {0.1f, 0.2f, 0.3f, 1.0f}, ImVec2(10, 10), ImVec2(200, 100));
        const unsigned long request = XNextRequest(glfwGetX11Display());
        stillPasses = request == lastRequest ? stillPasses + 1 : 0;
        lastRequest = request;
        if (stillPasses == wanted) {
            glfwSetWindowShouldClose(data.window, GLFW_TRUE);
        } else {
            glfwPostEmptyEvent();  // the next pass at once, with nothing new
        }
    };

    EXPECT_EQ(host.Run(), 0);
    EXPECT_EQ(stillPasses, wanted);
}

TEST_F(AppWindowHostTest, RunsPlatformMessagesEachPassWithAnEmptyDrawSlot) {
    int passes = 0;
    GLFWwindow* window = nullptr;
    std::function<void()> countPass = [&]() {
        if (++passes < 10) {
            PostUiMessage(countPass);
            return;
        }
        // Nobody asked for another size.
        int width = 0, height = 0;
        glfwGetFramebufferSize(window, &width, &height);
        EXPECT_EQ(width, 600);
        EXPECT_EQ(height, 400);
        glfwSetWindowShouldClose(window, GLFW_TRUE);
    };
    AppWindow host;
    host.initCallback = [&](DrawData& data) {
        window = data.window;
        PostUiMessage(countPass);
    };

    EXPECT_EQ(host.Run(), 0);
    EXPECT_EQ(passes, 10);
}

}  // namespace

// The window's whole picture, or nothing if it could not be read.
std::vector<unsigned long> ReadPicture(GLFWwindow* window) {
    int width = 0, height = 0;
    glfwGetWindowSize(window, &width, &height);
    Display* display = glfwGetX11Display();
    XImage* image = XGetImage(display, glfwGetX11Window(window), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    std::vector<unsigned long> picture;
    picture.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) picture.push_back(XGetPixel(image, x, y));
    }
    XDestroyImage(image);
    return picture;
}

// A frame in which only a few triangles move is drawn again only where they
// were and are. What it leaves on the screen must be the picture a whole
// frame of the same draw lists gives, which an expose makes the host draw.
TEST_F(AppWindowHostTest, RedrawingWhatMovedLeavesThePictureOfAWholeFrame) {
    enum class Phase { Moving, Settling, Exposed, Redrawn, Done } phase = Phase::Moving;
    int frame = 0;
    std::vector<unsigned long> previous, afterMoves, afterExpose;
    uint64_t presentedAtExpose = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    AppWindow host;
    host.drawCallback = [&](DrawData& data) {
        if (CloseWhenLate(data.window, deadline)) return;
        // Translucent shapes over a translucent window over a translucent
        // clear colour: a redraw that blended over the old picture, or
        // missed a pixel of it, would show.
        DrawProbe(data, {0.2f, 0.4f, 0.6f, 0.7f}, ImVec2(20, 20), ImVec2(400, 300));
        if (phase == Phase::Moving) ++frame;
        const float x = 30.0f + 9.3f * static_cast<float>(frame);
        ImDrawList* shapes = ImGui::GetForegroundDrawList();
        shapes->AddRectFilled(ImVec2(x, 60.0f), ImVec2(x + 45.5f, 95.5f),
                              IM_COL32(255, 40, 0, 120));
        shapes->AddLine(ImVec2(40.0f, 250.0f), ImVec2(x + 100.0f, 120.0f + 0.7f * x),
                        IM_COL32(255, 255, 255, 160), 2.5f);

        // The picture once it stands still: taken until two passes agree.
        auto settled = [&](std::vector<unsigned long>& picture) {
            std::vector<unsigned long> now = ReadPicture(data.window);
            const bool same = !now.empty() && now == previous;
            previous = std::move(now);
            if (same) picture = previous;
            glfwPostEmptyEvent();  // another pass soon
            return same;
        };
        switch (phase) {
            case Phase::Moving:
                if (frame == 40) phase = Phase::Settling;
                // A frame in which only vertices moved asks for no follow-up.
                glfwPostEmptyEvent();
                break;
            case Phase::Settling:
                if (settled(afterMoves)) {
                    // An expose: the host draws the next frame whole.
                    presentedAtExpose = presentedFrameCount;
                    XClearArea(glfwGetX11Display(), glfwGetX11Window(data.window), 0, 0, 0, 0,
                               True);
                    XFlush(glfwGetX11Display());
                    previous.clear();
                    phase = Phase::Exposed;
                }
                break;
            case Phase::Exposed:
                if (presentedFrameCount != presentedAtExpose) phase = Phase::Redrawn;
                glfwPostEmptyEvent();
                break;
            case Phase::Redrawn:
                if (settled(afterExpose)) {
                    phase = Phase::Done;
                    glfwSetWindowShouldClose(data.window, GLFW_TRUE);
                }
                break;
            case Phase::Done:
                break;
        }
    };

    EXPECT_EQ(host.Run(), 0);
    ASSERT_EQ(phase, Phase::Done);
    ASSERT_EQ(afterMoves.size(), afterExpose.size());
    size_t differing = 0;
    for (size_t i = 0; i < afterMoves.size(); ++i) differing += afterMoves[i] != afterExpose[i];
    EXPECT_EQ(differing, 0u) << "pixels differ between the redrawn and the whole frame";
}
