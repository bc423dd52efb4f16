#pragma once
// From an animator's states to what a procedural figure shows. State names map onto pose
// categories by substring rules kept in one table (figure_animation.cpp), so new content states
// ("Hit Face Left", "Swing Roll And Jump") need no code as long as their names say what they are.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/animation/animator_instance.h"
#include "engine/render/figure_pose.h"

namespace engine {

/// How one animator state shows on a figure.
struct StatePose {
    PoseCategory Category = PoseCategory::Idle;
    /// A layer in this state leaves the figure to the layers below ("None" states, unknown names).
    bool Passive = true;
    /// Arms, spine and head only; the legs keep the lower layers' movement (aiming while walking).
    bool UpperBody = false;
    /// Shown at this normalized time instead of the state's own (held poses); < 0 = follow the state.
    float FixedTime = -1.0f;
    /// Ground speed shown instead of the animator's [m/s]; < 0 = from the animator.
    float FixedSpeed = -1.0f;
};

/// The rule for a state name (case, spaces and punctuation ignored; first matching rule wins).
StatePose PoseForState(std::string_view stateName);

/// The rules for every state of a controller, per layer and state index.
struct StatePoseTable {
    std::shared_ptr<const AnimatorController> Controller;
    std::vector<std::vector<StatePose>> Layers;

    static StatePoseTable For(std::shared_ptr<const AnimatorController> controller);
    const StatePose& Of(int layer, int state) const;
};

/// What a figure shows this frame.
struct FigureAnimation {
    PoseCategory Category = PoseCategory::Idle;
    /// Normalized time of Category; < 0 = the figure's own walk phase.
    float Time = 0.0f;
    PoseParams Params;
    /// Category covers arms, spine and head only; the rest follows Legs at LegsTime.
    bool UpperBodyOnly = false;
    PoseCategory Legs = PoseCategory::Idle;
    float LegsTime = 0.0f;
};

/// Run speed shown for a "Forward" of 1 when the state has no root motion of its own [m/s].
inline constexpr float kFigureRunSpeed = 5.5f;

/// Picks the figure's movement from an animator: the highest layer whose state is not passive
/// decides (a death on any layer wins), a cross-fade switches half way, and the parameters
/// "Forward" (0..1 of the state's root speed, or of a run), "Crouch", "OnGround"/"IsGrounded" and
/// "IsAiming" refine the base layer. measuredSpeed [m/s] stands in when there is no "Forward".
FigureAnimation SelectFigureAnimation(const AnimatorInstance& animator, const StatePoseTable& table,
                                      float measuredSpeed);

/// The pose of an animation, with walkPhase [cycles] for the parts that follow the walk.
FigurePose PoseOf(const FigureAnimation& animation, float walkPhase);

}  // namespace engine
