/*
 * Asks the platform layer for the executable's path and cuts its last element to get the
 * directory.
 */
#include "util/executable_path.h"

#include "platform/executable_file.h"
#include "util/check_result.h"

int32_t GetExecutablePath(std::string& out) {
    uint32_t error = 0;
    if (!ReadExecutablePath(out, error)) {
        PrintFailureLine("Failed to get executable name: ", error);
        out.clear();
        return -1;
    }
    return static_cast<int32_t>(out.size());
}

int32_t GetExecutableDirectory(std::string& out) {
    const int32_t result = GetExecutablePath(out);
    // GetExecutablePath has already printed its line, so none is added here.
    if (result < 0) return result;
    const int32_t removed = RemoveLastPathElement(out);
    CheckResult(removed, "Failed to get executable dir: ");
    return removed;
}
