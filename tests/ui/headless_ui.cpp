/*
 * Runs whole ImGui frames from a test and reads the results out of ImGui's own state. The input
 * methods write ImGuiIO and then call Frame, because drawn code sees an input only once a frame
 * follows it. The reading methods look at the windows, draw lists and tables that the last frame
 * left behind. All of this lives in the current ImGui context, which the constructor creates and
 * the destructor destroys, so the static readers also need a live HeadlessUi. Find, and Locate
 * through it, run a frame of their own.
 */
#include "headless_ui.h"

#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "ui/fonts.h"

HeadlessUi::HeadlessUi(std::function<void()> drawFrame, ImVec2 displaySize)
    : draw(std::move(drawFrame)) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = displaySize;
    // A fixed step keeps anything timed by ImGui independent of how fast the test runs; NewFrame
    // also asserts that the step is positive after the first frame.
    io.DeltaTime = 1.0f / 60.0f;
    // Without a file name ImGui neither loads nor saves window settings, so no layout carries over
    // from one test to the next.
    io.IniFilename = nullptr;
    for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;
    LoadFonts(OVIQUEL_FONT_DIR);
    BuildAtlas();
}

void HeadlessUi::BuildAtlas() {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // Called for its side effect: it builds the atlas if that has not been done, and NewFrame
    // asserts that it has. The pixels stay owned by the atlas and are not used here.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}

HeadlessUi::~HeadlessUi() {
    ImGui::DestroyContext();
}

void HeadlessUi::Frame() {
    // Has to come before NewFrame, which locks the atlas until the frame ends. An empty prepare is
    // skipped, since calling an empty std::function throws.
    if (prepare && prepare()) BuildAtlas();
    ImGui::NewFrame();
    draw();
    ImGui::Render();
}

void HeadlessUi::Settle() {
    for (int i = 0; i < 3; ++i) Frame();
}

ImGuiID HeadlessUi::Id(const char* window, std::initializer_list<const char*> path) {
    ImGuiID id = ImHashStr(window);
    // Each label is hashed with its parent's ID as the seed, as ImGui's ID stack does; an empty
    // path gives the window's own ID.
    for (const char* label : path) id = ImHashStr(label, 0, id);
    return id;
}

ImGuiID HeadlessUi::PointerId(ImGuiID seed, const void* pointer) {
    // Hashes the bytes of the address itself, as PushID does for a pointer, not what it points at.
    return ImHashData(&pointer, sizeof(pointer), seed);
}

bool HeadlessUi::Find(const char* windowName, ImGuiID id, ImRect* rect) {
    ImGuiWindow* window = ImGui::FindWindowByName(windowName);
    if (window == nullptr) return false;
    ImGuiContext& g = *GImGui;
    ImGuiWindow* focused = g.NavWindow;
    ImGui::SetFocusID(id, window);
    Frame();
    // NavId alone would still match an ID that no item used; NavIdIsAlive is set only when the
    // item is submitted during the frame.
    const bool found = g.NavId == id && g.NavIdIsAlive;
    if (found && rect != nullptr) {
        // Read through NavWindow rather than window: ImGui points it at the window that submitted
        // the item, which may be a child of the one named.
        const ImRect relative = g.NavWindow->NavRectRel[g.NavLayer];
        // ImGui keeps it relative to where the window's content starts.
        const ImVec2 origin = g.NavWindow->DC.CursorStartPos;
        *rect = ImRect(origin.x + relative.Min.x, origin.y + relative.Min.y,
                       origin.x + relative.Max.x, origin.y + relative.Max.y);
    }
    g.NavId = 0;
    g.NavWindow = focused;
    return found;
}

ImRect HeadlessUi::Locate(const char* window, ImGuiID id) {
    ImRect rect;
    // EXPECT does not stop the test, so an absent item gives an all-zero rectangle and ClickItem
    // then clicks at (0, 0).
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

void HeadlessUi::Hover(ImVec2 point) {
    ImGui::GetIO().MousePos = point;
    Frame();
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

void HeadlessUi::Wheel(ImVec2 point, float notches, bool shift) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = point;
    Frame();
    io.KeyShift = shift;
    io.MouseWheel = notches;
    Frame();
    io.MouseWheel = 0.0f;  // a backend adds each frame's wheel anew
    io.KeyShift = false;
    Frame();
}

void HeadlessUi::TypeInto(ImVec2 point, const char* text) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    Click(point);
    // Ctrl is let go before the text is queued, because an ImGui text field ignores characters
    // typed while Ctrl is held.
    io.KeyCtrl = false;
    io.AddInputCharactersUTF8(text);
    Frame();
    Frame();
}

void HeadlessUi::PressKey(ImGuiKey key) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[key] = true;
    Frame();
    io.KeysDown[key] = false;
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

bool HeadlessUi::DrawsLine(const char* windowName, const ShapedText& line) {
    ImGuiWindow* window = ImGui::FindWindowByName(windowName);
    if (window == nullptr) return false;
    bool first = false, last = false;
    for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
        first |= vertex.uv.x == line.uv0.x && vertex.uv.y == line.uv0.y;
        last |= vertex.uv.x == line.uv1.x && vertex.uv.y == line.uv1.y;
    }
    return first && last;
}

int HeadlessUi::TableRows(const char* window) {
    ImGuiTable* table = ImGui::TableFindByID(Id(window, {"DeviceTable"}));
    // CurrentRow counts from 0: a header and two devices leave it at 2, which gives 3.
    return table != nullptr ? table->CurrentRow + 1 : 0;
}

std::string HeadlessUi::DrawnText(const char* windowName) {
    std::string drawn;
    ImGuiWindow* window = ImGui::FindWindowByName(windowName);
    if (window == nullptr) return drawn;
    // A glyph is a quad whose first corner has the glyph's (U0, V0) and whose
    // third has its (U1, V1); nothing else samples the atlas there.
    std::map<std::pair<float, float>, const ImFontGlyph*> glyphs;
    for (const ImFontGlyph& glyph : ImGui::GetIO().Fonts->Fonts[0]->Glyphs) {
        if (glyph.Visible) glyphs[{glyph.U0, glyph.V0}] = &glyph;
    }
    const ImVector<ImDrawVert>& vertices = window->DrawList->VtxBuffer;
    // Other shapes lie between the glyphs, so the search moves one vertex at a time until a quad
    // matches, then skips past it: a glyph at 10 to 13 sets i to 13 and the loop goes on at 14.
    for (int i = 0; i + 3 < vertices.Size; ++i) {
        const auto found = glyphs.find({vertices[i].uv.x, vertices[i].uv.y});
        if (found == glyphs.end()) continue;
        const ImFontGlyph& glyph = *found->second;
        if (vertices[i + 2].uv.x != glyph.U1 || vertices[i + 2].uv.y != glyph.V1) continue;
        // Room for the four bytes of the longest UTF-8 sequence and its terminator.
        char utf8[5] = {};
        ImTextCharToUtf8(utf8, glyph.Codepoint);
        drawn += utf8;
        i += 3;
    }
    return drawn;
}
