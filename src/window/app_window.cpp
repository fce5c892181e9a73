// Placeholder until this part is built.
#include "window/app_window.h"

int32_t AppWindow::Run() { return 1; }
void OnGlfwError(int, const char*) {}
