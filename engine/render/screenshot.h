#pragma once
// Reading what was drawn back to the CPU and saving it as a PNG.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

/// RGBA pixels, 8 bits per channel, top row first (named apart from the interface's Image component).
struct PixelImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgba;

    /// The four bytes of pixel x, y counted from the top-left [pixels].
    const std::uint8_t* Pixel(int x, int y) const {
        return &Rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)) * 4];
    }
};

/// Reads the current framebuffer (call before Swap): pack alignment 1, rows flipped to top-first,
/// alpha forced to 255.
PixelImage ReadFramebuffer(int width, int height);

/// Writes image as a PNG file. Throws RenderError when the file cannot be written.
void WritePng(const std::string& path, const PixelImage& image);

/// Reads a PNG (or any image stb reads) as RGBA. Throws RenderError when it cannot.
PixelImage ReadPng(const std::string& path);

}  // namespace engine
