/*
 * Gives the renderer a named recipe for each kind of city car, called with a variation number. All
 * of them start from Painted and then change what sets the kind apart.
 */
#include "kit/city/car_styles.h"

#include <cstdint>
#include <iterator>

namespace kit {

using engine::CarStyle;

namespace {

const engine::Color kPaints[] = {{0.72f, 0.1f, 0.1f},  {0.12f, 0.25f, 0.55f}, {0.85f, 0.85f, 0.86f},
                                 {0.1f, 0.1f, 0.11f},  {0.45f, 0.47f, 0.5f},  {0.15f, 0.4f, 0.3f},
                                 {0.9f, 0.55f, 0.15f}, {0.35f, 0.2f, 0.45f}};

CarStyle Painted(std::uint32_t variation) {
    CarStyle s;
    // Multiplying, with 32-bit wrap-around, scatters neighbouring numbers: variations 0, 1 and 2
    // pick paints 0, 7 and 6.
    s.Body = kPaints[((variation * 2654435761U) >> 16) % std::size(kPaints)];
    return s;
}

}  // namespace

void RegisterCarStyles() {
    CarStyle::Register("Sedan", Painted);
    CarStyle::Register("Taxi", [](std::uint32_t v) {
        CarStyle s = Painted(v);
        // Replaces the picked paint, so the variation does not show on a taxi.
        s.Body = {0.95f, 0.75f, 0.1f};
        s.RoofSign = true;
        return s;
    });
    CarStyle::Register("Police", [](std::uint32_t v) {
        CarStyle s = Painted(v);
        s.Body = {0.93f, 0.93f, 0.95f};
        s.LightBar = true;
        return s;
    });
    CarStyle::Register("Van", [](std::uint32_t v) {
        CarStyle s = Painted(v);
        s.Boxy = true;
        s.Length = 5.0f;
        s.Height = 2.1f;
        s.Width = 1.95f;
        return s;
    });
}

}  // namespace kit
