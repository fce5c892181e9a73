// An application's picture for its rows, found from what the system says of
// its sound and decoded to pixels.
//
// Linux: the stream's icon name looked up in the desktop's icon themes as
// the freedesktop.org icon theme standard has it (the current theme and the
// themes it inherits, then hicolor, then the pixmaps folder; the size
// closest to the one asked for; PNG, and SVG where only that exists, drawn
// by librsvg where it is installed); without a name, or when the name finds
// nothing, the executable's name as an icon name. A name is never a path
// (one with a slash, or starting with a dot, finds nothing), and files over
// 4 MB or 1024 pixels a side, like broken ones, give no picture.
// Windows: the session's icon path (a file with an icon index or resource
// id), else the first icon of the process's executable.
//
// Threads: any thread, several at once. Slow (it reads and decodes files):
// never call it on the frame.
//
// Cannot: animated icons; on Linux icons that name a file of another format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IconRequest {
    std::string icon;    // an icon name (Linux) or an icon path (Windows); may be empty
    std::string binary;  // the executable's file name, where known
    uint32_t processId = 0;
    int pixelSize = 0;  // the square the row shows it in
};

// Straight (not premultiplied) RGBA, 8 bits each, row by row. Empty (width 0)
// when no picture was found or it could not be decoded; never larger than
// pixelSize on either side, its aspect kept.
struct IconPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

IconPixels LoadApplicationIcon(const IconRequest& request);
