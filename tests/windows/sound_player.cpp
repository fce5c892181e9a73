// A stand-in for an application that plays: the tests start it, name a
// session's process by it and end it. Its version resource describes it in
// German only, so a reader that assumes US English finds no description.
// Usage: windows_sound_player EVENTS; it sets the event "EVENTS started" once
// running and ends when "EVENTS stop" is set.
#include <string>

#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring events = argv[1];
    HANDLE started = OpenEventW(EVENT_MODIFY_STATE, FALSE, (events + L" started").c_str());
    HANDLE stop = OpenEventW(SYNCHRONIZE, FALSE, (events + L" stop").c_str());
    if (started == nullptr || stop == nullptr) return 3;
    SetEvent(started);
    WaitForSingleObject(stop, INFINITE);
    return 0;
}
