// Placeholder until this part is built.
#include "ui/device_window.h"
ImVec2 DrawDeviceWindow(ApplicationData&, std::vector<AudioDevice>&, const char*) { return ImVec2(0, 0); }
