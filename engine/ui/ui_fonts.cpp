#include "engine/ui/ui_fonts.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include <imgui.h>

namespace engine {

namespace {

// Sizes the faces are rasterised at [px]: large enough that texts scaled to a tall window stay sharp.
constexpr float kSmallSize = 17.0f, kBodySize = 36.0f, kDisplaySize = 54.0f;

std::string FirstExisting(std::initializer_list<const char*> candidates) {
    std::error_code ignored;
    for (const char* c : candidates)
        if (std::filesystem::exists(c, ignored)) return c;
    return {};
}

// ImGui's built-in font, added where a face is missing, names itself so.
bool BuiltIn(const ImFont* font) {
    return !font || !font->ConfigData || std::strstr(font->ConfigData->Name, "ProggyClean") != nullptr;
}

}  // namespace

InterfaceFontFiles FindInterfaceFonts() {
    InterfaceFontFiles f;
    const char* roboto = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";
    const char* robotoHinted = "/usr/share/fonts/truetype/roboto/hinted/Roboto-Regular.ttf";
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    f.Small = FirstExisting({roboto, robotoHinted, dejavu});
    f.Body = f.Small;
    f.Display = FirstExisting({"/usr/share/fonts/opentype/bebas-neue/BebasNeue-Bold.otf",
                               "/usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf",
                               "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf",
                               "/usr/share/fonts/truetype/roboto/hinted/Roboto-Bold.ttf",
                               "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"});
    return f;
}

void AddInterfaceFonts(ImGuiIO& io, const InterfaceFontFiles& files) {
    // The atlas keeps the faces in the order added: small (ImGui's default), body, display.
    auto add = [&](const std::string& file, float size) -> ImFont* {
        if (file.empty()) return nullptr;
        return io.Fonts->AddFontFromFileTTF(file.c_str(), size);
    };
    if (!add(files.Small, kSmallSize)) io.Fonts->AddFontDefault();
    if (!add(files.Body, kBodySize)) io.Fonts->AddFontDefault();
    if (!add(files.Display, kDisplaySize)) io.Fonts->AddFontDefault();
}

ImFont* BodyFont() {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    return atlas->Fonts.Size >= 3 ? atlas->Fonts[1] : ImGui::GetFont();
}

ImFont* DisplayFont() {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    return atlas->Fonts.Size >= 3 ? atlas->Fonts[2] : ImGui::GetFont();
}

bool HasDisplayFace() { return !BuiltIn(DisplayFont()); }

}  // namespace engine
