/*
 * Turns ImGui triangles into pixels on the CPU and measures how far two pictures differ. Rasterise
 * goes through the draw lists in order and hands each three indices to DrawTriangle, with the
 * command's clip rectangle and the font atlas. DrawTriangle decides coverage with Edge and
 * TopLeft, then blends over what the image already holds, so the order of the triangles decides
 * what ends up on top. The atlas comes from the current ImGui context, which must be the one that
 * made the draw data. Difference needs no context, only two filled images.
 */
#include "ui_raster.h"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

namespace {

struct Texture {
    const unsigned char* pixels = nullptr;
    int width = 0, height = 0;

    // Bilinear, clamped to the edge, as the sampler the renderer uses.
    void Sample(float u, float v, float out[4]) const {
        // Texel centres lie at half positions, hence the 0.5. With width 4 and u 0.5, x is 1.5, so
        // texels 1 and 2 count half each.
        const float x = u * width - 0.5f, y = v * height - 0.5f;
        // Floor, not a plain cast, which rounds towards zero: u = 0 gives x = -0.5, and a cast
        // would make fx negative.
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        const float fx = x - x0, fy = y - y0;
        for (int c = 0; c < 4; ++c) out[c] = 0;
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
                const int px = std::clamp(x0 + dx, 0, width - 1);
                const int py = std::clamp(y0 + dy, 0, height - 1);
                const float w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
                const unsigned char* p = pixels + (static_cast<size_t>(py) * width + px) * 4;
                for (int c = 0; c < 4; ++c) out[c] += w * p[c] / 255.0f;
            }
        }
    }
};

// Twice the signed area of a, b and (x, y). With y pointing down, it is positive when the three
// run clockwise on the screen.
float Edge(const ImVec2& a, const ImVec2& b, float x, float y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// Pixels on an edge shared by two triangles belong to one of them only.
bool TopLeft(const ImVec2& a, const ImVec2& b, bool clockwise) {
    // A counter-clockwise edge is turned round first. In clockwise order a top edge runs right and
    // a left edge runs up.
    const float dx = clockwise ? b.x - a.x : a.x - b.x;
    const float dy = clockwise ? b.y - a.y : a.y - b.y;
    return (dy == 0 && dx > 0) || dy < 0;
}

void Color(ImU32 c, float out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = ((c >> (8 * i)) & 0xFF) / 255.0f;
}

void DrawTriangle(Image& image, const Texture& texture, const ImRect& clip, const ImDrawVert& v0,
                  const ImDrawVert& v1, const ImDrawVert& v2) {
    const float area = Edge(v0.pos, v1.pos, v2.pos.x, v2.pos.y);
    // A triangle without area covers nothing, and the weights below would be divided by zero.
    if (area == 0) return;
    const bool clockwise = area > 0;
    const int minX =
        std::max(static_cast<int>(std::floor(std::min({v0.pos.x, v1.pos.x, v2.pos.x}))),
                 static_cast<int>(clip.Min.x));
    const int maxX = std::min(static_cast<int>(std::ceil(std::max({v0.pos.x, v1.pos.x, v2.pos.x}))),
                              static_cast<int>(clip.Max.x));
    const int minY =
        std::max(static_cast<int>(std::floor(std::min({v0.pos.y, v1.pos.y, v2.pos.y}))),
                 static_cast<int>(clip.Min.y));
    const int maxY = std::min(static_cast<int>(std::ceil(std::max({v0.pos.y, v1.pos.y, v2.pos.y}))),
                              static_cast<int>(clip.Max.y));
    float c0[4], c1[4], c2[4];
    Color(v0.col, c0);
    Color(v1.col, c1);
    Color(v2.col, c2);
    for (int y = std::max(minY, 0); y < std::min(maxY, image.height); ++y) {
        for (int x = std::max(minX, 0); x < std::min(maxX, image.width); ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // Each value belongs to the corner opposite its edge. For (0,0), (4,0), (0,4) and the
            // centre (0.5, 0.5) they are 12, 2 and 2, so the weights become 0.75, 0.125 and 0.125.
            float w0 = Edge(v1.pos, v2.pos, px, py), w1 = Edge(v2.pos, v0.pos, px, py),
                  w2 = Edge(v0.pos, v1.pos, px, py);
            if (!clockwise) w0 = -w0, w1 = -w1, w2 = -w2;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            if ((w0 == 0 && !TopLeft(v1.pos, v2.pos, clockwise)) ||
                (w1 == 0 && !TopLeft(v2.pos, v0.pos, clockwise)) ||
                (w2 == 0 && !TopLeft(v0.pos, v1.pos, clockwise)))
                continue;
            const float sum = w0 + w1 + w2;
            w0 /= sum, w1 /= sum, w2 /= sum;
            float tex[4];
            texture.Sample(w0 * v0.uv.x + w1 * v1.uv.x + w2 * v2.uv.x,
                           w0 * v0.uv.y + w1 * v1.uv.y + w2 * v2.uv.y, tex);
            float src[4];
            for (int c = 0; c < 4; ++c) src[c] = (w0 * c0[c] + w1 * c1[c] + w2 * c2[c]) * tex[c];
            float* dst = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            // Colours are not premultiplied by alpha. The image keeps no alpha of its own, as its
            // background is opaque.
            for (int c = 0; c < 3; ++c) dst[c] = src[c] * src[3] + dst[c] * (1 - src[3]);
        }
    }
}

}  // namespace

Image Rasterise(const ImDrawData& data, int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgb.assign(static_cast<size_t>(width) * height * 3, 0.0f);
    Texture texture;
    unsigned char* pixels = nullptr;
    // The atlas keeps ownership of the pixels. Every command samples this one texture, whichever
    // it names.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &texture.width, &texture.height);
    texture.pixels = pixels;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback != nullptr) continue;
            // Taken as image pixels without shift or scale, so the display must start at (0, 0)
            // with a framebuffer scale of 1.
            const ImRect clip(cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w);
            for (unsigned int i = 0; i + 2 < cmd.ElemCount; i += 3) {
                const ImDrawIdx* index = list.IdxBuffer.Data + cmd.IdxOffset + i;
                const ImDrawVert* vertex = list.VtxBuffer.Data + cmd.VtxOffset;
                DrawTriangle(image, texture, clip, vertex[index[0]], vertex[index[1]],
                             vertex[index[2]]);
            }
        }
    }
    return image;
}

// Returns 0 when no pixel lies in both images, just as for equal pictures, so callers must pass
// areas that are inside.
float Difference(const Image& a, const ImRect& areaA, const Image& b, const ImVec2& originB) {
    double sum = 0;
    int count = 0;
    const int dx = static_cast<int>(originB.x - areaA.Min.x);
    const int dy = static_cast<int>(originB.y - areaA.Min.y);
    for (int y = static_cast<int>(areaA.Min.y); y < static_cast<int>(areaA.Max.y); ++y) {
        for (int x = static_cast<int>(areaA.Min.x); x < static_cast<int>(areaA.Max.x); ++x) {
            // Pixels outside either image are left out of the count too, so they do not dilute the
            // mean.
            if (y + dy < 0 || y + dy >= b.height || x + dx < 0 || x + dx >= b.width) continue;
            if (y < 0 || y >= a.height || x < 0 || x >= a.width) continue;
            sum += std::fabs(a.Luma(x, y) - b.Luma(x + dx, y + dy));
            ++count;
        }
    }
    return count > 0 ? static_cast<float>(sum / count) : 0.0f;
}
