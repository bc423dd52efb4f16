/*
 * Keeps a table of car looks registered by name, and draws a car from boxes and cylinders. The
 * table and its counter are global state: a registration changes both, and callers compare the
 * counter to learn that a look they kept may be stale. DrawCar keeps nothing between calls. It
 * works on copies of the style and state, chars them first for a wreck, then culls, measures the
 * car's size on screen and places the parts in car coordinates. That size decides the detail:
 * small trim drops out first, then the wheels.
 */
#include "engine/render/car_figure.h"

#include <cmath>
#include <utility>

#include "engine/render/draw_list.h"
#include "engine/render/look_registry.h"

namespace engine {

namespace {

// Built on the first call, so a registration made while other globals are still being constructed
// finds a live table.
LookRegistry<CarStyle>& Looks() {
    static LookRegistry<CarStyle> looks;
    return looks;
}
std::uint32_t g_Registrations = 0;

}  // namespace

void CarStyle::Register(std::string_view name, CarStyleMaker make) {
    Looks().Register(name, std::move(make));
    // Counts replacements as well as new names, so CarRenderer::WorldBounds measures again when a
    // known look changes its length.
    ++g_Registrations;
}

std::uint32_t CarStyle::Registrations() { return g_Registrations; }

bool CarStyle::ForName(std::string_view name, std::uint32_t variation, CarStyle& out) {
    return Looks().Find(name, variation, out);
}

void DrawCar(DrawList& list, const CarStyle& style, const Vector3& positionIn, const Quaternion& rotationIn,
             const CarState& stateIn) {
    CarStyle s = style;
    CarState state = stateIn;
    Quaternion rotation = rotationIn.Normalized();
    Vector3 position = positionIn;
    if (state.Wrecked) {
        // Fire leaves a little of the paint showing through soot; the tyres are gone, so it sits low and askew.
        const Color soot{0.08f, 0.075f, 0.07f};
        // Keeps 15% of the paint over the soot: the default red of 0.7 becomes 0.08 + 0.105 =
        // 0.185.
        s.Body = {soot.r + 0.15f * s.Body.r, soot.g + 0.15f * s.Body.g, soot.b + 0.15f * s.Body.b};
        s.Glass = {0.04f, 0.04f, 0.045f};
        // With the siren off, the light bar code below draws both lamps unlit and needs no case
        // for wrecks.
        state.SirenOn = false;
        state.Braking = false;
        position = position - Vector3{0, 0.12f, 0};
        // Multiplied on the right, the tilt turns about the car's own axes, whatever its heading.
        rotation = rotation * Quaternion::Euler(1.5f, 0, 2.5f);
    }
    const float L = s.Length, W = s.Width, H = s.Height;
    // Comes after the wreck's shift, so the final placement is tested. The default 4.3 m car gets
    // a radius of 2.58 m, a little more than the 2.44 m from its middle to a corner.
    if (!list.IsVisible(position + rotation * Vector3{0, H * 0.5f, 0}, L * 0.6f)) return;
    auto at = [&](float x, float y, float z) { return position + rotation * Vector3{x, y, z}; };
    const float distance = std::max(list.DistanceFromCamera(position), 0.1f);
    // Length in pixels. At 800 pixels per metre at unit distance, a 4.3 m car covers about 69
    // pixels at 50 m and 26 at 130 m. Without a camera, 1000 selects full detail.
    const float pixels = list.HasCamera() ? L * list.PixelsPerMetreAtUnitDistance() / distance : 1000.0f;
    const bool medium = pixels > 60.0f;
    // Far away the wheels are a few pixels under the body and the cabin's trim is lost.
    const bool simple = pixels < 28.0f;

    const Surface paint{SurfacePattern::Plain, 0.0f, 0.7f};
    const Surface glass{SurfacePattern::Glass, 0.0f, 0.9f};
    const Surface matte{};
    // Cars lower than 1.45 m get smaller wheels, but taller ones do not get larger: a height of
    // 1.16 m gives 0.272 m.
    const float wheelR = 0.34f * std::min(1.0f, H / 1.45f) + (s.Boxy ? 0.04f : 0.0f);
    const float clearance = 0.22f;
    const bool van = s.Boxy;
    // A van's waistline follows its height; other cars keep 0.82 m, so extra height goes into the
    // cabin.
    const float bodyTop = van ? H * 0.5f : 0.82f;

    list.DrawBlobShadow(position, rotation, {W * 1.2f, L * 1.1f}, 0.6f);
    // Lower body, then the cabin: glass all round, with the roof and pillars in paint.
    list.DrawBox(at(0, (clearance + bodyTop) * 0.5f, 0), rotation, {W, bodyTop - clearance, L}, s.Body, paint);
    if (van) {
        // Reaches from the tail at -0.5 L to 0.34 L, which leaves a short nose at the front.
        list.DrawBox(at(0, (bodyTop + H) * 0.5f, -L * 0.08f), rotation, {W * 0.98f, H - bodyTop, L * 0.84f}, s.Body, paint);
        list.DrawBox(at(0, bodyTop + (H - bodyTop) * 0.42f, L * 0.33f), rotation * Quaternion::Euler(-14, 0, 0),
                     {W * 0.9f, (H - bodyTop) * 0.75f, 0.06f}, s.Glass, glass);
        // Full width against the cabin's 0.98, so the side windows stand just proud of the paint.
        list.DrawBox(at(0, bodyTop + (H - bodyTop) * 0.45f, -L * 0.08f), rotation, {W * 1.0f, (H - bodyTop) * 0.5f, L * 0.5f},
                     s.Glass, glass);
    } else {
        const float cabinLength = L * 0.48f, cabinZ = -L * 0.05f;
        list.DrawBox(at(0, (bodyTop + H - 0.05f) * 0.5f, cabinZ), rotation, {W * 0.86f, H - bodyTop - 0.05f, cabinLength},
                     s.Glass, glass);
        // Fills H - 0.08 up to H and so overlaps the glass by 3 cm, leaving no gap under the roof.
        list.DrawBox(at(0, H - 0.04f, cabinZ), rotation, {W * 0.88f, 0.08f, cabinLength * 0.86f}, s.Body, paint);
        if (medium)
            for (float side : {-1.0f, 1.0f})
                list.DrawBox(at(side * W * 0.43f, (bodyTop + H) * 0.5f, cabinZ), rotation,
                             {0.05f, H - bodyTop, 0.12f}, s.Body, paint);
        // Bonnet and boot slope a little into the cabin's glass.
        list.DrawBox(at(0, bodyTop + 0.03f, L * 0.3f), rotation * Quaternion::Euler(4, 0, 0), {W * 0.97f, 0.08f, L * 0.36f},
                     s.Body, paint);
    }
    if (s.RoofSign && !state.Wrecked)
        list.DrawBox(at(0, H + 0.09f, -L * 0.05f), rotation, {0.55f, 0.16f, 0.22f}, {1.0f, 0.95f, 0.7f},
                     {SurfacePattern::Plain, 0.7f, 0.0f});
    if (s.LightBar) {
        // Black doors and bonnet band, and the light bar.
        list.DrawBox(at(0, (clearance + bodyTop) * 0.5f + 0.02f, -L * 0.05f), rotation, {W * 1.01f, (bodyTop - clearance) * 0.7f, L * 0.46f},
                     {0.06f, 0.06f, 0.08f}, paint);
        // Four cycles a second, half of each per lamp: at 0.1 s the fraction is 0.4 and the red
        // side is lit, at 0.2 s it is 0.8 and the blue side is.
        bool flash = state.SirenOn && std::fmod(state.Time * 4.0f, 1.0f) < 0.5f;
        for (float side : {-1.0f, 1.0f}) {
            // SirenOn has to be tested again here: with the siren off, flash is false and would
            // match the blue side.
            bool lit = state.SirenOn && (flash == (side < 0));
            Color c = side < 0 ? Color{0.9f, 0.08f, 0.08f} : Color{0.1f, 0.25f, 1.0f};
            list.DrawBox(at(side * 0.24f, H + 0.07f, -L * 0.05f), rotation, {0.44f, 0.12f, 0.2f}, lit ? c : Color{c.r * 0.5f, c.g * 0.5f, c.b * 0.5f},
                         {SurfacePattern::Plain, lit ? 1.0f : 0.2f, 0.5f});
        }
    }

    if (medium) {
        // Bumpers and lights.
        for (float end : {-1.0f, 1.0f})
            list.DrawBox(at(0, clearance + 0.1f, end * (L * 0.5f + 0.02f)), rotation, {W * 1.01f, 0.18f, 0.1f},
                         {0.12f, 0.12f, 0.13f}, matte);
        for (float side : {-1.0f, 1.0f}) {
            list.DrawBox(at(side * W * 0.36f, bodyTop - 0.14f, L * 0.5f + 0.005f), rotation, {W * 0.2f, 0.1f, 0.04f},
                         state.Wrecked ? Color{0.1f, 0.1f, 0.1f} : Color{1.0f, 0.97f, 0.85f},
                         {SurfacePattern::Plain, state.Wrecked ? 0.0f : 0.9f, 0.0f});
            list.DrawBox(at(side * W * 0.38f, bodyTop - 0.12f, -L * 0.5f - 0.005f), rotation, {W * 0.18f, 0.09f, 0.04f},
                         state.Wrecked ? Color{0.12f, 0.05f, 0.05f}
                                       : (state.Braking ? Color{1.0f, 0.1f, 0.08f} : Color{0.6f, 0.06f, 0.05f}),
                         {SurfacePattern::Plain, state.Wrecked ? 0.0f : (state.Braking ? 1.0f : 0.5f), 0.0f});
        }
    }

    if (simple) return;
    // Wheels: cylinders lying across the car, the front pair steered.
    const Quaternion across = Quaternion::AngleAxis(90.0f, Vector3::Forward());
    // For the default car the wheel centres lie 0.79 m to the side and 1.46 m fore and aft.
    const float wheelX = W * 0.5f - 0.11f, wheelZ = L * 0.5f - wheelR - 0.35f;
    for (float side : {-1.0f, 1.0f})
        for (float end : {-1.0f, 1.0f}) {
            Quaternion steer = end > 0 ? Quaternion::AngleAxis(state.Steer, Vector3::Up()) : Quaternion::Identity();
            Quaternion spin = Quaternion::AngleAxis(state.WheelSpin, Vector3::Right());
            // Applied from right to left: lay the cylinder on its side, roll it about the axle,
            // steer it, then turn it with the car. With steer and spin swapped, a steered axle
            // would tumble as the wheel rolls.
            Quaternion q = rotation * steer * spin * across;
            // One radius above the ground point, so the tyre touches y = 0 in car coordinates.
            Vector3 c = at(side * wheelX, wheelR, end * wheelZ);
            list.DrawCylinder(c, q, wheelR, 0.24f, {0.07f, 0.07f, 0.07f}, matte);
            if (medium)
                list.DrawCylinder(c + rotation * Vector3{side * 0.11f, 0, 0}, q, wheelR * 0.55f, 0.04f,
                                  {0.6f, 0.6f, 0.62f}, {SurfacePattern::Plain, 0.0f, 0.6f});
        }
}

}  // namespace engine
