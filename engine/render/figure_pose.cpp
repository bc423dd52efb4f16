/*
 * Computes poses from short formulas instead of stored clips. PoseFor picks one function per
 * category and decides how time is treated: one-shot actions get it clamped to 0..1, cycles get it
 * raw and wrap it themselves. The functions fill a FigurePose with joint angles in degrees, and
 * some build on others: punches and kicks start from Guard, Death from the peak of HitReaction.
 * There is no state, so equal inputs give equal poses.
 */
#include "engine/render/figure_pose.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace engine {

namespace {

constexpr float kTwoPi = 2.0f * kPi;

// Eases in and out with zero slope at both ends. The clamp is relied on: Strike and Kick pass
// values outside 0..1 and expect the curve to rest at its end.
float Smooth(float t) {
    t = mathf::Clamp01(t);
    return t * t * (3.0f - 2.0f * t);
}

// Stays in 0..1 for negative times as well: -0.25 gives 0.75, because floor rounds down.
float Fraction(float t) { return t - std::floor(t); }

// The order here, swing, spread, twist, bend, is also the order of the four numbers in the limb
// initialisers below.
LimbPose LerpLimb(const LimbPose& a, const LimbPose& b, float t) {
    return {mathf::Lerp(a.Swing, b.Swing, t), mathf::Lerp(a.Spread, b.Spread, t), mathf::Lerp(a.Twist, b.Twist, t),
            mathf::Lerp(a.Bend, b.Bend, t)};
}

// Fists up in front of the face, weight on slightly bent knees, left foot forward.
FigurePose Guard() {
    FigurePose p;
    p.Spine = {6, 0, 0};
    p.Head = {-4, 0, 0};
    p.LeftArm = {58, -12, 0, 118};
    p.RightArm = {52, -12, 0, 122};
    p.LeftLeg = {14, 4, 0, 16};
    p.RightLeg = {-12, 4, 0, 14};
    return p;
}

// Strike curve for punches and kicks: a short wind-up, a fast extension peaking at 0.45, a slow return.
float Strike(float t) {
    // The pieces meet at -0.15 and at 1, so the strike never jumps. At t = 0.35 the middle piece
    // is half way: -0.15 + 1.15 * 0.5 = 0.425. It is 0 at both ends, so a strike leaves from and
    // returns to its rest pose.
    if (t < 0.25f) return -0.15f * Smooth(t / 0.25f);
    if (t < 0.45f) return mathf::Lerp(-0.15f, 1.0f, Smooth((t - 0.25f) / 0.2f));
    return 1.0f - Smooth((t - 0.45f) / 0.55f);
}

FigurePose Idle(float t, const PoseParams& params) {
    // Variation shifts the phase in cycles, so figures given different values do not breathe in
    // step.
    float a = kTwoPi * (Fraction(t) + params.Variation);
    FigurePose p;
    p.Spine = {2.0f + 1.5f * std::sin(a), 0, 0};
    p.Head = {-2.0f + std::sin(a * 0.5f) * 2.0f, 6.0f * std::sin(a * 0.5f + params.Variation * 5.0f), 0};
    p.LeftArm = {3.0f * std::sin(a), 8, 0, 12};
    p.RightArm = {3.0f * std::sin(a + 0.5f), 8, 0, 12};
    p.LeftLeg = {0, 4, 0, 3};
    p.RightLeg = {0, 4, 0, 3};
    return p;
}

// Speed sets how far the limbs swing and t sets where in the stride they are. The caller's phase
// must therefore advance with the movement; speed does not change the cadence here.
FigurePose Locomotion(float t, const PoseParams& params) {
    float speed = std::max(0.0f, params.ForwardSpeed);
    // Negative speeds were raised to 0 above and stand idle too.
    if (speed < 0.05f) return Idle(t, params);
    // Walk amplitudes are full at 1.6 m/s, and the blend to running starts at 1.8. At 3.65 m/s
    // walk is 1 and run is 0.5, so the hip swings (28 + 46) / 2 = 37 degrees.
    float walk = mathf::Clamp01(speed / 1.6f);
    float run = mathf::InverseLerp(1.8f, 5.5f, speed);
    float a = kTwoPi * Fraction(t);
    float s = std::sin(a), c = std::cos(a);
    float hip = mathf::Lerp(28.0f * walk, 46.0f, run);
    float kneeSwing = mathf::Lerp(5.0f + 40.0f * walk, 100.0f, run);
    float kneeBase = mathf::Lerp(4.0f, 18.0f, run);
    float arm = mathf::Lerp(22.0f * walk, 55.0f, run);
    float elbow = mathf::Lerp(10.0f + 12.0f * walk, 95.0f, run);
    FigurePose p;
    // Hips and chest turn opposite ways, and the head takes back part of the chest's lean and turn
    // to keep looking ahead.
    p.Pelvis = {0, -5.0f * s * walk, 0};
    p.Spine = {mathf::Lerp(3.0f * walk, 14.0f, run), 9.0f * s * walk, 0};
    p.Head = {-p.Spine.x * 0.6f, -p.Spine.y * 0.5f, 0};
    // A leg bends most half way through its forward swing (cos > 0 while it moves forward).
    p.LeftLeg = {hip * s, 3, 0, kneeBase + kneeSwing * std::pow(std::max(0.0f, c), 1.5f)};
    // Half a cycle behind the left leg, hence the flipped signs. The max also keeps pow away from
    // a negative base, which with exponent 1.5 would give NaN.
    p.RightLeg = {-hip * s, 3, 0, kneeBase + kneeSwing * std::pow(std::max(0.0f, -c), 1.5f)};
    // Each arm swings against the leg on its own side, and its elbow bends further while the arm
    // is in front.
    p.LeftArm = {-arm * s, 7, 0, elbow + 10.0f * std::max(0.0f, -s) * walk};
    p.RightArm = {arm * s, 7, 0, elbow + 10.0f * std::max(0.0f, s) * walk};
    return p;
}

// Moves one arm from the guard to full extension along Strike. At t = 0 the strike is 0 and the
// result is the plain guard, which the "stance" and "guard" state rules rely on.
FigurePose Punch(float t, bool right) {
    float e = Strike(t);
    FigurePose p = Guard();
    LimbPose& arm = right ? p.RightArm : p.LeftArm;
    arm = {mathf::Lerp(arm.Swing, 88.0f, e), mathf::Lerp(arm.Spread, -6.0f, e), 0, mathf::Lerp(arm.Bend, 4.0f, e)};
    float side = right ? 1.0f : -1.0f;
    // The punching shoulder comes forward: the chest turns away from the punching side.
    p.Spine.y = -side * 20.0f * e;
    p.Spine.x += 6.0f * e;
    p.Pelvis.y = -side * 8.0f * e;
    // Turns the head back against the chest, so the face stays on the target. During the wind-up e
    // is negative and all these turns reverse slightly.
    p.Head.y = side * 20.0f * e;
    return p;
}

FigurePose Kick(float t, bool right) {
    FigurePose p = Guard();
    // Lifts the knee by 0.3, holds it until 0.6 and lowers it by 1, so the leg is still raised
    // when Strike peaks at 0.45.
    float chamber = Smooth(t / 0.3f) * (1.0f - Smooth((t - 0.6f) / 0.4f));
    float e = Strike(t);
    LimbPose& leg = right ? p.RightLeg : p.LeftLeg;
    LimbPose& stand = right ? p.LeftLeg : p.RightLeg;
    // At the peak the thigh reaches 62 + 26 = 88 degrees while the knee opens from 105 to 4.
    // Negative strike values are cut off, since the knee lift already serves as the wind-up.
    leg = {mathf::Lerp(leg.Swing, 62.0f, chamber) + 26.0f * std::max(0.0f, e), 2.0f,
           0, mathf::Lerp(mathf::Lerp(leg.Bend, 105.0f, chamber), 4.0f, std::max(0.0f, e))};
    // Set outright, not blended from the guard, so the supporting leg is under the body from the
    // first frame.
    stand = {0, 3, 0, 12};
    p.Spine.x = mathf::Lerp(p.Spine.x, -16.0f, std::max(0.0f, e));
    p.Head.x = -p.Spine.x * 0.7f;
    return p;
}

// Only the spine moves, by one degree either way; the uneven legs are held still.
FigurePose Crouch(float t, const PoseParams& params) {
    float a = kTwoPi * (Fraction(t) + params.Variation);
    FigurePose p;
    p.Spine = {24.0f + std::sin(a), 0, 0};
    p.Head = {-22, 0, 0};
    p.LeftArm = {32, 8, 0, 62};
    p.RightArm = {32, 8, 0, 62};
    p.LeftLeg = {82, 8, 0, 116};
    p.RightLeg = {70, 6, 0, 120};
    return p;
}

FigurePose Aim(const PoseParams& params) {
    // Limits the pitch before it is shared out. With the pistol grip the arms take 0.7 of it and
    // the spine leans back for the other 0.3, so at 60 the right arm is at 86 + 42 = 128 and the
    // spine at 4 - 18 = -14.
    float pitch = std::clamp(params.AimPitch, -60.0f, 60.0f);
    FigurePose p;
    p.Head = {-pitch * 0.6f, 0, 0};
    p.LeftLeg = {12, 5, 0, 10};
    p.RightLeg = {-10, 5, 0, 8};
    if (params.TwoHanded) {
        // Stock in the right shoulder, left hand forward under the barrel, cheek down to the sights.
        p.Spine = {6.0f - pitch * 0.3f, 12, 0};
        p.Head = {8.0f - pitch * 0.6f, -14, 0};
        p.RightArm = {20.0f + pitch * 0.5f, -2, -30, 118};
        p.LeftArm = {84.0f + pitch * 0.9f, -8, 0, 6};
    } else {
        // Both hands together on the grip, arms straight out.
        p.Spine = {4.0f - pitch * 0.3f, 6, 0};
        p.Head = {-pitch * 0.6f, -6, 0};
        p.RightArm = {86.0f + pitch * 0.7f, -8, 0, 6};
        p.LeftArm = {84.0f + pitch * 0.7f, -36, 0, 12};
    }
    return p;
}

// The right arm stays overhead while both thighs swing the same way together, unlike a stride;
// only the knees bend in opposition.
FigurePose Swing(float t) {
    float s = std::sin(kTwoPi * Fraction(t));
    FigurePose p;
    p.Ground = Grounding::None;
    p.Spine = {-6.0f - 4.0f * s, 0, 0};
    p.Head = {-12, 0, 0};
    p.RightArm = {168, 8, 0, 4};
    p.LeftArm = {30.0f + 20.0f * s, 52, 0, 42};
    p.LeftLeg = {24.0f + 26.0f * s, 6, 0, 38.0f + 18.0f * s};
    p.RightLeg = {8.0f + 26.0f * s, 6, 0, 52.0f - 12.0f * s};
    return p;
}

// Opposite limbs work in pairs: the left arm and right leg share one sign of s, the right arm and
// left leg the other.
FigurePose Crawl(float t) {
    float s = std::sin(kTwoPi * Fraction(t));
    FigurePose p;
    p.Ground = Grounding::Body;
    // Trunk level with the ground, limbs reaching down and out like a spider's.
    p.Pelvis = {80, 0, 0};
    p.Spine = {4, 0, 0};
    // Bends the head back against the level trunk so that the figure looks ahead, not at the
    // ground.
    p.Head = {-62, 0, 0};
    p.LeftArm = {84.0f + 18.0f * s, 30, 0, 42.0f - 10.0f * s};
    p.RightArm = {84.0f - 18.0f * s, 30, 0, 42.0f + 10.0f * s};
    p.LeftLeg = {92.0f - 14.0f * s, 24, 0, 96};
    p.RightLeg = {92.0f + 14.0f * s, 24, 0, 96};
    return p;
}

FigurePose HitReaction(float t) {
    // A quick recoil that is full at 0.18, then a slow recovery. At t = 0.59 the recovery is half
    // done, so k is 0.5 and the spine leans back 12 degrees. At t = 1 k is 0 again.
    float k = t < 0.18f ? Smooth(t / 0.18f) : 1.0f - Smooth((t - 0.18f) / 0.82f);
    FigurePose p;
    p.Pelvis = {-6.0f * k, 0, 0};
    p.Spine = {-24.0f * k, 6.0f * k, 0};
    p.Head = {-22.0f * k, 0, 4.0f * k};
    p.LeftArm = {18.0f * k, 10.0f + 26.0f * k, 0, 20.0f + 20.0f * k};
    p.RightArm = {26.0f * k, 10.0f + 20.0f * k, 0, 24.0f + 16.0f * k};
    p.LeftLeg = {6.0f * k, 4, 0, 6.0f + 8.0f * k};
    p.RightLeg = {-14.0f * k, 4, 0, 6.0f + 18.0f * k};
    return p;
}

FigurePose Death(float t) {
    // Exactly 0.18 is where the recoil is full, so a death opens already thrown back.
    FigurePose standing = HitReaction(0.18f);
    FigurePose lying;
    lying.Pelvis = {-90, 0, 0};
    lying.Spine = {-4, 0, 0};
    lying.Head = {-8, 22, 0};
    lying.LeftArm = {26, 64, 0, 24};
    lying.RightArm = {14, 78, 0, 38};
    lying.LeftLeg = {8, 12, 0, 12};
    lying.RightLeg = {24, 6, 0, 34};
    // The fall ends at 0.7 and the body then lies still. Half way, at t = 0.35, the pelvis is
    // between -6 and -90, at -48.
    FigurePose p = FigurePose::Blend(standing, lying, Smooth(t / 0.7f));
    // Set after Blend, which would otherwise keep the standing pose's grounding for the first half
    // of the fall.
    p.Ground = Grounding::Body;
    return p;
}

}  // namespace

// Angles are mixed as plain numbers without wrapping at 360, so a joint passes through the values
// between its two ends. Grounding cannot be mixed and switches at the middle.
FigurePose FigurePose::Blend(const FigurePose& a, const FigurePose& b, float t) {
    t = mathf::Clamp01(t);
    FigurePose p;
    p.PelvisOffset = Vector3::Lerp(a.PelvisOffset, b.PelvisOffset, t);
    p.Pelvis = Vector3::Lerp(a.Pelvis, b.Pelvis, t);
    p.Spine = Vector3::Lerp(a.Spine, b.Spine, t);
    p.Head = Vector3::Lerp(a.Head, b.Head, t);
    p.LeftArm = LerpLimb(a.LeftArm, b.LeftArm, t);
    p.RightArm = LerpLimb(a.RightArm, b.RightArm, t);
    p.LeftLeg = LerpLimb(a.LeftLeg, b.LeftLeg, t);
    p.RightLeg = LerpLimb(a.RightLeg, b.RightLeg, t);
    p.Ground = t < 0.5f ? a.Ground : b.Ground;
    return p;
}

FigurePose PoseFor(PoseCategory category, float normalizedTime, const PoseParams& params) {
    // Past its end a one-shot holds its last pose: a death at time 1.3 is still lying. Cycles take
    // the raw time, as clamping would freeze them after the first round.
    float once = mathf::Clamp01(normalizedTime);
    switch (category) {
        case PoseCategory::Idle: return Idle(normalizedTime, params);
        case PoseCategory::Locomotion: return Locomotion(normalizedTime, params);
        case PoseCategory::PunchLeft: return Punch(once, false);
        case PoseCategory::PunchRight: return Punch(once, true);
        case PoseCategory::KickLeft: return Kick(once, false);
        case PoseCategory::KickRight: return Kick(once, true);
        case PoseCategory::Crouch: return Crouch(normalizedTime, params);
        case PoseCategory::Aim: return Aim(params);
        case PoseCategory::Swing: return Swing(normalizedTime);
        case PoseCategory::Crawl: return Crawl(normalizedTime);
        case PoseCategory::HitReaction: return HitReaction(once);
        case PoseCategory::Death: return Death(once);
    }
    // Reached only by a value outside the enumerators.
    return Idle(normalizedTime, params);
}

// Compares the whole cleaned name, unlike the substring rules for animator states: "Punch Left" is
// found, but "Left Punch" becomes "leftpunch" and falls back to Idle. A bare "punch" or "kick"
// means the right side.
PoseCategory PoseCategoryFromName(std::string_view name) {
    std::string n;
    for (char ch : name)
        if (std::isalnum(static_cast<unsigned char>(ch))) n += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    struct Entry {
        const char* Name;
        PoseCategory Category;
    };
    static const Entry entries[] = {
        {"idle", PoseCategory::Idle},           {"stand", PoseCategory::Idle},
        {"locomotion", PoseCategory::Locomotion}, {"walk", PoseCategory::Locomotion},
        {"run", PoseCategory::Locomotion},      {"move", PoseCategory::Locomotion},
        {"punchleft", PoseCategory::PunchLeft}, {"punchright", PoseCategory::PunchRight},
        {"punch", PoseCategory::PunchRight},    {"kickleft", PoseCategory::KickLeft},
        {"kickright", PoseCategory::KickRight}, {"kick", PoseCategory::KickRight},
        {"crouch", PoseCategory::Crouch},       {"aim", PoseCategory::Aim},
        {"shoot", PoseCategory::Aim},           {"swing", PoseCategory::Swing},
        {"crawl", PoseCategory::Crawl},         {"hit", PoseCategory::HitReaction},
        {"hitreaction", PoseCategory::HitReaction}, {"death", PoseCategory::Death},
        {"die", PoseCategory::Death},           {"dead", PoseCategory::Death},
    };
    for (const Entry& e : entries)
        if (n == e.Name) return e.Category;
    return PoseCategory::Idle;
}

}  // namespace engine
