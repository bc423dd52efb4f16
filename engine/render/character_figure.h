#pragma once
// Procedural characters built from boxes, capsules and spheres: posed from joint angles
// (see figure_pose.h) or placed bone by bone from ragdoll bodies.

#include <cstdint>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/render/figure_pose.h"
#include "engine/render/figure_style.h"

namespace engine {

class DrawList;

enum class FigureBone : std::uint8_t {
    Pelvis,
    Chest,
    Head,
    UpperArmLeft,
    LowerArmLeft,
    UpperArmRight,
    LowerArmRight,
    UpperLegLeft,
    LowerLegLeft,
    UpperLegRight,
    LowerLegRight,
    Count
};

/// A bone in world space. Position is the bone's own joint: the pelvis centre; the waist for the
/// chest; the base of the neck for the head; shoulder, elbow, hip or knee for a limb. Trunk and head
/// run along local +y from it, limbs along local -y, and local +z is the body's front. The standing
/// rest pose has every rotation equal to the root's.
struct BonePlacement {
    Vector3 Position;
    Quaternion Rotation;
};

struct FigureBones {
    BonePlacement Bones[static_cast<int>(FigureBone::Count)];

    BonePlacement& operator[](FigureBone b) { return Bones[static_cast<int>(b)]; }
    const BonePlacement& operator[](FigureBone b) const { return Bones[static_cast<int>(b)]; }
};

class CharacterFigure {
public:
    explicit CharacterFigure(const FigureStyle& style = {});

    void SetStyle(const FigureStyle& style);
    const FigureStyle& Style() const { return m_Style; }
    const FigureDimensions& Dimensions() const { return m_Dimensions; }

    /// Bones of a pose. root is the ground point under the body, rotation the body's heading.
    FigureBones Solve(const Vector3& root, const Quaternion& rotation, const FigurePose& pose) const;
    /// Poses and draws the figure with its blob shadow on the root's height.
    void Draw(DrawList& list, const Vector3& root, const Quaternion& rotation, const FigurePose& pose) const;
    /// Draws from bone placements (ragdoll mode); the blob shadow lies at groundHeight [m].
    void DrawBones(DrawList& list, const FigureBones& bones, float groundHeight) const;

    /// Below this height on screen [pixels] a figure is drawn as three plain shapes and its shadow.
    static constexpr float kSimpleBelowPixels = 22.0f;
    /// Below this height on screen [pixels] a figure is not drawn at all.
    static constexpr float kDropBelowPixels = 3.0f;

    /// Distance from a bone's joint to the joint it leads to [m] (for the pelvis: its height).
    float BoneLength(FigureBone bone) const;
    /// Half thickness of a bone [m], for sizing ragdoll bodies.
    float BoneRadius(FigureBone bone) const;
    /// Centre of a bone's segment in world space.
    Vector3 BoneCenter(const BonePlacement& placement, FigureBone bone) const;
    /// The placement of a bone whose segment centre is at center (from a ragdoll body's transform).
    BonePlacement BoneFromCenter(FigureBone bone, const Vector3& center, const Quaternion& rotation) const;

private:
    void DrawSimple(DrawList& list, const FigureBones& bones, float groundHeight) const;

    FigureStyle m_Style;
    FigureDimensions m_Dimensions;
};

}  // namespace engine
