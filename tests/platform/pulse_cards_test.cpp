// The sound cards service against PipeWire with WirePlumber and its pulse
// server (pulse_on_pipewire.sh), with pipewire_test_card as the card, and
// against PulseAudio (scripts/test-env.sh), which has no cards here.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pulse_test_support.h"

namespace {

bool OnPipeWire() {
    return Shell("pactl info").find("PipeWire") != std::string::npos;
}

// The test card, running for the scope; ready once the server has it and its
// endpoints.
class TestCard {
  public:
    explicit TestCard(std::vector<std::string> options = {}) {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<std::string> arguments{OVQ_TEST_CARD};
            arguments.insert(arguments.end(), options.begin(), options.end());
            std::vector<char*> argv;
            for (std::string& a : arguments) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        FILE* output = fdopen(out[0], "r");
        char line[64] = {};
        ready = output != nullptr && std::fgets(line, sizeof(line), output) != nullptr &&
                std::string(line) == "ready\n";
        if (output != nullptr) std::fclose(output);
    }
    ~TestCard() { Stop(); }
    TestCard(const TestCard&) = delete;
    TestCard& operator=(const TestCard&) = delete;

    void Signal(int signal) const { kill(pid, signal); }
    void Stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    bool ready = false;

  private:
    pid_t pid = -1;
};

class PipeWireCardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!OnPipeWire()) GTEST_SKIP() << "the test card needs PipeWire";
    }
};

TEST_F(PipeWireCardTest, TheServerListsTheTestCardWithItsProfilesAndPorts) {
    TestCard card({"--name", "ovq_smoke", "--description", "Smoke Card"});
    ASSERT_TRUE(card.ready);
    ASSERT_TRUE(Eventually(
        [] { return Shell("pactl list short cards").find("ovq_smoke") != std::string::npos; }));
    const std::string cards = Shell("pactl list cards");
    for (const char* expected :
         {"Smoke Card", "off: Off", "output:analog-stereo+input:analog-stereo:",
          "(sinks: 1, sources: 1,", "analog-output-headphones: Headphones",
          "Active Profile: output:analog-stereo+input:analog-stereo"}) {
        EXPECT_NE(cards.find(expected), std::string::npos) << expected << "\n" << cards;
    }
    EXPECT_TRUE(Eventually([] {
        return Shell("pactl list sinks").find("Active Port: analog-output-speaker") !=
               std::string::npos;
    }));
    card.Stop();
    EXPECT_TRUE(Eventually(
        [] { return Shell("pactl list short cards").find("ovq_smoke") == std::string::npos; }));
}

}  // namespace
