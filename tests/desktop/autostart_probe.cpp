// Stands in for the program in the autostart tests, from wherever a test
// copies it: "on" / "off" runs SetAutostart; "tick" / "untick" the checkbox's
// ChangeAutostart, and "start-on" / "start-off" / "start-unstored" the
// start-up rule with that stored choice, each writing the checkbox's state
// ("ticked" or "unticked") to standard error. Started otherwise (as the
// autostart entry starts it), it writes its own path and each argument, each
// ended by a NUL, to $OVIQUEL_PROBE_PROOF.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <unistd.h>

#include "desktop/autostart.h"

namespace {

// The checkbox's state after a command of the tests; none for anything else.
std::optional<bool> RunCommand(const std::string& command) {
    if (command == "on" || command == "off") {
        SetAutostart(command == "on");
        return false;  // not shown
    }
    if (command == "tick" || command == "untick") return ChangeAutostart(command == "tick");
    if (command == "start-on" || command == "start-off") {
        return StartAutostart(command == "start-on");
    }
    if (command == "start-unstored") return StartAutostart(false);  // as without the key
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2) {
        const std::string command = argv[1];
        if (const std::optional<bool> ticked = RunCommand(command)) {
            if (command != "on" && command != "off") {
                std::fputs(*ticked ? "ticked" : "unticked", stderr);
            }
            return 0;
        }
    }
    const char* proof = std::getenv("OVIQUEL_PROBE_PROOF");
    if (proof == nullptr) return 3;
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self));
    if (length < 0) return 4;
    // Written aside and renamed, so the test never reads half a proof.
    const std::string partial = std::string(proof) + ".partial";
    FILE* out = std::fopen(partial.c_str(), "wb");
    if (out == nullptr) return 5;
    std::fwrite(self, 1, static_cast<size_t>(length), out);
    std::fputc('\0', out);
    for (int i = 1; i < argc; ++i) {
        std::fputs(argv[i], out);
        std::fputc('\0', out);
    }
    if (std::fclose(out) != 0) return 6;
    return std::rename(partial.c_str(), proof) == 0 ? 0 : 7;
}
