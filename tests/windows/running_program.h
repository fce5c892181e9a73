// A program of the tests' own (the stand-in player, or a copy of it), run for
// as long as a test needs a process of it, and found beside the test's own
// executable.
#pragma once

#include <string>

#include <windows.h>

inline std::wstring BesideThisTest(const std::wstring& file) {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L"\\/") + 1) + file;
}

class RunningProgram {
  public:
    explicit RunningProgram(const std::wstring& path) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        std::wstring command = L"\"" + path + L"\"";
        if (CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                           nullptr, nullptr, &startup, &process)) {
            CloseHandle(process.hThread);
            // Its image is known once it waits for input (or has started).
            WaitForInputIdle(process.hProcess, 5000);
        }
    }
    ~RunningProgram() {
        if (process.hProcess == nullptr) return;
        TerminateProcess(process.hProcess, 0);
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hProcess);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    DWORD Id() const { return process.dwProcessId; }

  private:
    PROCESS_INFORMATION process{};
};
