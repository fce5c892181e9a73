#pragma once

// The argument the autostart entry starts the program with: a start at logon
// waits in the tray, its window hidden.
inline constexpr const char* hiddenStartArgument = "--hidden";

// Brings the current user's autostart entry in line with enabled: on, it
// starts this executable with hiddenStartArgument.
void SetAutostart(bool enabled);

// Whether the autostart entry exists, is on and starts this executable
// (with or without arguments).
bool AutostartRegistered();

// SetAutostart, then the entry as it now is: the result is what the checkbox
// shows. When that is not what was wanted, a second line says what failed and
// where.
bool ChangeAutostart(bool wanted);

// At start, where nothing but the start itself asks for a change: an entry
// that starts this executable shows on and is left as it is, but for one
// without hiddenStartArgument (an earlier version's), which is written anew
// with it; one that the desktop's own switch has turned off is left as it
// is and shows off, whatever was stored. Otherwise the stored choice is carried out as by
// ChangeAutostart: on writes the entry where there is none or it starts
// another place (an executable that has moved), off removes one for another
// place. The result is the truth.
bool StartAutostart(bool stored);
