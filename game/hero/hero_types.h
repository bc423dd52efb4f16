#pragma once
// Small records of the hero's web powers and cameras, shared by Actions and MobileCamera.

#include <cstdint>
#include <string>

#include "engine/core/reflection.h"
#include "engine/math/vector.h"

namespace game {

/// One record of the hero's action table: a button that plays an animation state and restarts a
/// timed sequence of Actions by name.
struct Action {
    /// Input button; empty makes the record inert.
    std::string ButtonName;
    /// State jumped to when the button goes down; empty: none.
    std::string AnimationName;
    /// Animator layer of that state.
    std::int32_t layer = 0;
    /// Where the state starts [normalized time].
    float NormalizeTime = 0;
    /// Sequence of Actions restarted by the press; empty: none.
    std::string SequenceName;
    void Describe(engine::FieldVisitor& v) {
        v.Field("ButtonName", ButtonName);
        v.Field("AnimationName", AnimationName);
        v.Field("layer", layer);
        v.Field("NormalizeTime", NormalizeTime);
        v.Field("SequenceName", SequenceName);
    }
};

/// Open interval of distances at which another character counts as near [m].
struct EnemyDistanceRange {
    float Min = 5;
    float Max = 10;
    EnemyDistanceRange() = default;
    EnemyDistanceRange(float min, float max) : Min(min), Max(max) {}
    void Describe(engine::FieldVisitor& v) {
        v.Field("Min", Min);
        v.Field("Max", Max);
    }
};

/// Look-point offsets of the hero camera by look direction, in world axes [m].
struct MobileCameraTargetOffsets {
    engine::Vector3 Up{1, 0, 1};
    engine::Vector3 Down{-1, 0, -1};
    engine::Vector3 Left{-1, 0, 1};
    engine::Vector3 Right{1, 0, -1};
    MobileCameraTargetOffsets() = default;
    MobileCameraTargetOffsets(engine::Vector3 up, engine::Vector3 down, engine::Vector3 left, engine::Vector3 right)
        : Up(up), Down(down), Left(left), Right(right) {}
    void Describe(engine::FieldVisitor& v) {
        v.Field("Up", Up);
        v.Field("Down", Down);
        v.Field("Left", Left);
        v.Field("Right", Right);
    }
};

}  // namespace game
