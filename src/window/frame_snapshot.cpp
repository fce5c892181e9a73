#include "window/frame_snapshot.h"

#include <cmath>
#include <cstring>

namespace {

bool Same(const ImVec2& a, const ImVec2& b) {
    return a.x == b.x && a.y == b.y;
}
bool Same(const ImVec4& a, const ImVec4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

bool NearlyInPlace(const ImVec2& a, const ImVec2& b) {
    return std::fabs(a.x - b.x) < positionTolerance && std::fabs(a.y - b.y) < positionTolerance;
}

bool SameVertex(const ImDrawVert& a, const ImDrawVert& b) {
    return NearlyInPlace(a.pos, b.pos) && Same(a.uv, b.uv) && a.col == b.col;
}

}  // namespace

bool FrameSnapshot::Differs(const ImDrawData& frame, const ImVec4& clear) const {
    if (!kept) return true;
    if (!Same(frame.DisplayPos, displayPos) || !Same(frame.DisplaySize, displaySize) ||
        !Same(frame.FramebufferScale, framebufferScale) || !Same(clear, clearColor)) {
        return true;
    }
    if (frame.CmdListsCount != static_cast<int>(lists.size())) return true;

    size_t vertex = 0, index = 0, command = 0;
    for (int n = 0; n < frame.CmdListsCount; ++n) {
        const ImDrawList& list = *frame.CmdLists[n];
        const ListSizes& sizes = lists[n];
        if (list.VtxBuffer.Size != sizes.vertices || list.IdxBuffer.Size != sizes.indices ||
            list.CmdBuffer.Size != sizes.commands) {
            return true;
        }
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            // A callback may draw anything.
            if (cmd.UserCallback != nullptr) return true;
            const Command& old = commands[command++];
            if (!Same(cmd.ClipRect, old.clipRect) || cmd.TextureId != old.texture ||
                cmd.VtxOffset != old.vertexOffset || cmd.IdxOffset != old.indexOffset ||
                cmd.ElemCount != old.elementCount) {
                return true;
            }
        }
        if (sizes.indices > 0 &&
            std::memcmp(list.IdxBuffer.Data, indices.data() + index,
                        sizeof(ImDrawIdx) * static_cast<size_t>(sizes.indices)) != 0) {
            return true;
        }
        index += static_cast<size_t>(sizes.indices);
        for (const ImDrawVert& v : list.VtxBuffer) {
            if (!SameVertex(v, vertices[vertex++])) return true;
        }
    }
    return false;
}

void FrameSnapshot::Keep(const ImDrawData& frame, const ImVec4& clear) {
    kept = true;
    displayPos = frame.DisplayPos;
    displaySize = frame.DisplaySize;
    framebufferScale = frame.FramebufferScale;
    clearColor = clear;
    lists.clear();
    vertices.clear();
    indices.clear();
    commands.clear();
    for (int n = 0; n < frame.CmdListsCount; ++n) {
        const ImDrawList& list = *frame.CmdLists[n];
        lists.push_back({list.VtxBuffer.Size, list.IdxBuffer.Size, list.CmdBuffer.Size});
        vertices.insert(vertices.end(), list.VtxBuffer.begin(), list.VtxBuffer.end());
        indices.insert(indices.end(), list.IdxBuffer.begin(), list.IdxBuffer.end());
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            commands.push_back(
                {cmd.ClipRect, cmd.TextureId, cmd.VtxOffset, cmd.IdxOffset, cmd.ElemCount});
        }
    }
}
