// A stand-in for an application that plays: the tests start it, name a
// session's process by it and end it. Its version resource describes it in
// German only, so a reader that assumes US English finds no description.
#include <windows.h>

int main() {
    Sleep(INFINITE);
    return 0;
}
