#pragma once
// The interface's type: TrueType faces from the system's font folders (Debian's fonts-roboto,
// fonts-dejavu-core and fonts-bebas-neue), loaded into Dear ImGui's atlas, with ImGui's built-in
// font standing in for any that is missing.

#include <string>

struct ImFont;
struct ImGuiIO;

namespace engine {

/// The files found for each role; empty where none is installed.
struct InterfaceFontFiles {
    std::string Small;    ///< the object browser and ImGui's own windows
    std::string Body;     ///< interface texts
    std::string Display;  ///< bold texts: titles, buttons, the HUD
};

/// Looks for each role's face in the usual folders (first found wins).
InterfaceFontFiles FindInterfaceFonts();
/// Adds the faces to io's atlas before it is built: the small one first (ImGui's default), then
/// body and display; each missing face is ImGui's built-in font.
void AddInterfaceFonts(ImGuiIO& io, const InterfaceFontFiles& files);
/// The faces texts are drawn with (the built-in font when none was added).
ImFont* BodyFont();
ImFont* DisplayFont();
/// True when the display face is a real bold face (no faux bold needed).
bool HasDisplayFace();

}  // namespace engine
