// How the program is ended from outside, on the user-interface thread.
//
// A request to end it (SIGTERM, SIGINT, SIGHUP) closes the window as its
// close button does, so the program still shuts down in order: the settings
// are written and the tray icon goes.
//
// The display going away (the X server ended) ends it too, since nothing can
// be shown any more. Before the process ends, the function given runs once,
// on the user-interface thread inside the window-system call that found the
// loss, so that what is unsaved is written; then one line names the display
// and the process ends with status 1. Windows: the desktop does not go away
// under a running program, and nothing is installed.
#pragma once

struct GLFWwindow;

void CloseWindowOnTermination(GLFWwindow* window);
// lastWords null: the line alone. Replaces what was given before.
void OnDisplayLoss(void (*lastWords)(void* user), void* user);
