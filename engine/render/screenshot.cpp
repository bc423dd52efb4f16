/*
 * Moves RGBA images between the framebuffer, memory and PNG files. PixelImage is the common form,
 * with rows packed top first, so a framebuffer read can go straight to WritePng, and failed file
 * access surfaces as RenderError.
 */
#include "engine/render/screenshot.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>

#include "engine/render/gl_api.h"
#include "engine/render/render_error.h"

namespace engine {

PixelImage ReadFramebuffer(int width, int height) {
    PixelImage image;
    image.Width = width;
    image.Height = height;
    std::size_t row = static_cast<std::size_t>(width) * 4;
    // GL returns the bottom row first, so the pixels land here and are copied in reverse: with
    // height 3, output row 0 comes from row 2.
    std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    image.Rgba.resize(bottomUp.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(&image.Rgba[static_cast<std::size_t>(y) * row],
                    &bottomUp[static_cast<std::size_t>(height - 1 - y) * row], row);
    // Blending leaves partial alpha in the back buffer; a screenshot is opaque.
    for (std::size_t i = 3; i < image.Rgba.size(); i += 4) image.Rgba[i] = 255;
    return image;
}

void WritePng(const std::string& path, const PixelImage& image) {
    // Checked first because stb trusts the given size and would read past a shorter buffer.
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Rgba.size() != static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) * 4)
        throw RenderError("WritePng: image for '" + path + "' is empty or of the wrong size");
    if (!stbi_write_png(path.c_str(), image.Width, image.Height, 4, image.Rgba.data(), image.Width * 4))
        throw RenderError("WritePng: cannot write '" + path + "'");
}

PixelImage ReadPng(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb expand the pixels to RGBA whatever the file holds; channels receives
    // the file's own count.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) throw RenderError("ReadPng: cannot read '" + path + "': " + stbi_failure_reason());
    PixelImage image;
    image.Width = w;
    image.Height = h;
    // Copied because stb owns data until the free below.
    image.Rgba.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(data);
    return image;
}

}  // namespace engine
