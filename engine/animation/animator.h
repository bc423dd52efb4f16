#pragma once
// The animator component: an object's animation state machine, advanced by the animation
// system after Update. Root motion moves the object unless a component of the same object
// takes it (overrides OnAnimatorMove), as a character controller does.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/animator_controller_library.h"
#include "engine/animation/animator_instance.h"
#include "engine/core/world.h"

namespace engine {

class Animator final : public Component {
    TETHER_COMPONENT(Animator)
public:
    /// Controller name in content/animators (without .json).
    std::string Controller;
    bool ApplyRootMotion = true;
    /// Playback rate [x].
    float Speed = 1.0f;
    void Describe(FieldVisitor& v) override {
        v.Field("Controller", Controller);
        v.Field("ApplyRootMotion", ApplyRootMotion);
        v.Field("Speed", Speed);
    }

    /// Content naming a controller that is missing or malformed is refused at load.
    void OnValidate() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    /// The state machine; nullptr when the controller could not be loaded.
    AnimatorInstance* Get() { return m_Instance.get(); }
    const AnimatorInstance* Get() const { return m_Instance.get(); }
    /// Replaces the controller (by name) at run time.
    void SetController(const std::string& name);

    // The usual operations; all do nothing without a controller, but for SetBool: a bool set before
    // the controller loads (a panel that highlights its buttons as it opens wakes before them) is
    // kept and applied when it loads.
    void SetFloat(std::string_view name, float value) { if (m_Instance) m_Instance->SetFloat(name, value); }
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
        if (m_Instance) m_Instance->SetFloat(name, value, dampTime, deltaTime);
    }
    float GetFloat(std::string_view name) const { return m_Instance ? m_Instance->GetFloat(name) : 0.0f; }
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const { return m_Instance && m_Instance->GetBool(name); }
    void SetInteger(std::string_view name, int value) { if (m_Instance) m_Instance->SetInteger(name, value); }
    int GetInteger(std::string_view name) const { return m_Instance ? m_Instance->GetInteger(name) : 0; }
    void SetTrigger(std::string_view name) { if (m_Instance) m_Instance->SetTrigger(name); }
    void ResetTrigger(std::string_view name) { if (m_Instance) m_Instance->ResetTrigger(name); }
    /// Jumps to a state at once [normalized time].
    void Play(std::string_view state, int layer = -1, float normalizedTime = 0.0f) {
        if (m_Instance) m_Instance->Play(state, layer, normalizedTime);
    }
    /// Blends into a state over a fraction of its length; the source stays current meanwhile.
    void CrossFade(std::string_view state, float normalizedDuration, int layer = -1, float normalizedTime = 0.0f) {
        if (m_Instance) m_Instance->CrossFade(state, normalizedDuration, layer, normalizedTime);
    }
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const {
        return m_Instance ? m_Instance->CurrentStateInfo(layer) : AnimatorStateInfo{};
    }
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const {
        return m_Instance ? m_Instance->NextStateInfo(layer) : AnimatorStateInfo{};
    }
    bool IsInTransition(int layer) const { return m_Instance && m_Instance->IsInTransition(layer); }
    /// Root motion of the last update, in world space [m].
    Vector3 DeltaPosition() const;
    Quaternion DeltaRotation() const { return m_Instance ? m_Instance->DeltaRotation() : Quaternion::Identity(); }

    /// Holds the pose for the next frames advances (a hit-stop): no time passes for this animator
    /// and no root motion moves it; the time scale and other animators run on [frames].
    void Hold(int frames) { m_HoldFrames = std::max(m_HoldFrames, frames); }
    /// Advances still held.
    int HeldFrames() const { return m_HoldFrames; }
    /// Advances the state machine and hands on its root motion (called by the animation system).
    void Advance(float deltaTime);

private:
    std::unique_ptr<AnimatorInstance> m_Instance;
    std::vector<std::pair<std::string, bool>> m_BoolsBeforeLoad;
    int m_SystemIndex = -1;
    int m_HoldFrames = 0;
    friend class AnimationSystem;
};

/// Advances every enabled animator once per frame, after Update and the timed sequences.
class AnimationSystem final : public WorldSystem {
public:
    /// directory holds the controller files (content/animators).
    explicit AnimationSystem(std::string directory) : m_Library(std::move(directory)) {}
    AnimatorControllerLibrary& Library() { return m_Library; }
    SystemOrder Order() const override { return {FramePhase::Animate, {}}; }
    void Run(World& world, float dt) override;

private:
    friend class Animator;
    void Add(Animator* a);
    void Remove(Animator* a);
    AnimatorControllerLibrary m_Library;
    std::vector<Animator*> m_Animators;
};

}  // namespace engine
