// For callbacks that outside code calls with fixed argument lists (window
// callbacks, the tray hook, the settings handler). Set at the start of
// AppInit, never cleared.
#pragma once

class DrawData;
class ApplicationData;

extern DrawData* currentDrawData;
extern ApplicationData* currentAppData;
