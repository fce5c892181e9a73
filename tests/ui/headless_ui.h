// ImGui frames without a window: a context with a display size and our fonts
// in a built atlas, input fed through ImGuiIO as a backend would (ImGui 1.86
// reads io.MousePos and io.MouseDown at each NewFrame), and ways to find what
// a frame drew.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

struct ShapedText;

class HeadlessUi {
  public:
    // draw is the frame's content, run between NewFrame and Render.
    explicit HeadlessUi(std::function<void()> draw, ImVec2 displaySize = ImVec2(600, 800));
    ~HeadlessUi();
    HeadlessUi(const HeadlessUi&) = delete;
    HeadlessUi& operator=(const HeadlessUi&) = delete;

    // Run before each frame, outside it, as the host runs its prepare
    // callback: when it returns true the atlas is built again.
    std::function<bool()> prepare;

    void Frame();
    // Auto-fitting windows take their size from the frame before; a few frames
    // let the layout settle.
    void Settle();

    // The characters a window's draw list drew last frame, in drawing order,
    // read back from the glyph quads; blanks draw nothing and so are absent.
    static std::string DrawnText(const char* window);

    // The ID of an item by its ID stack below a window: {"DeviceTable",
    // "bn_d_key", glyph} is the glyph button pushed under "bn_d_key" in the
    // window's table.
    static ImGuiID Id(const char* window, std::initializer_list<const char*> path);
    static ImGuiID Id(ImGuiID seed, const char* label) { return ImHashStr(label, 0, seed); }
    static ImGuiID PointerId(ImGuiID seed, const void* pointer);

    // Whether the item was submitted in a frame, and its rectangle in screen
    // space: found by giving it the navigation focus for one frame, which makes
    // ImGui record the rectangle. Leaves no focus behind.
    bool Find(const char* window, ImGuiID id, ImRect* rect = nullptr);
    ImRect Locate(const char* window, ImGuiID id);  // fails the test when absent

    // A left click at a point: a frame to hover, one pressed, one released
    // (where a button reports it).
    void Click(ImVec2 point);
    void ClickItem(const char* window, ImGuiID id) { Click(Locate(window, id).GetCenter()); }
    // The pointer at a point for two frames: hovered, and what hovering shows.
    void Hover(ImVec2 point);
    // Press at from, move to to, release: one frame each.
    void Drag(ImVec2 from, ImVec2 to);
    // The mouse wheel turned by notches (up is positive) at a point, with or
    // without Shift held: a frame to hover, one with the wheel.
    void Wheel(ImVec2 point, float notches, bool shift = false);
    // Ctrl+click at a point, which opens a slider's text field, then text
    // typed into it and two frames for it to land; not ended with a key.
    void TypeInto(ImVec2 point, const char* text);
    // A key pressed for one frame and released the next. The keys are mapped
    // as a backend maps them, onto themselves.
    void PressKey(ImGuiKey key);

    // The vertices of a window's draw list, from the last frame, in a colour.
    static std::vector<ImDrawVert> Vertices(const char* window, ImU32 color);
    // Whether a window's draw list drew a shaped line's picture last frame,
    // whole: a quad from its first texel to its last.
    static bool DrawsLine(const char* window, const ShapedText& line);
    // The rows (header included) that a window's device table drew last frame.
    static int TableRows(const char* window);

  private:
    static void BuildAtlas();

    std::function<void()> draw;
};
