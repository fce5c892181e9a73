// Placeholder until this part is built.
#include "desktop/settings.h"
void RegisterSettingsHandler() {}
