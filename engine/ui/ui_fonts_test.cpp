// The interface's faces: the installed ones are loaded for body and display texts, and any that
// is missing is ImGui's built-in font, so texts always draw.

#include "engine/ui/ui_fonts.h"

#include <gtest/gtest.h>
#include <imgui.h>

using namespace engine;

namespace {

struct Context {
    Context() { ImGui::CreateContext(); }
    ~Context() { ImGui::DestroyContext(); }
};

}  // namespace

TEST(InterfaceFonts, InstalledFacesLoadAndMissingOnesFallBackToTheBuiltInFont) {
    const InterfaceFontFiles found = FindInterfaceFonts();
    const InterfaceFontFiles none{};
    struct Case {
        const char* name;
        const InterfaceFontFiles* files;
    };
    for (const Case& c : {Case{"installed", &found}, Case{"none", &none}}) {
        SCOPED_TRACE(c.name);
        Context context;
        ImGuiIO& io = ImGui::GetIO();
        AddInterfaceFonts(io, *c.files);
        ASSERT_TRUE(io.Fonts->Build());
        EXPECT_EQ(io.Fonts->Fonts.Size, 3) << "small, body and display, always";
        EXPECT_EQ(HasDisplayFace(), !c.files->Display.empty());
        EXPECT_NE(BodyFont(), nullptr);
        EXPECT_NE(DisplayFont(), BodyFont());
    }
}
