// The program's resources as the build links them into the executable on
// Linux: the images of its icon, drawn from resources/oviquel.svg, and the
// tray tooltip, taken from resources/oviquel.rc's string table, so that both
// platforms show the same.
//
// Pixels are width × height × 4 bytes, rows from the top, each pixel R, G, B,
// A in that byte order with straight (not premultiplied) alpha: what
// glfwSetWindowIcon takes as it is. Other consumers convert per pixel:
// - StatusNotifierItem IconPixmap (a(iiay)): bytes A, R, G, B (ARGB32 in
//   network byte order);
// - X11 _NET_WM_ICON (CARDINAL, format 32): width, height, then one long per
//   pixel, A << 24 | R << 16 | G << 8 | B.
// The records live as long as the program.
#pragma once

struct IconImage {
    int width;
    int height;
    const unsigned char* rgba;
};

// Largest first: 256, 128, 64, 48 and 32 pixels.
extern const IconImage programIconImages[];
extern const int programIconImageCount;
// The image of exactly this size; null when the icon has none.
inline const IconImage* ProgramIconImage(int size) {
    for (int i = 0; i < programIconImageCount; ++i) {
        if (programIconImages[i].width == size) return &programIconImages[i];
    }
    return nullptr;
}

// The tray icon's tooltip (UTF-8).
extern const char programToolTip[];

// The tray icon's level pictures, from resources/tray_<level>.svg.in: for
// each level (0 muted, 1 low, 2 medium, 3 high) and panel, several small
// sizes. A picture for a light panel has a dark glyph, and the other way round.
struct TrayIconImage {
    int level;
    bool forLightPanel;
    IconImage image;
};
extern const TrayIconImage trayIconImages[];
extern const int trayIconImageCount;
