// The interface's scale: the window's content scale (its monitor's DPI
// against 96), by which the fonts are rasterised, ImGui's style sizes are
// multiplied and so is every fixed pixel size of the interface. At 1.0 every
// size is exactly its unscaled value.
#pragma once

float InterfaceScale();

// A fixed size in pixels at the interface's scale.
inline float Scaled(float pixels) {
    return pixels * InterfaceScale();
}

// Scales the interface when the scale changed: the fonts set up again at
// their sizes times scale (rasterised so, not stretched) and the style's
// sizes scaled from ImGui's own. True when it did: the atlas must then be
// built and uploaded again. Only between frames.
bool SetInterfaceScale(float scale);

struct ImGuiStyle;
// The program's colours over ImGui's dark ones: menus, tooltips and dialogs
// opaque, so that the rows do not show through them; the device windows'
// title bars alike whichever has the keyboard, since they are panels that
// are never moved or chosen.
void ApplyLook(ImGuiStyle& style);
