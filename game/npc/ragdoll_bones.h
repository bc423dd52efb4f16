#pragma once
// Drawing a limp body: the figure renderer takes its bones from the ragdoll skeleton's bodies
// instead of from the animator once the skeleton has gone limp.

namespace engine {
class FigureRenderer;
class RagdollSkeleton;
struct FigureBones;
class CharacterFigure;
}  // namespace engine

namespace game {

/// Fills bones from the skeleton's bodies (segment centres) for this figure's proportions; false
/// while the skeleton is not limp or is missing bones.
bool ReadRagdollBones(const engine::RagdollSkeleton& skeleton, const engine::CharacterFigure& figure,
                      engine::FigureBones& bones);
/// Makes the renderer draw from the skeleton while it is limp; a null skeleton puts the animator back.
void DrawFromRagdoll(engine::FigureRenderer& renderer, engine::RagdollSkeleton* skeleton);

}  // namespace game
