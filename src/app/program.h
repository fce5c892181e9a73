#pragma once

// The program entry's steps; main only calls this (the Windows entry too).
int RunProgram();
