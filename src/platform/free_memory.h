// Giving the heap's free memory back to the system. Start-up frees large
// blocks (the font atlas's CPU copies, the font files, a swapchain of the
// first size); glibc keeps most of that resident for the whole run, Windows'
// heap decommits it by itself.
#pragma once

// Returns free heap pages to the system; a cost of some milliseconds, for
// moments after large frees, never per frame.
void ReturnFreeMemory();
