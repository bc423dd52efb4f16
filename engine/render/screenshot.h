#pragma once
// Reading what was drawn back to the CPU and saving it as a PNG.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

/// RGBA pixels, 8 bits per channel, top row first.
struct Image {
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
Image ReadFramebuffer(int width, int height);

/// Writes image as a PNG file. Throws RenderError when the file cannot be written.
void WritePng(const std::string& path, const Image& image);

}  // namespace engine
