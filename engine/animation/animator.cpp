/*
 * Ties an object's state machine to the world's frame loop. Awake builds an instance from the
 * shared controller library; enabling and disabling enter and leave the animation system's list.
 * Each frame the system's Run calls Advance on the listed animators, which updates the instance
 * and then either hands the root motion to components that take it or moves the transform itself.
 */
#include "engine/animation/animator.h"

#include "engine/animation/animator_controller_library.h"
#include "engine/core/world.h"
#include "engine/log/log.h"

namespace engine {

void Animator::Awake() {
    if (!Controller.empty()) SetController(Controller);
}

// Goes through the same library as Awake, so a controller that passes here is already cached when
// SetController asks for it.
void Animator::OnValidate() {
    auto* system = GetWorld().GetSystem<AnimationSystem>();
    if (!system || Controller.empty()) return;
    try {
        system->Library().Get(Controller);
    } catch (const LoadError& e) {
        throw FieldError("Controller", "controller '" + Controller + "' cannot be loaded: " + e.what());
    }
}

void Animator::SetController(const std::string& name) {
    Controller = name;
    auto* system = GetWorld().GetSystem<AnimationSystem>();
    if (!system) {
        Log().error("Animator on '{}': no animation system in this world", GetObject()->Path());
        return;
    }
    try {
        m_Instance = std::make_unique<AnimatorInstance>(system->Library().Get(name));
        for (const auto& [parameter, value] : m_BoolsBeforeLoad) m_Instance->SetBool(parameter, value);
        // Cleared only after a successful load: if loading throws, the held bools stay for the
        // next SetController.
        m_BoolsBeforeLoad.clear();
    } catch (const std::exception& e) {
        Log().error("Animator on '{}': {}", GetObject()->Path(), e.what());
        m_Instance.reset();
    }
}

void Animator::SetBool(std::string_view name, bool value) {
    if (m_Instance) {
        m_Instance->SetBool(name, value);
        return;
    }
    // Drops an earlier value for the same name, so each name is held once, with its last value.
    std::erase_if(m_BoolsBeforeLoad, [name](const auto& held) { return held.first == name; });
    m_BoolsBeforeLoad.emplace_back(std::string(name), value);
}

void Animator::OnEnable() {
    if (auto* system = GetWorld().GetSystem<AnimationSystem>()) system->Add(this);
}

void Animator::OnDisable() {
    if (auto* system = GetWorld().GetSystem<AnimationSystem>()) system->Remove(this);
}

Vector3 Animator::DeltaPosition() const {
    return m_Instance ? m_Instance->DeltaPosition(GetTransform().Rotation()) : Vector3::Zero();
}

void Animator::Advance(float deltaTime) {
    if (!m_Instance) return;
    // After Hold(3), three calls only count down and the fourth advances again.
    if (m_HoldFrames > 0) {
        --m_HoldFrames;
        return;
    }
    m_Instance->SetSpeed(Speed);
    m_Instance->Update(deltaTime);
    if (!ApplyRootMotion) return;
    // A component that takes root motion replaces it; otherwise the object moves.
    bool taken = false;
    const auto& components = GetObject()->Components();
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        if ((c->Callbacks() & kTakesRootMotion) && c->IsActiveAndEnabled()) {
            taken = true;
            c->OnAnimatorMove();
        }
    }
    if (taken) return;
    // Taken before the rotation is set, because DeltaPosition turns the motion by the object's
    // current rotation.
    Vector3 d = DeltaPosition();
    float yaw = m_Instance->DeltaYaw();
    if (d.SqrMagnitude() > 0) GetTransform().SetPosition(GetTransform().Position() + d);
    if (yaw != 0) GetTransform().SetRotation(m_Instance->DeltaRotation() * GetTransform().Rotation());
}

void AnimationSystem::Add(Animator* a) {
    if (a->m_SystemIndex >= 0) return;
    a->m_SystemIndex = static_cast<int>(m_Animators.size());
    m_Animators.push_back(a);
}

void AnimationSystem::Remove(Animator* a) {
    int i = a->m_SystemIndex;
    if (i < 0) return;
    Animator* last = m_Animators.back();
    // Fills the gap with the last entry: removing A from [A, B, C] leaves [C, B] with C's index 0.
    // When a is itself the last, the -1 below must come after the index write.
    m_Animators[static_cast<std::size_t>(i)] = last;
    last->m_SystemIndex = i;
    m_Animators.pop_back();
    a->m_SystemIndex = -1;
}

void AnimationSystem::Run(World& world, float dt) {
    if (dt <= 0.0f) return;  // time frozen: animation holds
    // Index loop over a copy: root-motion handlers may enable or disable animators.
    std::vector<Animator*> current = m_Animators;
    for (Animator* a : current) {
        // Skips an animator that an earlier handler disabled in this same run.
        if (a->m_SystemIndex < 0) continue;
        try {
            a->Advance(dt);
        } catch (const std::exception& e) {
            world.ReportComponentFault(a, "animation", e.what());
        }
    }
}

}  // namespace engine
