// Placeholder until this part is built.
#include "ui/fonts.h"
void LoadFonts(const char*) {}
