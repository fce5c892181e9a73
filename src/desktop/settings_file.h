// Reading and saving the settings file. ImGui builds the text (its own
// sections and every registered handler's); the program decides when and how
// it reaches the disk: only when it differs from the file, and in one step.
// A write that fails is told in one line and the settings stay in memory, so
// a later save (the next change, or the exit) may still succeed.
#pragma once

#include "desktop/application_data.h"

// Hands ImGui's saving to the program, then reads appData.settingsFile, if it
// exists, through every registered handler. A file that exists but cannot be
// read prints one line.
void LoadSettings(ApplicationData& appData);

// Writes the settings text when it differs from what the file holds.
void SaveSettings(ApplicationData& appData);

// A setting of the program changed: it is written by the next
// SaveSettingsIfAsked, so that the changes of one pass make one write.
void MarkSettingsChanged(ApplicationData& appData);

// SaveSettings when a setting changed since the last write, or ImGui asks for
// it (its save delay after a change of its own windows ran out). Called at
// the start and at the end of every pass, shown or hidden.
void SaveSettingsIfAsked(ApplicationData& appData);
