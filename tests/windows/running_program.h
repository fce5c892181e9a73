// A program of the tests' own (the stand-in player, or a copy of it), run for
// as long as a test needs a process of it, and found beside the test's own
// executable. It is waited for until it runs and asked to end (ended by force
// only if it does not); its standard handles are NUL, so that under Wine no
// process of it ever holds the test runner's output open.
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
        static int made = 0;
        const std::wstring events = L"oviquel test program " +
                                    std::to_wstring(GetCurrentProcessId()) + L" " +
                                    std::to_wstring(++made);
        started = CreateEventW(nullptr, TRUE, FALSE, (events + L" started").c_str());
        stop = CreateEventW(nullptr, TRUE, FALSE, (events + L" stop").c_str());
        SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
        nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          &inherited, OPEN_EXISTING, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
        std::wstring command = L"\"" + path + L"\" \"" + events + L"\"";
        if (started != nullptr && stop != nullptr && nul != INVALID_HANDLE_VALUE &&
            CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                           nullptr, nullptr, &startup, &process)) {
            CloseHandle(process.hThread);
            HANDLE either[] = {started, process.hProcess};
            running = WaitForMultipleObjects(2, either, FALSE, 30000) == WAIT_OBJECT_0;
        }
    }
    ~RunningProgram() {
        if (process.hProcess != nullptr) {
            SetEvent(stop);
            if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
                TerminateProcess(process.hProcess, 1);
                WaitForSingleObject(process.hProcess, 10000);
            }
            CloseHandle(process.hProcess);
        }
        for (HANDLE handle : {started, stop}) {
            if (handle != nullptr) CloseHandle(handle);
        }
        if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // 0 unless it started and runs.
    DWORD Id() const { return running ? process.dwProcessId : 0; }

  private:
    HANDLE started = nullptr;
    HANDLE stop = nullptr;
    HANDLE nul = INVALID_HANDLE_VALUE;
    PROCESS_INFORMATION process{};
    bool running = false;
};
