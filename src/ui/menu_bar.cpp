// Placeholder until this part is built.
#include "ui/menu_bar.h"
ImVec2 DrawMenuBar(DrawData&, ApplicationData&) { return ImVec2(0, 0); }
