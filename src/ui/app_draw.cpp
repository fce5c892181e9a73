// Placeholder until this part is built.
#include "app/app_callbacks.h"
void AppDraw(DrawData&, ApplicationData&) {}
