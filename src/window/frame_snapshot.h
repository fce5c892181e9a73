// The last frame put on the screen, kept to tell whether a newly built frame
// would look any different. Rendering and presenting is nearly all of a
// frame's cost, and a window whose picture stands still needs none of it.
#pragma once

#include <vector>

#include <imgui.h>

#include "window/redraw_area.h"

// A vertex that moved by less than this, in pixels, counts as in place: a
// meter's line end jitters by a small fraction of a pixel between two peaks
// of a steady tone.
constexpr float positionTolerance = 0.5f;

// How a new frame differs from the kept one.
struct FrameChange {
    // It would look different: it differs in more than vertices that moved
    // by less than positionTolerance.
    bool visible = false;
    // Where its pixels can differ, counting every change however small, so
    // that what is redrawn there and what is kept elsewhere make exactly the
    // new frame: the triangles that changed, where they were and where they
    // are. Whole when the frames differ in more than their vertices.
    ScreenArea area = ScreenArea::None();
};

class FrameSnapshot {
  public:
    // Against frame drawn over clear; everything has changed when nothing is
    // kept.
    FrameChange Compare(const ImDrawData& frame, const ImVec4& clear) const;
    bool Differs(const ImDrawData& frame, const ImVec4& clear) const {
        return Compare(frame, clear).visible;
    }
    void Keep(const ImDrawData& frame, const ImVec4& clear);
    // The screen's content is unknown (exposed, restored, a new swapchain):
    // the next frame is presented whatever it holds.
    void Forget() { kept = false; }

  private:
    struct Command {
        ImVec4 clipRect;
        ImTextureID texture;
        unsigned int vertexOffset, indexOffset, elementCount;
    };
    struct ListSizes {
        int vertices, indices, commands;
    };

    bool kept = false;
    ImVec2 displayPos, displaySize, framebufferScale;
    ImVec4 clearColor;
    std::vector<ListSizes> lists;
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    std::vector<Command> commands;
    // Per vertex of the list being compared: whether it changed at all.
    mutable std::vector<bool> changed;
};
