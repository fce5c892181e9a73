#pragma once

// The program entry's steps; main only calls this (the Windows entry too).
int RunProgram(int argc, const char* const* argv);
