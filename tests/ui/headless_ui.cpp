#include "headless_ui.h"

#include <gtest/gtest.h>

#include "ui/fonts.h"

HeadlessUi::HeadlessUi(std::function<void()> drawFrame, ImVec2 displaySize)
    : draw(std::move(drawFrame)) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = displaySize;
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    LoadFonts(OVIQUEL_FONT_DIR);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}

HeadlessUi::~HeadlessUi() {
    ImGui::DestroyContext();
}

void HeadlessUi::Frame() {
    ImGui::NewFrame();
    ImGui::LogToBuffer();
    draw();
    text = GImGui->LogBuffer.c_str();
    ImGui::LogFinish();
    ImGui::Render();
}

void HeadlessUi::Settle() {
    for (int i = 0; i < 3; ++i) Frame();
}

ImGuiID HeadlessUi::Id(const char* window, std::initializer_list<const char*> path) {
    ImGuiID id = ImHashStr(window);
    for (const char* label : path) id = ImHashStr(label, 0, id);
    return id;
}

ImGuiID HeadlessUi::PointerId(ImGuiID seed, const void* pointer) {
    return ImHashData(&pointer, sizeof(pointer), seed);
}

bool HeadlessUi::Find(const char* windowName, ImGuiID id, ImRect* rect) {
    ImGuiWindow* window = ImGui::FindWindowByName(windowName);
    if (window == nullptr) return false;
    ImGuiContext& g = *GImGui;
    ImGuiWindow* focused = g.NavWindow;
    ImGui::SetFocusID(id, window);
    Frame();
    const bool found = g.NavId == id && g.NavIdIsAlive;
    if (found && rect != nullptr) {
        const ImRect relative = g.NavWindow->NavRectRel[g.NavLayer];
        const ImVec2 origin = g.NavWindow->Pos;
        *rect = ImRect(origin.x + relative.Min.x, origin.y + relative.Min.y,
                       origin.x + relative.Max.x, origin.y + relative.Max.y);
    }
    g.NavId = 0;
    g.NavWindow = focused;
    return found;
}

ImRect HeadlessUi::Locate(const char* window, ImGuiID id) {
    ImRect rect;
    EXPECT_TRUE(Find(window, id, &rect)) << "no item " << std::hex << id << " in " << window;
    return rect;
}

void HeadlessUi::Click(ImVec2 point) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = point;
    Frame();
    io.MouseDown[0] = true;
    Frame();
    io.MouseDown[0] = false;
    Frame();
}

void HeadlessUi::Drag(ImVec2 from, ImVec2 to) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = from;
    Frame();
    io.MouseDown[0] = true;
    Frame();
    io.MousePos = to;
    Frame();
    io.MouseDown[0] = false;
    Frame();
}

std::vector<ImDrawVert> HeadlessUi::Vertices(const char* windowName, ImU32 color) {
    std::vector<ImDrawVert> found;
    ImGuiWindow* window = ImGui::FindWindowByName(windowName);
    if (window == nullptr) return found;
    for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
        if (vertex.col == color) found.push_back(vertex);
    }
    return found;
}

int HeadlessUi::TableRows(const char* window) {
    ImGuiTable* table = ImGui::TableFindByID(Id(window, {"DeviceTable"}));
    return table != nullptr ? table->CurrentRow + 1 : 0;
}
