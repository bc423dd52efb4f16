/*
 * Turns the poses of a ragdoll's bodies into the bones a figure is drawn with. DrawFromRagdoll
 * installs a callback on the renderer, and each call of it runs ReadRagdollBones, which pairs
 * bodies with bones through one name table.
 */
#include "game/npc/ragdoll_bones.h"

#include <array>
#include <utility>

#include "engine/physics/ragdoll_skeleton.h"
#include "engine/render/character_figure.h"
#include "engine/render/figure_renderer.h"

namespace game {

namespace {

using engine::FigureBone;

// The skeleton names its bodies; the figure numbers its bones.
constexpr std::array<std::pair<const char*, FigureBone>, static_cast<int>(FigureBone::Count)> kBoneNames{{
    {"Pelvis", FigureBone::Pelvis},
    {"Chest", FigureBone::Chest},
    {"Head", FigureBone::Head},
    {"LeftUpperArm", FigureBone::UpperArmLeft},
    {"LeftForearm", FigureBone::LowerArmLeft},
    {"RightUpperArm", FigureBone::UpperArmRight},
    {"RightForearm", FigureBone::LowerArmRight},
    {"LeftThigh", FigureBone::UpperLegLeft},
    {"LeftShin", FigureBone::LowerLegLeft},
    {"RightThigh", FigureBone::UpperLegRight},
    {"RightShin", FigureBone::LowerLegRight},
}};

}  // namespace

bool ReadRagdollBones(const engine::RagdollSkeleton& skeleton, const engine::CharacterFigure& figure,
                      engine::FigureBones& bones) {
    if (!skeleton.IsRagdoll()) return false;
    for (const auto& [name, bone] : kBoneNames) {
        const int index = skeleton.FindBone(name);
        // One missing body fails the whole read, but bones earlier in the table have already been
        // overwritten by then. Callers may use the array only when the result is true.
        if (index < 0) return false;
        bones[bone] = figure.BoneFromCenter(bone, skeleton.BonePosition(index), skeleton.BoneRotation(index));
    }
    return true;
}

void DrawFromRagdoll(engine::FigureRenderer& renderer, engine::RagdollSkeleton* skeleton) {
    if (!skeleton) {
        renderer.BoneSource = nullptr;
        return;
    }
    // The callback outlives this call, so it holds handles instead of raw pointers and looks both
    // objects up each time. If either is gone it returns false, as it does while the skeleton is
    // not limp.
    engine::Handle<engine::RagdollSkeleton> source(skeleton);
    engine::Handle<engine::FigureRenderer> self(&renderer);
    // The shadow stays where the renderer puts it: under the object, which lies where the body fell.
    renderer.BoneSource = [source, self](engine::FigureBones& bones, float&) {
        engine::RagdollSkeleton* s = source.Get();
        engine::FigureRenderer* r = self.Get();
        return s && r && ReadRagdollBones(*s, r->Figure(), bones);
    };
}

}  // namespace game
