#pragma once
// Plain records of an animator controller: what a controller file describes once and every
// animator instance of it shares. Indices refer into the owning controller's arrays.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/load_error.h"

namespace engine {

/// A controller file that cannot be used, in the one load-error format: the file, the element
/// as the object ("L > Walk": layer, state) and the field's path in the file.
class AnimatorLoadError : public LoadError {
public:
    using LoadError::LoadError;
};

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string Name;
    AnimatorParameterType Type = AnimatorParameterType::Float;
    float DefaultFloat = 0.0f;
    int DefaultInt = 0;
    /// Default of a bool (a trigger always starts unset).
    bool DefaultBool = false;
};

enum class AnimatorConditionMode {
    Greater,   ///< float or int parameter > Threshold
    Less,      ///< float or int parameter < Threshold
    Equals,    ///< int parameter == Threshold
    NotEqual,  ///< int parameter != Threshold
    IsTrue,    ///< bool parameter true, or trigger set
    IsFalse,   ///< bool parameter false
};

struct AnimatorCondition {
    int Parameter = -1;
    AnimatorConditionMode Mode = AnimatorConditionMode::IsTrue;
    float Threshold = 0.0f;
};

struct AnimatorTransition {
    /// Source state index, or -1 for a transition from any state.
    int From = -1;
    int To = -1;
    std::vector<AnimatorCondition> Conditions;
    /// When true, the transition waits for the source's normalized time to reach ExitTime.
    bool HasExitTime = false;
    /// Normalized time of the source [state lengths]; for a loop it is checked once per cycle.
    float ExitTime = 0.0f;
    /// Cross-fade duration [fraction of the target state's length]; 0 switches at once.
    float Duration = 0.0f;
    /// Normalized time at which the target starts [0..1 of its length].
    float Offset = 0.0f;
    /// Lets an any-state transition restart the state that is already current.
    bool CanTransitionToSelf = false;
};

struct AnimatorStateData {
    std::string Name;
    /// Duration of one cycle at playback rate 1 [s] (> 0).
    float Length = 1.0f;
    bool Loop = false;
    /// Playback rate of this state [x].
    float Speed = 1.0f;
    /// Float parameter multiplying Speed, or -1.
    int SpeedParameter = -1;
    /// Root motion along the character's forward at playback rate 1 [m/s].
    float RootForwardSpeed = 0.0f;
    /// Float parameter multiplying RootForwardSpeed (a locomotion blend), or -1.
    int RootForwardParameter = -1;
    /// Root motion turn about the character's up at playback rate 1 [deg/s]; positive turns right.
    float RootTurnSpeed = 0.0f;
    /// Float parameter multiplying RootTurnSpeed, or -1.
    int RootTurnParameter = -1;
    std::string Tag;
    /// Indices into the layer's Transitions, in priority order.
    std::vector<int> Transitions;
};

struct AnimatorLayerData {
    std::string Name;
    /// Blend weight of the layer's root motion [0..1]; the first layer always counts fully.
    float Weight = 1.0f;
    int DefaultState = 0;
    std::vector<AnimatorStateData> States;
    std::vector<AnimatorTransition> Transitions;
    /// Indices into Transitions of those from any state, in priority order.
    std::vector<int> AnyStateTransitions;
};

/// Where one layer stands: the state and its normalized time. Game thresholds (0.74, 0.95...)
/// compare against NormalizedTime, which keeps growing past 1 for a state that does not loop.
struct AnimatorStateInfo {
    const AnimatorStateData* State = nullptr;
    const AnimatorLayerData* Layer = nullptr;
    int StateIndex = -1;
    /// Whole cycles played plus the fraction of the current one [state lengths].
    float NormalizedTime = 0.0f;

    bool Valid() const { return State != nullptr; }
    /// True for the state's own name or "Layer.State".
    bool IsName(std::string_view name) const;
    bool IsTag(std::string_view tag) const { return State && State->Tag == tag; }
    /// Name of the state; empty when invalid.
    std::string_view Name() const { return State ? std::string_view(State->Name) : std::string_view(); }
    /// One cycle at playback rate 1 [s]; 0 when invalid.
    float Length() const { return State ? State->Length : 0.0f; }
    bool Loop() const { return State && State->Loop; }
    /// Completed cycles (the integer part of the normalized time).
    int Cycles() const;
    /// Position within the current cycle [0..1); a finished non-looping state reads 1.
    float CycleTime() const;
};

}  // namespace engine
