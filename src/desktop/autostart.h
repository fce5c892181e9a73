#pragma once

// Brings the current user's autostart entry in line with enabled.
void SetAutostart(bool enabled);

// Whether the autostart entry exists and starts this executable.
bool AutostartRegistered();

// SetAutostart, then the entry as it now is: the result is what the checkbox
// shows. When that is not what was wanted, a second line says what failed and
// where.
bool ChangeAutostart(bool wanted);

// At start: the stored choice is carried out (and checked as above); with no
// stored choice, an entry that already starts this executable is kept rather
// than deleted. The result is the truth.
bool StartAutostart(bool stored, bool wasStored);
