/*
 * Keeps a flat copy of a frame's ImGui draw data and works out how a newer frame differs from it.
 * Keep appends the vertices, indices and commands of each draw list to shared vectors and notes
 * their sizes in lists; Compare walks the new frame in the same order and advances through those
 * vectors by the same sizes. A difference in structure ends the comparison with everything
 * changed, so only frames that differ in their vertices alone give a smaller area. Compare is
 * const but writes the scratch member changed, so two threads must not compare against one
 * snapshot at once.
 */
#include "window/frame_snapshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool Same(const ImVec2& a, const ImVec2& b) {
    return a.x == b.x && a.y == b.y;
}
bool Same(const ImVec4& a, const ImVec4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// The limit holds per axis and is exclusive: a move of 0.4 in both x and y is in place, a move of
// 0.5 in either is not.
bool NearlyInPlace(const ImVec2& a, const ImVec2& b) {
    return std::fabs(a.x - b.x) < positionTolerance && std::fabs(a.y - b.y) < positionTolerance;
}

// Only the position has leeway; the slightest change of texture coordinate or colour makes the
// vertex different.
bool SameVertex(const ImDrawVert& a, const ImDrawVert& b) {
    return NearlyInPlace(a.pos, b.pos) && Same(a.uv, b.uv) && a.col == b.col;
}

}  // namespace

FrameChange FrameSnapshot::Compare(const ImDrawData& frame, const ImVec4& clear) const {
    const FrameChange everything{true, ScreenArea::Whole()};
    if (!kept) return everything;
    if (!Same(frame.DisplayPos, displayPos) || !Same(frame.DisplaySize, displaySize) ||
        !Same(frame.FramebufferScale, framebufferScale) || !Same(clear, clearColor)) {
        return everything;
    }
    if (frame.CmdListsCount != static_cast<int>(lists.size())) return everything;

    FrameChange change;
    // Where the current list starts in the flat vectors: after a first list of 100 vertices, the
    // second starts at vertices[100].
    size_t vertex = 0, index = 0, command = 0;
    for (int n = 0; n < frame.CmdListsCount; ++n) {
        const ImDrawList& list = *frame.CmdLists[n];
        const ListSizes& sizes = lists[n];
        // Equal sizes keep the reads below inside the kept vectors and the running offsets in step
        // with the new frame.
        if (list.VtxBuffer.Size != sizes.vertices || list.IdxBuffer.Size != sizes.indices ||
            list.CmdBuffer.Size != sizes.commands) {
            return everything;
        }
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            // A callback may draw anything.
            if (cmd.UserCallback != nullptr) return everything;
            const Command& old = commands[command++];
            if (!Same(cmd.ClipRect, old.clipRect) || cmd.TextureId != old.texture ||
                cmd.VtxOffset != old.vertexOffset || cmd.IdxOffset != old.indexOffset ||
                cmd.ElemCount != old.elementCount) {
                return everything;
            }
        }
        // An empty list is skipped because its data pointer may be null, which memcmp must not be
        // given.
        if (sizes.indices > 0 &&
            std::memcmp(list.IdxBuffer.Data, indices.data() + index,
                        sizeof(ImDrawIdx) * static_cast<size_t>(sizes.indices)) != 0) {
            return everything;
        }
        index += static_cast<size_t>(sizes.indices);

        const ImDrawVert* before = vertices.data() + vertex;
        vertex += static_cast<size_t>(sizes.vertices);
        changed.assign(static_cast<size_t>(sizes.vertices), false);
        bool anyChanged = false;
        for (int v = 0; v < sizes.vertices; ++v) {
            const ImDrawVert& now = list.VtxBuffer[v];
            // Compared byte by byte, so that even a tiny move counts for the area. A vertex
            // shifted by 0.2 is marked in changed, yet SameVertex still holds and visible stays
            // false.
            if (std::memcmp(&now, &before[v], sizeof(ImDrawVert)) == 0) continue;
            changed[static_cast<size_t>(v)] = true;
            anyChanged = true;
            if (!SameVertex(now, before[v])) change.visible = true;
        }
        if (!anyChanged) continue;

        // A triangle with one vertex moved changes pixels anywhere between
        // all three, where it was and where it is.
        for (int c = 0; c < sizes.commands; ++c) {
            const ImDrawCmd& cmd = list.CmdBuffer[c];
            // Checked before the raw index pointer is formed, so the loop below reads only indices
            // this list holds.
            if (cmd.IdxOffset + cmd.ElemCount > static_cast<unsigned int>(sizes.indices)) {
                return everything;
            }
            for (unsigned int e = 0; e + 2 < cmd.ElemCount; e += 3) {
                const ImDrawIdx* triangle = list.IdxBuffer.Data + cmd.IdxOffset + e;
                // Indices count from the command's VtxOffset: offset 1000 and index 5 mean vertex
                // 1005 of this list, the same numbering that changed and before use.
                const size_t corners[3] = {cmd.VtxOffset + triangle[0], cmd.VtxOffset + triangle[1],
                                           cmd.VtxOffset + triangle[2]};
                if (std::max({corners[0], corners[1], corners[2]}) >= changed.size()) {
                    return everything;
                }
                if (!changed[corners[0]] && !changed[corners[1]] && !changed[corners[2]]) {
                    continue;
                }
                // Starting from a real corner keeps the origin out of the box. If one corner moves
                // from x 10 to 14 and the others stay at 20, the box spans 10 to 20.
                ImVec2 min = before[corners[0]].pos, max = min;
                for (const size_t corner : corners) {
                    for (const ImVec2& p :
                         {list.VtxBuffer[static_cast<int>(corner)].pos, before[corner].pos}) {
                        min = ImVec2(std::min(min.x, p.x), std::min(min.y, p.y));
                        max = ImVec2(std::max(max.x, p.x), std::max(max.y, p.y));
                    }
                }
                change.area.Include(ScreenArea::Of(min, max));
            }
        }
    }
    return change;
}

void FrameSnapshot::Keep(const ImDrawData& frame, const ImVec4& clear) {
    kept = true;
    displayPos = frame.DisplayPos;
    displaySize = frame.DisplaySize;
    framebufferScale = frame.FramebufferScale;
    clearColor = clear;
    // Clearing keeps the vectors' capacity, so keeping frames of similar size needs few new
    // allocations.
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
