#pragma once
// One character's animator: parameter values, the current (and, while cross-fading, the next)
// state of every layer with its normalized time, and this frame's root motion. There is no
// skeleton: procedural poses and game logic read the states and times.
//
// Timing rules game code relies on:
// - Play jumps at once; CrossFade keeps the SOURCE as the current state until the fade ends and
//   reports the target as the next state meanwhile. Both take effect before the next Update.
// - Normalized time counts state lengths played: a non-looping state goes on past 1 (held on
//   its last pose), a looping one keeps its whole cycles (2.25 = a quarter into the third).
// - Update(dt) advances every layer, then, on each layer that is not cross-fading, fires the
//   first transition whose conditions hold (any-state transitions first). A fired transition
//   consumes the triggers it tested; a trigger nobody tests stays set until ResetTrigger.
// - Unknown parameter, state or layer names log one warning per controller and name, and the
//   call is ignored (reads return 0 / false / an invalid state info).

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/animation/animator_controller.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

/// A parameter looked up once, for per-frame calls without a name search.
struct AnimatorParameterId {
    int Index = -1;
    bool Valid() const { return Index >= 0; }
};

class AnimatorInstance {
public:
    using RootMotionCallback = std::function<void(const AnimatorInstance&)>;

    explicit AnimatorInstance(std::shared_ptr<const AnimatorController> controller);

    const AnimatorController& Controller() const { return *m_Controller; }
    const std::shared_ptr<const AnimatorController>& SharedController() const { return m_Controller; }

    // --- parameters -------------------------------------------------------------------------
    /// Id of a parameter (invalid, with a warning, when the controller has none of that name).
    AnimatorParameterId ParameterId(std::string_view name) const;
    /// True when the controller has a parameter of that name (no warning).
    bool HasParameter(std::string_view name) const { return m_Controller->ParameterIndex(name) >= 0; }

    void SetFloat(std::string_view name, float value) { SetFloat(Id(name), value); }
    void SetFloat(AnimatorParameterId id, float value);
    /// Moves a float towards value, critically damped over dampTime [s] for a frame of
    /// deltaTime [s]; the approach speed is kept per parameter between calls.
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
        SetFloat(Id(name), value, dampTime, deltaTime);
    }
    void SetFloat(AnimatorParameterId id, float value, float dampTime, float deltaTime);
    float GetFloat(std::string_view name) const { return GetFloat(Id(name)); }
    float GetFloat(AnimatorParameterId id) const;

    void SetBool(std::string_view name, bool value) { SetBool(Id(name), value); }
    void SetBool(AnimatorParameterId id, bool value);
    /// Value of a bool, or whether a trigger is set.
    bool GetBool(std::string_view name) const { return GetBool(Id(name)); }
    bool GetBool(AnimatorParameterId id) const;

    void SetInteger(std::string_view name, int value) { SetInteger(Id(name), value); }
    void SetInteger(AnimatorParameterId id, int value);
    int GetInteger(std::string_view name) const { return GetInteger(Id(name)); }
    int GetInteger(AnimatorParameterId id) const;

    /// Sets a trigger; it stays set until a transition that tests it fires, or ResetTrigger.
    void SetTrigger(std::string_view name) { SetTrigger(Id(name)); }
    void SetTrigger(AnimatorParameterId id);
    void ResetTrigger(std::string_view name) { ResetTrigger(Id(name)); }
    void ResetTrigger(AnimatorParameterId id);

    // --- states -----------------------------------------------------------------------------
    /// Jumps to a state at once [normalizedTime in state lengths, >= 0]; layer -1 picks the first
    /// layer that has the state. Cancels a cross-fade in progress on that layer.
    void Play(std::string_view state, int layer = -1, float normalizedTime = 0.0f);
    /// Cross-fades into a state over normalizedDuration [fraction of the target's length],
    /// starting the target at normalizedTime. Asking again for the target of the fade in
    /// progress does nothing; another target replaces it (the current state stays). A duration
    /// of 0 is a jump. Fading into the current state restarts it through a fade.
    void CrossFade(std::string_view state, float normalizedDuration, int layer = -1, float normalizedTime = 0.0f);

    /// The layer's current state (the source while cross-fading).
    AnimatorStateInfo CurrentStateInfo(int layer) const;
    /// The target of the layer's cross-fade; invalid when not cross-fading.
    AnimatorStateInfo NextStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    /// Progress of the layer's cross-fade [0..1]; 0 when not cross-fading.
    float TransitionProgress(int layer) const;

    int LayerCount() const { return m_Controller->LayerCount(); }
    /// Index of a layer (-1, with a warning, when unknown).
    int LayerIndex(std::string_view name) const;
    /// Weight of a layer's root motion [0..1]; the first layer always counts fully.
    void SetLayerWeight(int layer, float weight);

    // --- playback ---------------------------------------------------------------------------
    /// Advances all layers by deltaTime [s] of the caller's clock and fires transitions. Does
    /// nothing (and yields no root motion) while disabled or for deltaTime <= 0.
    void Update(float deltaTime);
    /// A disabled animator holds its states, times and parameters.
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool Enabled() const { return m_Enabled; }
    /// Playback rate of the whole animator [x, >= 0], also scaling root motion and fades.
    void SetSpeed(float speed) { m_Speed = speed > 0.0f ? speed : 0.0f; }
    float Speed() const { return m_Speed; }
    /// Back to default parameters, default states at time 0 and no fades.
    void Reset();

    // --- root motion ------------------------------------------------------------------------
    /// Root motion of the last Update in the character's own frame [m] (x right, z forward).
    Vector3 LocalDeltaPosition() const { return m_DeltaLocal; }
    /// Turn of the last Update about the character's up [deg], positive to the right.
    float DeltaYaw() const { return m_DeltaYaw; }
    /// The last Update's root motion in world space for a character turned by rotation [m].
    Vector3 DeltaPosition(const Quaternion& rotation) const { return rotation * m_DeltaLocal; }
    /// The last Update's turn as a rotation to apply after the character's own.
    Quaternion DeltaRotation() const { return Quaternion::AngleAxis(m_DeltaYaw, Vector3::Up()); }
    /// Whether root motion moves the owner when no callback is set (default true).
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool ApplyRootMotion() const { return m_ApplyRootMotion; }
    /// Replaces the default movement: called by ResolveRootMotion with this animator.
    void SetRootMotionCallback(RootMotionCallback callback) { m_RootMotionCallback = std::move(callback); }
    /// After Update: hands the root motion to the callback if one is set; otherwise, with
    /// ApplyRootMotion, moves position along the rotated delta and turns rotation.
    void ResolveRootMotion(Vector3& position, Quaternion& rotation) const;

private:
    struct ParameterValue {
        float Float = 0.0f;
        int Int = 0;
        bool Bool = false;
    };
    struct LayerRuntime {
        int Current = 0;
        double CurrentTime = 0.0;
        int Next = -1;
        double NextTime = 0.0;
        float FadeElapsed = 0.0f;   // [s]
        float FadeDuration = 0.0f;  // [s]
        float Weight = 1.0f;
    };

    AnimatorParameterId Id(std::string_view name) const;
    const AnimatorParameter* Checked(AnimatorParameterId id, AnimatorParameterType type,
                                     bool triggerReadsAsBool = false) const;
    bool ValidLayer(int layer) const;
    /// Resolves a state name for Play and CrossFade; false (after a warning) when unknown.
    bool FindState(std::string_view state, int& layer, int& stateIndex) const;
    float Rate(const AnimatorStateData& state) const;
    void AddRootMotion(const AnimatorStateData& state, double from, double to, float weight);
    bool ConditionsHold(const AnimatorTransition& t) const;
    static bool ExitTimeReached(const AnimatorStateData& state, float exitTime, double from, double to);
    void StartTransition(int layer, const AnimatorTransition& t);
    void EvaluateTransitions(int layer, double previousTime);

    std::shared_ptr<const AnimatorController> m_Controller;
    std::vector<ParameterValue> m_Values;
    std::vector<float> m_DampVelocity;
    std::vector<LayerRuntime> m_Layers;
    bool m_Enabled = true;
    bool m_ApplyRootMotion = true;
    float m_Speed = 1.0f;
    Vector3 m_DeltaLocal;
    float m_DeltaYaw = 0.0f;
    RootMotionCallback m_RootMotionCallback;
};

}  // namespace engine
