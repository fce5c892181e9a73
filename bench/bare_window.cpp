// The window host with nothing of the program in it: GLFW, Vulkan and Dear
// ImGui drawing one window of text in its built-in font. What the program
// needs in memory beyond this is its own.
#include <imgui.h>

#include "window/app_window.h"

int main() {
    AppWindow host;
    host.drawCallback = [](DrawData&) {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(600.0f, 400.0f));
        ImGui::Begin("Bare window");
        ImGui::TextUnformatted("GLFW, Vulkan and Dear ImGui");
        ImGui::End();
    };
    return host.Run();
}
