// The window host's callback slots.
#include "window/app_window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A slot whose callable records its name when it is destroyed.
std::function<void(DrawData&)> SlotReportingTo(std::vector<std::string>& log, const char* name) {
    std::shared_ptr<int> token(new int, [&log, name](int* p) {
        delete p;
        log.push_back(name);
    });
    return [token](DrawData&) {};
}

TEST(AppWindow, DestroysCleanupThenDrawThenInit) {
    std::vector<std::string> log;
    {
        AppWindow window;
        window.initCallback = SlotReportingTo(log, "init");
        window.drawCallback = SlotReportingTo(log, "draw");
        window.cleanupCallback = SlotReportingTo(log, "cleanup");
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"cleanup", "draw", "init"}));
}

}  // namespace
