// Dear ImGui's file functions for the Windows build (its IMGUI_USER_CONFIG).
//
// Built with MinGW, ImGui opens files with plain fopen, which reads the path
// in the ANSI code page, so a font or settings path with non-ASCII letters is
// not found. ImGui hands every path over in UTF-8; these take it as such and
// open the file through its UTF-16 form (_wfopen), as ImGui itself does when
// built with MSVC. Modes ("rb", "wt") are passed through unchanged.
#pragma once

#include <cstdio>

#define IMGUI_DISABLE_DEFAULT_FILE_FUNCTIONS

typedef FILE* ImFileHandle;
ImFileHandle ImFileOpen(const char* filename, const char* mode);
bool ImFileClose(ImFileHandle file);
unsigned long long ImFileGetSize(ImFileHandle file);
unsigned long long ImFileRead(void* data, unsigned long long size, unsigned long long count,
                              ImFileHandle file);
unsigned long long ImFileWrite(const void* data, unsigned long long size, unsigned long long count,
                               ImFileHandle file);
