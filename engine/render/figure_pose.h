#pragma once
// Joint angles of a procedural character and the poses of each kind of movement, computed
// from a category and a normalized time so animator states can be mapped onto them.

#include <cstdint>
#include <string_view>

#include "engine/math/vector.h"

namespace engine {

/// One arm or leg relative to the body [deg].
struct LimbPose {
    float Swing = 0;   ///< Raise forward (+) or back (-) from hanging straight down
    float Spread = 0;  ///< Away from the body's side (+) or across it (-)
    float Twist = 0;   ///< About the limb's own axis, outwards (+)
    float Bend = 0;    ///< Elbow or knee flexion, >= 0 (a hand comes forward, a foot goes back)
};

/// Where the posed body meets the ground.
enum class Grounding : std::uint8_t {
    None,  ///< Hangs from the root as posed (swinging, falling)
    Feet,  ///< The lower foot rests on the root's height
    Body,  ///< The lowest part of the body rests on the root's height (lying, crawling)
};

/// A full pose. Euler angles [deg] follow the math convention (Z, then X, then Y):
/// +x pitches forward, +y turns to the right, +z rolls towards the left.
struct FigurePose {
    Vector3 PelvisOffset;  ///< Pelvis moved from its standing place, in root space [m]
    Vector3 Pelvis;        ///< Pelvis relative to the root
    Vector3 Spine;         ///< Chest relative to the pelvis (+x bends forward)
    Vector3 Head;          ///< Head relative to the chest (+x looks down)
    LimbPose LeftArm, RightArm, LeftLeg, RightLeg;
    Grounding Ground = Grounding::Feet;

    /// Blend of every angle and offset by t in 0..1 (for cross-fades between states).
    static FigurePose Blend(const FigurePose& a, const FigurePose& b, float t);
};

/// The movements a figure can show; the animator's states map onto these.
enum class PoseCategory : std::uint8_t {
    Idle,         ///< Standing, breathing
    Locomotion,   ///< Walk or run cycle by PoseParams::ForwardSpeed; normalizedTime is the cycle phase
    PunchLeft,
    PunchRight,
    KickLeft,
    KickRight,
    Crouch,
    Aim,          ///< Gun raised in both hands, pitched by PoseParams::AimPitch
    Swing,        ///< Hanging from a web line above the right hand
    Crawl,        ///< On all fours (turn the root onto a wall for wall crawling)
    HitReaction,  ///< Knocked back, recovering
    Death,        ///< Falls backwards; lies still from normalizedTime 0.7 on
};

struct PoseParams {
    float ForwardSpeed = 0.0f;  ///< [m/s]; walking below about 2, running up to about 6
    float AimPitch = 0.0f;      ///< Aim above the horizon [deg]
    float Variation = 0.0f;     ///< 0..1, offsets idle sway so a crowd does not breathe in step
    bool TwoHanded = false;     ///< Aim a long gun: right hand at the grip, left hand under the barrel
};

/// The pose of a category at normalizedTime (looping categories use its fraction; one-shot ones
/// clamp it to 0..1).
FigurePose PoseFor(PoseCategory category, float normalizedTime, const PoseParams& params = {});

/// Category by name, case-insensitive ("idle", "walk", "run", "punch_left", "kick_right", "crouch",
/// "aim", "swing", "crawl", "hit", "death", ...); Idle for an unknown name.
PoseCategory PoseCategoryFromName(std::string_view name);

}  // namespace engine
