// Hands work from the layer's own threads (the session bus, the sound server's
// dispatch thread) to the user-interface thread: queued here, woken with
// glfwPostEmptyEvent, run by DispatchPlatformMessages.
#pragma once

#include <functional>

void PostUiMessage(std::function<void()> message);
