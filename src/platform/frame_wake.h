// How the frame loop learns, without a window event, that something it shows
// may have changed. Where the platform layer keeps the readings itself (on
// Linux the peaks, volumes and lists arrive on the sound server's threads),
// it calls the installed wake on every change, so the loop may wait long.
// Where the readings are fetched from the system as they are drawn (Windows),
// nothing calls it and the loop samples them at the meters' rate instead.
#pragma once

// Installs the function that ends the loop's wait (glfwPostEmptyEvent); null
// removes it. Removal returns only once no wake is running, so GLFW may be
// terminated right after it.
void SetFrameWake(void (*wake)());

// The longest the loop waits for an event while nothing on screen moves, in
// seconds.
double IdleFrameWait();
