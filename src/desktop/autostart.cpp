// Placeholder until this part is built.
#include "desktop/autostart.h"
void SetAutostart(bool) {}
