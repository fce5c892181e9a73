// The PipeWire test card (pipewire_test_card), running for the scope: ready
// once it says the server has it and its endpoints.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Forks and runs the program with its standard output on a pipe. The constructor blocks until the
// child writes a line or closes the pipe, so ready is settled when it returns.
class TestCardProcess {
  public:
    TestCardProcess(const std::string& program, std::vector<std::string> options) {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            // Has the kernel kill the child if the test dies without running the destructor.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<std::string> arguments{program};
            arguments.insert(arguments.end(), options.begin(), options.end());
            std::vector<char*> argv;
            // These point into the strings of arguments, which must not change before execv.
            for (std::string& a : arguments) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // With this write end open, fgets would wait forever on a child that died silently.
        close(out[1]);
        FILE* output = fdopen(out[0], "r");
        char line[64] = {};
        ready = output != nullptr && std::fgets(line, sizeof(line), output) != nullptr &&
                std::string(line) == "ready\n";
        if (output != nullptr) std::fclose(output);
    }
    ~TestCardProcess() { Stop(); }
    TestCardProcess(const TestCardProcess&) = delete;
    TestCardProcess& operator=(const TestCardProcess&) = delete;

    void Signal(int signal) const { kill(pid, signal); }
    void Stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        // Makes a second Stop, from the destructor, do nothing.
        pid = -1;
    }

    bool ready = false;

  private:
    pid_t pid = -1;
};
