/*
 * Plays one controller: it keeps the parameter values and, for each layer, the current state, an
 * optional next state being faded in, and their times. Update advances those times, gathers root
 * motion and then looks for a transition to start, while Play and CrossFade change the state
 * directly. The parameter values are shared by all layers, which Update handles in order, so a
 * trigger used up by one layer is gone for those after it. ResolveRootMotion applies the motion of
 * the latest Update and belongs between that call and the next, which clears it.
 */
#include "engine/animation/animator_instance.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {

namespace {
// Uses the spelling of the controller file, so warnings match what its author wrote.
const char* TypeName(AnimatorParameterType type) {
    switch (type) {
    case AnimatorParameterType::Float: return "float";
    case AnimatorParameterType::Int: return "int";
    case AnimatorParameterType::Bool: return "bool";
    case AnimatorParameterType::Trigger: return "trigger";
    }
    return "?";
}
}  // namespace

AnimatorInstance::AnimatorInstance(std::shared_ptr<const AnimatorController> controller)
    : m_Controller(std::move(controller)) {
    // Tests the member because the argument has been moved from. The other methods use the
    // controller without checking, so null has to stop here.
    if (!m_Controller) throw std::invalid_argument("AnimatorInstance needs a controller");
    Reset();
}

// Returns parameters, states and layer weights to what the controller file says. Playback speed,
// the enabled flag and the root motion settings stay as they are.
void AnimatorInstance::Reset() {
    const auto& params = m_Controller->Parameters();
    m_Values.assign(params.size(), ParameterValue{});
    m_DampVelocity.assign(params.size(), 0.0f);
    for (size_t i = 0; i < params.size(); ++i) {
        m_Values[i].Float = params[i].DefaultFloat;
        m_Values[i].Int = params[i].DefaultInt;
        // A trigger uses the same slot as a bool, so it is forced to start unset.
        m_Values[i].Bool = params[i].Type == AnimatorParameterType::Bool && params[i].DefaultBool;
    }
    const auto& layers = m_Controller->Layers();
    m_Layers.assign(layers.size(), LayerRuntime{});
    for (size_t i = 0; i < layers.size(); ++i) {
        m_Layers[i].Current = layers[i].DefaultState;
        m_Layers[i].Weight = layers[i].Weight;
    }
    m_DeltaLocal = Vector3::Zero();
    m_DeltaYaw = 0.0f;
}

// --- parameters ------------------------------------------------------------------------------

AnimatorParameterId AnimatorInstance::Id(std::string_view name) const {
    int index = m_Controller->ParameterIndex(name);
    // The caller still gets an id, with index -1. Setters given that id do nothing and getters
    // return zero or false, so a misspelled name does not stop the program.
    if (index < 0) {
        std::string n(name);
        m_Controller->WarnOnce("param:" + n,
                               "Animator \"" + m_Controller->Name() + "\": no parameter \"" + n + "\"");
    }
    return AnimatorParameterId{index};
}

AnimatorParameterId AnimatorInstance::ParameterId(std::string_view name) const { return Id(name); }

// The gate for access through an id: it returns null unless the id is in range and the parameter
// has the wanted type. A bad index gets no warning here, as Id has already warned about the
// unknown name.
const AnimatorParameter* AnimatorInstance::Checked(AnimatorParameterId id, AnimatorParameterType type,
                                                   bool triggerReadsAsBool) const {
    if (id.Index < 0 || id.Index >= static_cast<int>(m_Values.size())) return nullptr;
    const AnimatorParameter& p = m_Controller->Parameters()[static_cast<size_t>(id.Index)];
    // GetBool alone asks for this exception. SetBool does not, so a trigger can be read as a bool
    // but has to be set through SetTrigger.
    bool ok = p.Type == type || (triggerReadsAsBool && type == AnimatorParameterType::Bool &&
                                 p.Type == AnimatorParameterType::Trigger);
    if (!ok) {
        // The key holds both the parameter and the requested type, so different misuses of one
        // parameter are told apart.
        m_Controller->WarnOnce(std::string("type:") + p.Name + ":" + TypeName(type),
                               "Animator \"" + m_Controller->Name() + "\": parameter \"" + p.Name + "\" is a " +
                                   TypeName(p.Type) + ", not a " + TypeName(type));
        return nullptr;
    }
    return &p;
}

void AnimatorInstance::SetFloat(AnimatorParameterId id, float value) {
    if (!Checked(id, AnimatorParameterType::Float)) return;
    m_Values[static_cast<size_t>(id.Index)].Float = value;
    // The jump ends any damping in progress; a later damped call then starts from rest and not
    // with an old velocity.
    m_DampVelocity[static_cast<size_t>(id.Index)] = 0.0f;
}

// Moves the value toward the target a little per call, so it must be called each frame to arrive.
// A dampTime of zero or less sets the value at once.
void AnimatorInstance::SetFloat(AnimatorParameterId id, float value, float dampTime, float deltaTime) {
    if (!Checked(id, AnimatorParameterType::Float)) return;
    auto i = static_cast<size_t>(id.Index);
    if (dampTime <= 0.0f) {
        m_Values[i].Float = value;
        m_DampVelocity[i] = 0.0f;
        return;
    }
    // No time has passed, so value and velocity stay as they are.
    if (deltaTime <= 0.0f) return;
    m_Values[i].Float = mathf::SmoothDamp(m_Values[i].Float, value, m_DampVelocity[i], dampTime, deltaTime);
}

float AnimatorInstance::GetFloat(AnimatorParameterId id) const {
    return Checked(id, AnimatorParameterType::Float) ? m_Values[static_cast<size_t>(id.Index)].Float : 0.0f;
}

void AnimatorInstance::SetBool(AnimatorParameterId id, bool value) {
    if (Checked(id, AnimatorParameterType::Bool)) m_Values[static_cast<size_t>(id.Index)].Bool = value;
}

bool AnimatorInstance::GetBool(AnimatorParameterId id) const {
    return Checked(id, AnimatorParameterType::Bool, true) && m_Values[static_cast<size_t>(id.Index)].Bool;
}

void AnimatorInstance::SetInteger(AnimatorParameterId id, int value) {
    if (Checked(id, AnimatorParameterType::Int)) m_Values[static_cast<size_t>(id.Index)].Int = value;
}

int AnimatorInstance::GetInteger(AnimatorParameterId id) const {
    return Checked(id, AnimatorParameterType::Int) ? m_Values[static_cast<size_t>(id.Index)].Int : 0;
}

// The trigger stays set until a transition with it among its conditions starts, or until
// ResetTrigger or Reset clears it.
void AnimatorInstance::SetTrigger(AnimatorParameterId id) {
    if (Checked(id, AnimatorParameterType::Trigger)) m_Values[static_cast<size_t>(id.Index)].Bool = true;
}

void AnimatorInstance::ResetTrigger(AnimatorParameterId id) {
    if (Checked(id, AnimatorParameterType::Trigger)) m_Values[static_cast<size_t>(id.Index)].Bool = false;
}

// --- states ----------------------------------------------------------------------------------

bool AnimatorInstance::ValidLayer(int layer) const {
    if (layer >= 0 && layer < LayerCount()) return true;
    m_Controller->WarnOnce("layer:" + std::to_string(layer),
                           "Animator \"" + m_Controller->Name() + "\": no layer " + std::to_string(layer));
    return false;
}

int AnimatorInstance::LayerIndex(std::string_view name) const {
    int index = m_Controller->LayerIndex(name);
    if (index < 0) {
        std::string n(name);
        m_Controller->WarnOnce("layername:" + n, "Animator \"" + m_Controller->Name() + "\": no layer \"" + n + "\"");
    }
    return index;
}

// Finds the state's index and, when layer comes in negative, the layer as well, writing it back
// through the reference. On false a warning has been issued, and the outputs must not be used as
// indices.
bool AnimatorInstance::FindState(std::string_view state, int& layer, int& stateIndex) const {
    if (layer < 0) {
        layer = m_Controller->FindLayerOfState(state);
        if (layer < 0) {
            std::string n(state);
            m_Controller->WarnOnce("state:*:" + n,
                                   "Animator \"" + m_Controller->Name() + "\": no state \"" + n + "\" on any layer");
            return false;
        }
    } else if (!ValidLayer(layer)) {
        return false;
    }
    stateIndex = m_Controller->StateIndex(layer, state);
    if (stateIndex < 0) {
        std::string n(state);
        m_Controller->WarnOnce("state:" + std::to_string(layer) + ":" + n,
                               "Animator \"" + m_Controller->Name() + "\": no state \"" + n + "\" on layer " +
                                   std::to_string(layer));
        return false;
    }
    return true;
}

// Switches at once and drops a running fade. A negative time starts at 0, and a time above 1 is
// kept.
void AnimatorInstance::Play(std::string_view state, int layer, float normalizedTime) {
    int stateIndex = -1;
    if (!FindState(state, layer, stateIndex)) return;
    LayerRuntime& l = m_Layers[static_cast<size_t>(layer)];
    l.Current = stateIndex;
    l.CurrentTime = std::max(0.0f, normalizedTime);
    l.Next = -1;
}

void AnimatorInstance::CrossFade(std::string_view state, float normalizedDuration, int layer, float normalizedTime) {
    int stateIndex = -1;
    if (!FindState(state, layer, stateIndex)) return;
    LayerRuntime& l = m_Layers[static_cast<size_t>(layer)];
    // Already fading to this state, so the fade goes on. Without this line, calling CrossFade each
    // frame would restart the fade and it would never finish.
    if (l.Next == stateIndex) return;
    const AnimatorStateData& target = m_Controller->Layers()[static_cast<size_t>(layer)].States[static_cast<size_t>(stateIndex)];
    // The duration is a fraction of the target's length: 0.25 into a state of 2 seconds fades for
    // 0.5 seconds.
    float seconds = std::max(0.0f, normalizedDuration) * target.Length;
    if (seconds <= 0.0f) {
        // The layer has been resolved by now, so Play does not search again. This also keeps
        // FadeDuration above zero for each fade started, which Update needs for its division.
        Play(state, layer, normalizedTime);
        return;
    }
    // If another fade was running, its target is replaced while Current stays the source.
    l.Next = stateIndex;
    l.NextTime = std::max(0.0f, normalizedTime);
    l.FadeElapsed = 0.0f;
    l.FadeDuration = seconds;
}

AnimatorStateInfo AnimatorInstance::CurrentStateInfo(int layer) const {
    if (!ValidLayer(layer)) return {};
    const LayerRuntime& l = m_Layers[static_cast<size_t>(layer)];
    const AnimatorLayerData& data = m_Controller->Layers()[static_cast<size_t>(layer)];
    return AnimatorStateInfo{&data.States[static_cast<size_t>(l.Current)], &data, l.Current,
                             static_cast<float>(l.CurrentTime)};
}

// Gives an empty info when no fade is running, so the caller has to expect one without a state.
AnimatorStateInfo AnimatorInstance::NextStateInfo(int layer) const {
    if (!ValidLayer(layer)) return {};
    const LayerRuntime& l = m_Layers[static_cast<size_t>(layer)];
    if (l.Next < 0) return {};
    const AnimatorLayerData& data = m_Controller->Layers()[static_cast<size_t>(layer)];
    return AnimatorStateInfo{&data.States[static_cast<size_t>(l.Next)], &data, l.Next, static_cast<float>(l.NextTime)};
}

bool AnimatorInstance::IsInTransition(int layer) const {
    return ValidLayer(layer) && m_Layers[static_cast<size_t>(layer)].Next >= 0;
}

float AnimatorInstance::TransitionProgress(int layer) const {
    if (!ValidLayer(layer)) return 0.0f;
    const LayerRuntime& l = m_Layers[static_cast<size_t>(layer)];
    if (l.Next < 0 || l.FadeDuration <= 0.0f) return 0.0f;
    return std::clamp(l.FadeElapsed / l.FadeDuration, 0.0f, 1.0f);
}

// The weight is stored for layer 0 too, but Update always counts that layer fully.
void AnimatorInstance::SetLayerWeight(int layer, float weight) {
    if (!ValidLayer(layer)) return;
    m_Layers[static_cast<size_t>(layer)].Weight = std::clamp(weight, 0.0f, 1.0f);
}

// --- playback --------------------------------------------------------------------------------

float AnimatorInstance::Rate(const AnimatorStateData& state) const {
    // With a playback speed of 1, a state speed of 1.5 and its parameter at 0.5, the rate is 0.75.
    float rate = m_Speed * state.Speed;
    if (state.SpeedParameter >= 0) rate *= m_Values[static_cast<size_t>(state.SpeedParameter)].Float;
    // A negative speed or parameter stops the state; time never runs backward.
    return std::max(0.0f, rate);
}

// Adds the motion for one stretch of a state's normalized time. Motion follows the time actually
// played, so a state running at double rate also moves twice as far per frame.
void AnimatorInstance::AddRootMotion(const AnimatorStateData& state, double from, double to, float weight) {
    if (weight <= 0.0f || (state.RootForwardSpeed == 0.0f && state.RootTurnSpeed == 0.0f)) return;
    // A non-looping state holds still once its last pose is reached.
    if (!state.Loop) {
        from = std::clamp(from, 0.0, 1.0);
        to = std::clamp(to, 0.0, 1.0);
    }
    // Turns normalized time back into seconds. A non-looping state of 2 seconds going from 0.9 to
    // 1.2 is cut at 1.0, so at full weight it counts 0.2 seconds.
    float seconds = static_cast<float>(to - from) * state.Length * weight;
    if (seconds <= 0.0f) return;
    float forward = state.RootForwardSpeed;
    if (state.RootForwardParameter >= 0) forward *= m_Values[static_cast<size_t>(state.RootForwardParameter)].Float;
    float turn = state.RootTurnSpeed;
    if (state.RootTurnParameter >= 0) turn *= m_Values[static_cast<size_t>(state.RootTurnParameter)].Float;
    m_DeltaLocal.z += forward * seconds;
    m_DeltaYaw += turn * seconds;
}

// All conditions must hold. An empty list holds too, which is how a transition with just an exit
// time passes.
bool AnimatorInstance::ConditionsHold(const AnimatorTransition& t) const {
    const auto& params = m_Controller->Parameters();
    for (const AnimatorCondition& c : t.Conditions) {
        const ParameterValue& v = m_Values[static_cast<size_t>(c.Parameter)];
        bool isInt = params[static_cast<size_t>(c.Parameter)].Type == AnimatorParameterType::Int;
        bool holds = false;
        switch (c.Mode) {
        case AnimatorConditionMode::Greater:
            // The cast loses nothing, because the parser accepts just whole bounds for int
            // parameters.
            holds = isInt ? v.Int > static_cast<int>(c.Threshold) : v.Float > c.Threshold;
            break;
        case AnimatorConditionMode::Less:
            holds = isInt ? v.Int < static_cast<int>(c.Threshold) : v.Float < c.Threshold;
            break;
        case AnimatorConditionMode::Equals: holds = v.Int == static_cast<int>(c.Threshold); break;
        case AnimatorConditionMode::NotEqual: holds = v.Int != static_cast<int>(c.Threshold); break;
        case AnimatorConditionMode::IsTrue: holds = v.Bool; break;
        case AnimatorConditionMode::IsFalse: holds = !v.Bool; break;
        }
        if (!holds) return false;
    }
    return true;
}

// Tells whether the step between the two normalized times allows the exit. For a non-looping state
// it stays true once the mark is passed, so a condition fulfilled later can still start the
// transition.
bool AnimatorInstance::ExitTimeReached(const AnimatorStateData& state, float exitTime, double from, double to) {
    if (!state.Loop) return to >= exitTime;
    // A loop offers its exit once per cycle: the first exitTime + n (n >= 0) after the
    // previous time must have been reached in this step.
    double mark = exitTime;
    // With exitTime 0.5 and a step from 0.6 to 1.6, the mark moves to 1.5 and is reached. A step
    // starting exactly on 0.5 also moves on to 1.5, so one mark is not offered twice.
    if (from >= mark) mark += std::floor(from - mark) + 1.0;
    return mark <= to;
}

void AnimatorInstance::StartTransition(int layer, const AnimatorTransition& t) {
    const auto& params = m_Controller->Parameters();
    // Starting the transition uses up its triggers. A trigger whose transition did not start stays
    // set.
    for (const AnimatorCondition& c : t.Conditions)
        if (params[static_cast<size_t>(c.Parameter)].Type == AnimatorParameterType::Trigger)
            m_Values[static_cast<size_t>(c.Parameter)].Bool = false;

    LayerRuntime& l = m_Layers[static_cast<size_t>(layer)];
    const AnimatorStateData& target = m_Controller->Layers()[static_cast<size_t>(layer)].States[static_cast<size_t>(t.To)];
    float seconds = t.Duration * target.Length;
    // Without a duration the switch happens at once, and no fade with a zero length is ever
    // stored.
    if (seconds <= 0.0f) {
        l.Current = t.To;
        l.CurrentTime = t.Offset;
        l.Next = -1;
        return;
    }
    l.Next = t.To;
    l.NextTime = t.Offset;
    l.FadeElapsed = 0.0f;
    l.FadeDuration = seconds;
}

// Starts at most one transition, the first in file order that passes, with "Any State" ones ahead
// of the state's own. Update calls it when no fade is running, so transitions do not interrupt
// each other.
void AnimatorInstance::EvaluateTransitions(int layer, double previousTime) {
    const AnimatorLayerData& data = m_Controller->Layers()[static_cast<size_t>(layer)];
    LayerRuntime& l = m_Layers[static_cast<size_t>(layer)];
    for (int index : data.AnyStateTransitions) {
        const AnimatorTransition& t = data.Transitions[static_cast<size_t>(index)];
        // Without this, a condition that stays true would restart the state on each update.
        if (t.To == l.Current && !t.CanTransitionToSelf) continue;
        if (ConditionsHold(t)) {
            StartTransition(layer, t);
            return;
        }
    }
    const AnimatorStateData& state = data.States[static_cast<size_t>(l.Current)];
    for (int index : state.Transitions) {
        const AnimatorTransition& t = data.Transitions[static_cast<size_t>(index)];
        if (t.HasExitTime && !ExitTimeReached(state, t.ExitTime, previousTime, l.CurrentTime)) continue;
        if (ConditionsHold(t)) {
            StartTransition(layer, t);
            return;
        }
    }
}

void AnimatorInstance::Update(float deltaTime) {
    // Cleared before the early return, so a disabled or paused animator does not apply the
    // previous frame's motion again.
    m_DeltaLocal = Vector3::Zero();
    m_DeltaYaw = 0.0f;
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!m_Enabled || !(deltaTime > 0.0f)) return;

    const auto& layers = m_Controller->Layers();
    for (size_t i = 0; i < layers.size(); ++i) {
        const AnimatorLayerData& data = layers[i];
        LayerRuntime& l = m_Layers[i];
        float layerWeight = i == 0 ? 1.0f : l.Weight;

        const AnimatorStateData& current = data.States[static_cast<size_t>(l.Current)];
        double previous = l.CurrentTime;
        // Advances in normalized time: rate 0.75 over 0.1 seconds in a state of 1.2 seconds adds
        // 0.0625. The value keeps growing past 1, which the exit times of loops depend on.
        l.CurrentTime += static_cast<double>(Rate(current)) * deltaTime / current.Length;

        if (l.Next < 0) {
            AddRootMotion(current, previous, l.CurrentTime, layerWeight);
        } else {
            const AnimatorStateData& next = data.States[static_cast<size_t>(l.Next)];
            double nextPrevious = l.NextTime;
            l.NextTime += static_cast<double>(Rate(next)) * deltaTime / next.Length;
            // The fade follows the playback speed but not the speeds of the two states, so it
            // advances even when a state's own rate is zero.
            l.FadeElapsed += deltaTime * m_Speed;
            // At 0.05 of 0.2 seconds the blend is 0.25: the old state gives three quarters of its
            // motion and the new one a quarter, together the layer's full weight.
            float blend = std::min(1.0f, l.FadeElapsed / l.FadeDuration);
            AddRootMotion(current, previous, l.CurrentTime, layerWeight * (1.0f - blend));
            AddRootMotion(next, nextPrevious, l.NextTime, layerWeight * blend);
            // A layer still fading skips the search for transitions.
            if (l.FadeElapsed < l.FadeDuration) continue;
            l.Current = l.Next;
            l.CurrentTime = l.NextTime;
            l.Next = -1;
            // The new state's own earlier time has to be passed on, otherwise its exit time would
            // be measured against the clock of the state just left.
            previous = nextPrevious;
        }
        EvaluateTransitions(static_cast<int>(i), previous);
    }
}

void AnimatorInstance::ResolveRootMotion(Vector3& position, Quaternion& rotation) const {
    // The callback replaces the built-in motion entirely: neither position nor rotation is changed
    // here, whatever m_ApplyRootMotion says.
    if (m_RootMotionCallback) {
        m_RootMotionCallback(*this);
        return;
    }
    if (!m_ApplyRootMotion) return;
    // Must come before the rotation changes, because the local motion is turned by the rotation
    // passed in.
    position += DeltaPosition(rotation);
    // Normalizing keeps rounding errors from building up over many frames.
    if (m_DeltaYaw != 0.0f) rotation = (rotation * DeltaRotation()).Normalized();
}

}  // namespace engine
