#pragma once
// A cover: a box (the object's BoxCollider) that characters crouch or stand behind. It faces
// the threat along its object's forward; characters take it from its back side, where they
// stand on a line just off the back face and slide along it between its two ends.
//
// The geometry lives in CoverFrame, a plain value computed from the box, so it can be reasoned
// about (and tested) without a scene. Covers whose end faces touch are linked as neighbours
// when the scene starts, so a character sliding off one end carries on into the next.

#include <cstdint>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/quaternion.h"

namespace engine {
class World;
}

namespace kit {

/// The flat geometry of one cover box in world space.
struct CoverFrame {
    /// Centre of the box [world m].
    engine::Vector3 Center;
    /// Horizontal unit vectors: facing (towards the threat) and right along the box.
    engine::Vector3 Forward{0, 0, 1};
    engine::Vector3 Right{1, 0, 0};
    /// Half the box's extent along Right and along Forward [m].
    float HalfLength = 0.5f;
    float HalfDepth = 0.5f;
    /// World heights of the box's bounds [m].
    float Bottom = 0;
    float Top = 1;
    /// Distance behind the back face of the line characters stand on [m].
    float StandDistance = 0.35f;

    /// Built from a box of full size in the frame of a transform (position, rotation, scale).
    static CoverFrame FromBox(const engine::Vector3& position, const engine::Quaternion& rotation,
                              const engine::Vector3& lossyScale, const engine::Vector3& localCenter,
                              const engine::Vector3& size);

    /// Position along Right from the centre [m] (negative towards the left end).
    float Lateral(const engine::Vector3& p) const;
    /// Position along Forward from the centre [m] (behind the cover is below -HalfDepth).
    float Depth(const engine::Vector3& p) const;
    /// Distance of p behind the back face [m] (negative once past it, towards the front).
    float BehindBack(const engine::Vector3& p) const { return -Depth(p) - HalfDepth; }
    /// Point on the standing line at a lateral position, at height y.
    engine::Vector3 StandPoint(float lateral, float y) const;
    /// Yaw of Forward [deg, 0..360).
    float Yaw() const;

    /// See Cover for the meaning of these.
    engine::Vector3 EndPoint(int side, float height, float beyond) const;
    int NearestEnd(const engine::Vector3& point, float inset, engine::Vector3& endPoint) const;
    engine::Vector3 ClosestPoint(const engine::Vector3& point, float sideRadius, float frontRadius) const;
    bool IsInFront(const engine::Vector3& position, bool oldCover, float keepMargin) const;
    /// Horizontal distance between the end face at side and the other box's end face at otherSide [m].
    float EndFaceGap(int side, const CoverFrame& other, int otherSide) const;
};

class Cover : public engine::Component {
    TETHER_COMPONENT(Cover)
public:
    /// Distance behind the back face at which characters stand [m].
    float StandDistance = 0.35f;
    /// How far past an end a character already in this cover still counts as in front of it [m].
    float KeepMargin = 0.3f;
    /// Largest gap between two end faces for the covers to count as adjacent [m].
    float AdjacentTolerance = 0.15f;
    void Describe(engine::FieldVisitor& v) override {
        v.Field("StandDistance", StandDistance);
        v.Field("KeepMargin", KeepMargin);
        v.Field("AdjacentTolerance", AdjacentTolerance);
    }

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    /// World height of the top of the box's bounds [m].
    float TopHeight() const { return Frame().Top; }
    /// World height of the bottom of the box's bounds [m].
    float BottomHeight() const { return Frame().Bottom; }
    /// Facing direction, towards the threat (the object's forward, made horizontal) [unit].
    engine::Vector3 Forward() const { return Frame().Forward; }
    /// Right along the cover as seen by a character behind it facing Forward [unit].
    engine::Vector3 Right() const { return Frame().Right; }
    engine::Vector3 Left() const { return -Frame().Right; }
    /// Heading of Forward [deg, 0..360).
    float Yaw() const { return Frame().Yaw(); }
    /// True when the box rises more than tallThreshold above its bottom [m].
    bool IsTall(float tallThreshold) const { return TopHeight() - BottomHeight() > tallThreshold; }

    /// The standing point at an end (side < 0 left, otherwise right) at world height height [m],
    /// pushed beyond [m] past the end along Left or Right (negative pulls it inwards).
    engine::Vector3 EndPoint(int side, float height, float beyond) const { return Frame().EndPoint(side, height, beyond); }
    /// Which end is nearer point (-1 left, +1 right, never 0); endPoint is that end's standing
    /// point at height 0, moved inset [m] inwards (a negative inset puts it beyond the end).
    int NearestEnd(const engine::Vector3& point, float inset, engine::Vector3& endPoint) const {
        return Frame().NearestEnd(point, inset, endPoint);
    }
    /// The standing point nearest point: frontRadius [m] behind the back face, kept sideRadius [m]
    /// inside the ends, at the cover's bottom height.
    engine::Vector3 ClosestPoint(const engine::Vector3& point, float sideRadius, float frontRadius) const {
        return Frame().ClosestPoint(point, sideRadius, frontRadius);
    }
    /// Whether position is behind the cover within its ends, so the cover is in front of it;
    /// oldCover widens the ends by KeepMargin (a character already in the cover keeps it).
    bool IsInFront(const engine::Vector3& position, bool oldCover = false) const {
        return Frame().IsInFront(position, oldCover, KeepMargin);
    }

    /// The cover touching this one's left (right) end, found when the scene starts; null if none.
    Cover* LeftAdjacent() const { return m_Left.Get(); }
    Cover* RightAdjacent() const { return m_Right.Get(); }
    /// The neighbour at side (-1 left, +1 right).
    Cover* Adjacent(int side) const { return side < 0 ? LeftAdjacent() : RightAdjacent(); }
    /// Links every enabled cover of the world to its neighbours again (after covers are added).
    static void LinkAll(engine::World& world);

    /// The geometry as the box now stands (recomputed when the object or its box changed).
    const CoverFrame& Frame() const;
    /// Every enabled cover of a world.
    static std::vector<Cover*> AllIn(const engine::World& world);

private:
    void FindAdjacent();

    engine::Handle<Cover> m_Left, m_Right;
    mutable CoverFrame m_Frame;
    mutable std::uint32_t m_FrameChange = 0;
    mutable engine::Vector3 m_FrameCenter, m_FrameSize;
    mutable float m_FrameStand = -1;
    mutable bool m_FrameValid = false;
    mutable bool m_WarnedNoBox = false;
};

}  // namespace kit
