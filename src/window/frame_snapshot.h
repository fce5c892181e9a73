// The last frame put on the screen, kept to tell whether a newly built frame
// would look any different. Rendering and presenting is nearly all of a
// frame's cost, and a window whose picture stands still needs none of it.
#pragma once

#include <vector>

#include <imgui.h>

// A vertex that moved by less than this, in pixels, counts as in place: a
// meter's line end jitters by a small fraction of a pixel between two peaks
// of a steady tone.
constexpr float positionTolerance = 0.5f;

class FrameSnapshot {
  public:
    // True when nothing is kept, or when frame, drawn over the clear colour,
    // would differ from the kept frame in anything but vertices that moved by
    // less than positionTolerance.
    bool Differs(const ImDrawData& frame, const ImVec4& clear) const;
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
};
