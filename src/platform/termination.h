// A request from outside to end the program (SIGTERM, SIGINT) closes the window
// as its close button does, so the program still shuts down in order: the
// settings are written and the tray icon goes.
#pragma once

struct GLFWwindow;

void CloseWindowOnTermination(GLFWwindow* window);
