// ImGui's draw data rendered in software, the way the GPU renders it (pixel
// centres, bilinear sampling of the font atlas, alpha blending), so that a
// headless frame can be compared with a screenshot of the real program.
#pragma once

#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

struct Image {
    int width = 0;
    int height = 0;
    std::vector<float> rgb;  // 0..1, row by row

    float Luma(int x, int y) const {
        const float* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    }
};

// The current frame's draw data over a black background.
Image Rasterise(const ImDrawData& data, int width, int height);

// Mean absolute difference of luma between an area of a and an area of b of
// the same size.
float Difference(const Image& a, const ImRect& areaA, const Image& b, const ImVec2& originB);
