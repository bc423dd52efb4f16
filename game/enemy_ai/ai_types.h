#pragma once
// The armed enemy's records: its states, its picture of the fight and its settings, each with the
// defaults a freshly made controller starts from.

#include <cstdint>

#include "engine/core/handle.h"
#include "engine/core/reflection.h"
#include "engine/math/vector.h"
#include "kit/character/cover.h"

namespace game {

enum class AIState : std::int32_t {
    none = 0,
    takeCover = 1,
    fireInCover = 2,
    hideInCover = 3,
    reloadInCover = 4,
    approach = 5,
    retreat = 6,
};

/// The enumerator's name ("takeCover"), as the state log and the report write it.
const char* AIStateName(AIState state);

/// The controller's picture of the fight; copied whole.
struct AISituation {
    engine::Vector3 EnemyPosition;
    bool IsEnemyInCover = false;
    engine::Handle<kit::Cover> TargetCover;
    engine::Vector3 TargetPosition;
    engine::Vector3 CurrentPosition;
    engine::Handle<kit::Cover> CurrentCover;
    bool IsNewCover = false;
    bool IsTargetCoverGood = false;
    bool CanSeeFromTargetPosition = false;
    std::int32_t BurstCount = 0;
    bool IsRetreating = false;
    bool IsGunReady = false;
};

struct AIBehaviourSettings {
    bool IsApproachingUsingCovers = true;
    bool IsFightingUsingCovers = true;
    bool IsRetreatingUsingCovers = true;
    bool CanFire = true;
    /// Fire only while on the main camera's screen.
    bool OnlyFireWhenSeen = false;

    static AIBehaviourSettings Default() { return {}; }
    void Describe(engine::FieldVisitor& v) {
        v.Field("IsApproachingUsingCovers", IsApproachingUsingCovers);
        v.Field("IsFightingUsingCovers", IsFightingUsingCovers);
        v.Field("IsRetreatingUsingCovers", IsRetreatingUsingCovers);
        v.Field("CanFire", CanFire);
        v.Field("OnlyFireWhenSeen", OnlyFireWhenSeen);
    }
};

/// Aim-error radius: Min at or below MinDistance, Max at or beyond MaxDistance, linear between [m].
struct AITargetRadius {
    float Min = 0;
    float Max = 1;
    float MinDistance = 3;
    float MaxDistance = 20;
    void Describe(engine::FieldVisitor& v) {
        v.Field("Min", Min);
        v.Field("Max", Max);
        v.Field("MinDistance", MinDistance);
        v.Field("MaxDistance", MaxDistance);
    }
};

struct AIFightingSettings {
    /// At or below this own health the controller retreats [points].
    float MinHealth = 40;
    /// Reload when the clip falls below this fraction of its size.
    float ReloadFraction = 0.3f;
    /// Delay before acting on a first sight, and the aim point's sampling interval [s].
    float ReactionTime = 0.3f;
    /// Weapon slot asked of the motor (0 none; clamped to the motor's weapons).
    std::int32_t WeaponToUse = 2;
    AITargetRadius TargetRadius;

    static AIFightingSettings Default() { return {}; }
    void Describe(engine::FieldVisitor& v) {
        v.Field("MinHealth", MinHealth);
        v.Field("ReloadFraction", ReloadFraction);
        v.Field("ReactionTime", ReactionTime);
        v.Field("WeaponToUse", WeaponToUse);
        v.Field("TargetRadius", TargetRadius);
    }
};

/// [m]
struct AICharacterDistanceSettings {
    float MinRetreat = 40;
    float MinPassing = 6;
    float MinFriend = 4;
    float MaxWalkingFight = 6;
    float MaxApproach = 12;
    float MinEnemy = 3;

    static AICharacterDistanceSettings Default() { return {}; }
    void Describe(engine::FieldVisitor& v) {
        v.Field("MinRetreat", MinRetreat);
        v.Field("MinPassing", MinPassing);
        v.Field("MinFriend", MinFriend);
        v.Field("MaxWalkingFight", MaxWalkingFight);
        v.Field("MaxApproach", MaxApproach);
        v.Field("MinEnemy", MinEnemy);
    }
};

struct AICoverSettings {
    /// [m]
    float MinCoverToEnemyDistance = 6;
    float MaxDistance = 50;
    float MaxSwitchDistance = 30;
    float MinSwitchDistance = 4;
    /// [deg]
    float MaxLowAngle = 60;
    float MaxTallAngle = 40;

    static AICoverSettings Default() { return {}; }
    void Describe(engine::FieldVisitor& v) {
        v.Field("MinCoverToEnemyDistance", MinCoverToEnemyDistance);
        v.Field("MaxDistance", MaxDistance);
        v.Field("MaxSwitchDistance", MaxSwitchDistance);
        v.Field("MinSwitchDistance", MinSwitchDistance);
        v.Field("MaxLowAngle", MaxLowAngle);
        v.Field("MaxTallAngle", MaxTallAngle);
    }
};

struct AIViewSettings {
    /// Full angle of the view cone [deg].
    float FieldOfView = 160;
    /// [m]
    float SightDistance = 20;
    float NoticeDistance = 6;
    float CommunicationDistance = 12;

    static AIViewSettings Default() { return {}; }
    void Describe(engine::FieldVisitor& v) {
        v.Field("FieldOfView", FieldOfView);
        v.Field("SightDistance", SightDistance);
        v.Field("NoticeDistance", NoticeDistance);
        v.Field("CommunicationDistance", CommunicationDistance);
    }
};

/// Fire-and-pause cycle while not peeking from a cover [s].
struct AIBurstSettings {
    float Wait = 0.25f;
    float Duration = 1;

    static AIBurstSettings Default() { return {}; }
    void Describe(engine::FieldVisitor& v) {
        v.Field("Wait", Wait);
        v.Field("Duration", Duration);
    }
};

/// Peeks from a cover.
struct AICoverBurstSettings {
    /// Peeks per cover.
    std::int32_t Count = 0;
    /// [s]: hiding between peeks, firing part of a peek, before and after firing.
    float Wait = 0;
    float Duration = 0;
    float IntroDuration = 0;
    float OutroDuration = 0;

    float TotalPeekDuration() const { return Duration + IntroDuration + OutroDuration; }
    static AICoverBurstSettings DefaultApproach() { return {2, 1.2f, 0.9f, 0.35f, 0.35f}; }
    static AICoverBurstSettings DefaultCovered() { return {4, 1.2f, 0.9f, 0.5f, 0.5f}; }
    void Describe(engine::FieldVisitor& v) {
        v.Field("Count", Count);
        v.Field("Wait", Wait);
        v.Field("Duration", Duration);
        v.Field("IntroDuration", IntroDuration);
        v.Field("OutroDuration", OutroDuration);
    }
};

}  // namespace game
