// The interface's one font: the text font, with the icon font merged into it
// so that an icon can stand inside any UTF-8 string by its code point.
#include "ui/fonts.h"

#include <cfloat>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>  // ImFileOpen: opens a UTF-8 path the way ImGui will

#include "platform/system.h"

namespace {

constexpr const char* textFontFile = "Montserrat-Regular.ttf";
constexpr const char* iconFontFile = "remixicon.ttf";
constexpr float textFontSize = 18.0f;
constexpr float iconFontSize = 14.0f;

// ImGui keeps a pointer to the range, so it must outlive the atlas.
const ImWchar iconGlyphRange[] = {0xEA01, 0xF2DF, 0};

std::string FontPath(const char* directory, const char* file) {
    if (directory == nullptr) return file;
    return std::string(directory) + pathSeparator + file;
}

// ImGui asserts on a font file it cannot open, so look before handing it over.
bool CanOpen(const std::string& path) {
    ImFileHandle file = ImFileOpen(path.c_str(), "rb");
    if (file == nullptr) return false;
    ImFileClose(file);
    return true;
}

ImFontConfig IconFontConfig() {
    ImFontConfig config;
    config.MergeMode = true;
    config.PixelSnapH = true;
    config.OversampleH = 3;
    config.OversampleV = 1;
    config.GlyphMaxAdvanceX = FLT_MAX;
    config.RasterizerMultiply = 1.0f;
    config.EllipsisChar = static_cast<ImWchar>(0xFFFF);
    config.FontDataOwnedByAtlas = true;
    return config;
}

}  // namespace

void LoadFonts(const char* utf8Directory) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;

    const std::string textPath = FontPath(utf8Directory, textFontFile);
    if (CanOpen(textPath)) atlas->AddFontFromFileTTF(textPath.c_str(), textFontSize);

    const std::string iconPath = FontPath(utf8Directory, iconFontFile);
    if (!CanOpen(iconPath)) return;
    // Without the text font there is nothing to merge into; ImGui's own font
    // stands in, so the icons still show.
    if (atlas->Fonts.empty()) atlas->AddFontDefault();
    const ImFontConfig config = IconFontConfig();
    atlas->AddFontFromFileTTF(iconPath.c_str(), iconFontSize, &config, iconGlyphRange);
}
