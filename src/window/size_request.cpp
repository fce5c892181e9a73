#include "window/size_request.h"

#include <cmath>
#include <limits>

namespace {

bool Differs(float wanted, int32_t actual) {
    // Written as "not equal" so that an unordered comparison is a difference.
    return !(wanted == static_cast<float>(actual));
}

int32_t ToWindowUnits(float wanted, int32_t framebuffer, int32_t window) {
    if (!std::isfinite(wanted) || wanted < 1.0f) return window;
    // In double, wanted * n / n gives wanted back exactly, so equal units
    // change nothing before the truncation.
    double scaled = wanted;
    if (framebuffer > 0 && window > 0) scaled = scaled * window / framebuffer;
    constexpr double largest = std::numeric_limits<int32_t>::max();
    if (scaled >= largest) return std::numeric_limits<int32_t>::max();
    if (scaled < 1.0) return 1;
    return static_cast<int32_t>(scaled);  // truncates toward zero
}

}  // namespace

bool SizeChangeRequested(float wantedWidth, float wantedHeight, WindowSize framebuffer) {
    return Differs(wantedWidth, framebuffer.width) || Differs(wantedHeight, framebuffer.height);
}

WindowSize WindowSizeForRequest(float wantedWidth, float wantedHeight, WindowSize framebuffer,
                                WindowSize window) {
    return {ToWindowUnits(wantedWidth, framebuffer.width, window.width),
            ToWindowUnits(wantedHeight, framebuffer.height, window.height)};
}
