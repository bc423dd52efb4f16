/*
 * Paints small pictures by name into an ImGui draw list, using filled shapes, strokes and arcs
 * placed relative to a rectangle. DrawIcon compares the name with one branch after another, and
 * each branch paints back to front, so later calls cover earlier ones. Sizes are fractions of the
 * rectangle, which lets an icon scale with it. Angles grow clockwise on the screen because y
 * points down.
 */
#include "engine/ui/ui_icons.h"

#include <algorithm>
#include <cmath>

#include "engine/math/vector.h"

namespace engine {

namespace {

// DrawIcon does not read this list: a new name needs an entry here and a branch there.
constexpr const char* kIcons[] = {"pin", "coin", "fist", "boot", "jump", "web", "swing", "pull", "drop", "aim",
                                  "fire", "reload"};

// Scales red, green and blue and keeps alpha, so a translucent icon's dark parts stay equally
// translucent. With k 0.55 a channel of 255 becomes 140.
ImU32 Shade(ImU32 col, float k) {
    auto ch = [&](int shift) { return static_cast<int>(std::clamp(((col >> shift) & 0xFF) * k, 0.0f, 255.0f)); };
    return IM_COL32(ch(IM_COL32_R_SHIFT), ch(IM_COL32_G_SHIFT), ch(IM_COL32_B_SHIFT), (col >> IM_COL32_A_SHIFT) & 0xFF);
}

// A chevron pointing up (dir -1) or down (+1), centred at c.
void Chevron(ImDrawList* dl, ImVec2 c, float w, float dir, ImU32 col, float thick) {
    // With w 10 and dir -1 around (50, 50) the points are (40, 55), (50, 45) and (60, 55): 2w wide
    // and w tall.
    ImVec2 pts[3] = {{c.x - w, c.y - dir * w * 0.5f}, {c.x, c.y + dir * w * 0.5f}, {c.x + w, c.y - dir * w * 0.5f}};
    dl->AddPolyline(pts, 3, col, ImDrawFlags_None, thick);
}

}  // namespace

// The array is static and stays owned here. It has no terminating null, so callers need the count,
// and count itself must not be null.
const char* const* IconNames(int* count) {
    *count = static_cast<int>(std::size(kIcons));
    return kIcons;
}

bool DrawIcon(ImDrawList* dl, const std::string& shape, const ScreenRect& r, ImU32 col, float scale) {
    const ImVec2 c{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    const float s = std::min(r.w, r.h) * 0.5f;  // half the icon's square
    // Strokes follow the icon's size but never get thinner than 1.5 px, a limit that applies once
    // s falls below about 9.4.
    const float line = std::max(1.5f, s * 0.16f);
    const ImU32 dark = Shade(col, 0.55f);
    (void)scale;
    if (shape == "pin") {
        // A map pin: a round head over a point at the bottom of the rectangle, a hole in the head.
        const float rad = r.w * 0.5f;
        const ImVec2 head{c.x, r.y + rad};
        // The upper corners lie about 0.91 rad from the head's centre, inside the disc drawn next,
        // so point and head join without a gap.
        dl->AddTriangleFilled({c.x - rad * 0.72f, head.y + rad * 0.55f}, {c.x + rad * 0.72f, head.y + rad * 0.55f},
                              {c.x, r.y + r.h}, col);
        dl->AddCircleFilled(head, rad, col, 32);
        dl->AddCircle(head, rad, IM_COL32(0, 0, 0, 120), 32, std::max(1.0f, rad * 0.08f));
        dl->AddCircleFilled(head, rad * 0.38f, IM_COL32(255, 255, 255, 235), 24);
    } else if (shape == "coin") {
        // A minted coin: a darker rim, a raised inner ring, a star stamped in the middle, a shine.
        dl->AddCircleFilled(c, s, dark, 40);
        // Covering all but the outer 14% of the dark disc leaves the rim: with s 50 it runs from
        // 43 to 50 px.
        dl->AddCircleFilled(c, s * 0.86f, col, 40);
        dl->AddCircle(c, s * 0.68f, dark, 40, std::max(1.0f, s * 0.07f));
        ImVec2 star[10];
        for (int i = 0; i < 10; ++i) {
            // Starts straight up and steps by 36 degrees; even points lie on the outer radius, odd
            // ones on the inner.
            float a = -kPi / 2 + i * kPi / 5;
            float rr = (i % 2 == 0) ? s * 0.46f : s * 0.2f;
            star[i] = {c.x + std::cos(a) * rr, c.y + std::sin(a) * rr};
        }
        // A star is not convex, so it is filled as triangles around the centre; the modulo joins
        // the last point to the first.
        for (int i = 0; i < 10; ++i) dl->AddTriangleFilled(c, star[i], star[(i + 1) % 10], dark);
        // From 198 to 261 degrees, which is the upper left of the coin. PathStroke draws the
        // collected points and empties the path for the next user.
        dl->PathArcTo(c, s * 0.76f, kPi * 1.1f, kPi * 1.45f, 12);
        dl->PathStroke(IM_COL32(255, 255, 255, 150), ImDrawFlags_None, std::max(1.0f, s * 0.08f));
    } else if (shape == "fist") {
        // Four knuckles over a rounded back of the hand, the thumb across the front.
        const float k = s * 0.24f;
        // The centres are 0.36 s apart and the circles 0.48 s wide, so they overlap into one row
        // running from -0.54 s to +0.54 s.
        for (int i = 0; i < 4; ++i) dl->AddCircleFilled({c.x - s * 0.54f + i * k * 1.5f, c.y - s * 0.3f}, k, col, 16);
        dl->AddRectFilled({c.x - s * 0.78f, c.y - s * 0.32f}, {c.x + s * 0.62f, c.y + s * 0.55f}, col, s * 0.2f);
        dl->AddRectFilled({c.x - s * 0.6f, c.y + s * 0.02f}, {c.x + s * 0.2f, c.y + s * 0.24f}, dark, s * 0.1f);
    } else if (shape == "boot") {
        ImVec2 pts[6] = {{c.x - s * 0.45f, c.y - s * 0.75f}, {c.x + s * 0.1f, c.y - s * 0.75f},
                         {c.x + s * 0.1f, c.y + s * 0.1f},   {c.x + s * 0.8f, c.y + s * 0.3f},
                         {c.x + s * 0.8f, c.y + s * 0.65f},  {c.x - s * 0.45f, c.y + s * 0.65f}};
        dl->AddConvexPolyFilled(pts, 3, col);  // the shaft
        // The boot's outline turns inwards at pts[2], so it is filled in convex pieces: this
        // rectangle for the shaft, then a quad for the foot.
        dl->AddRectFilled({c.x - s * 0.45f, c.y - s * 0.75f}, {c.x + s * 0.1f, c.y + s * 0.65f}, col);
        dl->AddQuadFilled(pts[2], pts[3], pts[4], {c.x + s * 0.1f, c.y + s * 0.65f}, col);
        dl->AddRectFilled({c.x - s * 0.5f, c.y + s * 0.5f}, {c.x + s * 0.85f, c.y + s * 0.75f}, dark, s * 0.08f);
    } else if (shape == "jump") {
        Chevron(dl, {c.x, c.y - s * 0.3f}, s * 0.6f, -1, col, line * 1.3f);
        Chevron(dl, {c.x, c.y + s * 0.2f}, s * 0.6f, -1, col, line * 1.3f);
        dl->AddLine({c.x - s * 0.7f, c.y + s * 0.75f}, {c.x + s * 0.7f, c.y + s * 0.75f}, col, line);
    } else if (shape == "web") {
        // Spokes and two rings of straight threads.
        constexpr int n = 8;
        ImVec2 inner[n], outer[n];
        for (int i = 0; i < n; ++i) {
            // The eighth of pi turns the web by 22.5 degrees, so no spoke lies exactly level or
            // upright.
            const float a = i * 2 * kPi / n + kPi / 8;
            const ImVec2 d{std::cos(a), std::sin(a)};
            dl->AddLine(c, {c.x + d.x * s * 0.9f, c.y + d.y * s * 0.9f}, col, line * 0.7f);
            inner[i] = {c.x + d.x * s * 0.4f, c.y + d.y * s * 0.4f};
            outer[i] = {c.x + d.x * s * 0.75f, c.y + d.y * s * 0.75f};
        }
        // The rings wait until the loop has filled every corner; the closed flag adds the thread
        // from the last spoke back to the first.
        dl->AddPolyline(inner, n, col, ImDrawFlags_Closed, line * 0.7f);
        dl->AddPolyline(outer, n, col, ImDrawFlags_Closed, line * 0.7f);
    } else if (shape == "swing") {
        // A line from an anchor above to a figure at the end of its arc, the arc dashed behind.
        const ImVec2 anchor{c.x - s * 0.6f, c.y - s * 0.8f};
        const ImVec2 body{c.x + s * 0.35f, c.y + s * 0.45f};
        dl->AddLine(anchor, body, col, line);
        dl->AddCircleFilled(anchor, line * 1.2f, col, 12);
        dl->AddCircleFilled(body, s * 0.25f, col, 20);
        for (int i = 0; i < 4; ++i) {
            // Each dash covers 0.06 pi of a 0.1 pi step, which leaves gaps of 0.04 pi.
            const float a0 = kPi * (0.55f + i * 0.1f), a1 = a0 + 0.06f * kPi;
            dl->PathArcTo(anchor, s * 1.55f, a0, a1, 4);
            dl->PathStroke(col, ImDrawFlags_None, line * 0.7f);
        }
    } else if (shape == "pull") {
        // A hook pulled towards the player: a line ending in a barb, two chevrons behind it.
        dl->AddLine({c.x - s * 0.8f, c.y}, {c.x + s * 0.5f, c.y}, col, line);
        // At half pi the arc is directly below its centre, exactly where the line ends, so the
        // barb continues it without a break.
        dl->PathArcTo({c.x + s * 0.5f, c.y - s * 0.25f}, s * 0.25f, kPi * 0.5f, kPi * 2.0f, 10);
        dl->PathStroke(col, ImDrawFlags_None, line);
        Chevron(dl, {c.x - s * 0.45f, c.y + s * 0.55f}, s * 0.22f, 1, col, line * 0.8f);
        Chevron(dl, {c.x - s * 0.45f, c.y - s * 0.55f}, s * 0.22f, -1, col, line * 0.8f);
    } else if (shape == "drop") {
        dl->AddLine({c.x, c.y - s * 0.8f}, {c.x, c.y + s * 0.25f}, col, line * 1.2f);
        // The shaft ends at 0.25 s, inside this head, so its blunt end does not show beside the
        // tip at 0.5 s.
        dl->AddTriangleFilled({c.x - s * 0.4f, c.y + s * 0.05f}, {c.x + s * 0.4f, c.y + s * 0.05f}, {c.x, c.y + s * 0.5f}, col);
        dl->AddLine({c.x - s * 0.7f, c.y + s * 0.75f}, {c.x + s * 0.7f, c.y + s * 0.75f}, col, line);
    } else if (shape == "aim") {
        dl->AddCircle(c, s * 0.6f, col, 32, line);
        for (int i = 0; i < 4; ++i) {
            const float a = i * kPi / 2;
            const ImVec2 d{std::cos(a), std::sin(a)};
            // Each tick crosses the ring at 0.6 s and stops at 0.35 s, which keeps the middle
            // open.
            dl->AddLine({c.x + d.x * s * 0.35f, c.y + d.y * s * 0.35f}, {c.x + d.x * s * 0.9f, c.y + d.y * s * 0.9f}, col, line);
        }
    } else if (shape == "fire") {
        // A round with its casing, lying along the line of fire.
        dl->AddRectFilled({c.x - s * 0.75f, c.y - s * 0.28f}, {c.x + s * 0.15f, c.y + s * 0.28f}, col, s * 0.05f);
        dl->AddTriangleFilled({c.x + s * 0.15f, c.y - s * 0.28f}, {c.x + s * 0.8f, c.y}, {c.x + s * 0.15f, c.y + s * 0.28f}, col);
        dl->AddLine({c.x - s * 0.5f, c.y - s * 0.28f}, {c.x - s * 0.5f, c.y + s * 0.28f}, dark, line * 0.8f);
    } else if (shape == "reload") {
        dl->PathArcTo(c, s * 0.62f, kPi * 0.15f, kPi * 1.75f, 24);
        dl->PathStroke(col, ImDrawFlags_None, line * 1.1f);
        // The head sits on the arc's end, so this angle and the 0.62 radius must match the arc
        // above.
        const float a = kPi * 1.75f;
        const ImVec2 tip{c.x + std::cos(a) * s * 0.62f, c.y + std::sin(a) * s * 0.62f};
        dl->AddTriangleFilled({tip.x - s * 0.3f, tip.y - s * 0.05f}, {tip.x + s * 0.12f, tip.y + s * 0.32f},
                              {tip.x + s * 0.2f, tip.y - s * 0.28f}, col);
    } else {
        // Nothing has been drawn at this point, so a caller can still paint something else in the
        // rectangle.
        return false;
    }
    return true;
}

}  // namespace engine
