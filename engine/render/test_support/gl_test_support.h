#pragma once
// For the tests that draw on a real GL context: an offscreen window from SDL's offscreen driver
// (tests skip when none can be made) and pixel checks on what was read back.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/render_error.h"
#include "engine/render/render_window.h"
#include "engine/render/screenshot.h"

namespace engine::testing {

struct Rgb {
    int r, g, b;
};

inline Rgb At(const PixelImage& image, int x, int y) {
    const std::uint8_t* p = image.Pixel(x, y);
    return {p[0], p[1], p[2]};
}

inline bool IsRed(Rgb c) { return c.r > 120 && c.r > c.g * 2 && c.r > c.b * 2; }
inline bool IsBlue(Rgb c) { return c.b > 120 && c.b > c.r * 2 && c.b > c.g * 2; }

/// An offscreen window of this size with no frame cap, or null with the reason in why.
inline std::unique_ptr<RenderWindow> OpenOffscreenWindow(int width, int height, std::string& why,
                                                         bool preferEs = false) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions options;
    options.Width = width;
    options.Height = height;
    options.Offscreen = true;
    options.PreferEs = preferEs;
    options.FrameCap = 0;
    try {
        return std::make_unique<RenderWindow>(options);
    } catch (const RenderError& e) {
        why = e.what();
        return nullptr;
    }
}

}  // namespace engine::testing
