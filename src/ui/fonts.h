#pragma once

// Loads the text font and merges the icon font into it, from utf8Directory
// (the executable's directory in UTF-8, without a trailing separator), or from
// the working directory by bare file names when utf8Directory is null.
void LoadFonts(const char* utf8Directory);
