#pragma once
// The hero camera during play: high and fixed in direction. It keeps a world-space offset from the
// point it follows (never turning with the hero), leans its look point towards where the hero looks,
// pulls back and up while another character is at middle distance, and tells the hero's mobile
// input controller which way "forward" is for the joystick.
//
// It also watches itself for the run report: the largest one-frame move of the camera that the
// hero's own move does not explain (a jump), and the frames in which the hero was out of view.

#include <cstdint>

#include "engine/core/object.h"
#include "game/hero/hero_types.h"
#include "kit/character/character_motor.h"

namespace game {

class MobileCamera : public engine::Component {
    TETHER_COMPONENT(MobileCamera)
public:
    /// The character followed (the hero).
    engine::Handle<kit::CharacterMotor> Target;
    engine::Vector3 CalmOffset{-3, 9, -3};
    engine::Vector3 DangerOffset{-4, 14, -4};
    /// Rate of the calm/danger blend and of the offset smoothing [1/s].
    float OffsetSpeed = 2;
    /// How long the danger side holds once no character is near [s]; 0: no hold.
    float ZoomDelay = 0.5f;
    /// Field of view the camera eases to [deg].
    float FOV = 45;
    EnemyDistanceRange EnemyDistances{5, 10};
    MobileCameraTargetOffsets TargetOffsets;
    void Describe(engine::FieldVisitor& v) override {
        v.Field("Target", Target);
        v.Field("CalmOffset", CalmOffset);
        v.Field("DangerOffset", DangerOffset);
        v.Field("OffsetSpeed", OffsetSpeed);
        v.Field("ZoomDelay", ZoomDelay);
        v.Field("FOV", FOV);
        v.Field("EnemyDistances", EnemyDistances);
        v.Field("TargetOffsets", TargetOffsets);
    }

    void LateUpdate() override;

    /// The camera's flat forward: (-offset.x, 0, -offset.z) made unit; zero without a horizontal offset.
    engine::Vector3 Forward() const;
    /// World up × Forward.
    engine::Vector3 Right() const;
    engine::Vector3 perfectOffset() const;
    engine::Vector3 perfectTargetOffset() const;

    // State, for tests and the report.
    engine::Vector3 Offset() const { return _offset; }
    engine::Vector3 TargetOffset() const { return _targetOffset; }
    engine::Vector3 FollowedPoint() const { return _motorPosition; }
    float OffsetScale() const { return _offsetScale; }
    float Zoom() const { return _zoom; }
    float MotorPivotSpeed() const { return _motorPivotSpeed; }
    float LargestStep() const { return m_LargestStep; }
    std::int64_t FramesWithoutHero() const { return m_FramesWithoutHero; }
    std::int64_t FramesFollowed() const { return m_Frames; }

private:
    void Watch(const engine::Vector3& pivot);

    engine::Vector3 _motorPosition;
    float _motorPivotSpeed = 1;
    bool _wasInCover = false;
    engine::Vector3 _lookVector{0, 0, 1};
    engine::Vector3 _offset;
    engine::Vector3 _targetOffset;
    float _offsetScale = 0;
    float _zoom = 0;

    bool m_Watched = false;
    engine::Vector3 m_LastPosition, m_LastPivot;
    float m_LargestStep = 0;
    std::int64_t m_FramesWithoutHero = 0;
    std::int64_t m_Frames = 0;
};

}  // namespace game
