/*
 * Two stages turn an animator into a pose. StatePoseTable::For matches state names against the
 * rule table once per controller, so the work per frame is only index lookups.
 * SelectFigureAnimation then folds the layers from 0 upwards into one FigureAnimation, and PoseOf
 * evaluates that through PoseFor, once or twice depending on whether the legs move separately. A
 * negative time is the marker passed between the last two steps for "use the figure's walk phase".
 * Nothing is remembered between frames.
 */
#include "engine/render/figure_animation.h"

#include <cctype>
#include <cmath>
#include <string>

#include "engine/animation/animator_controller.h"

namespace engine {

namespace {

using C = PoseCategory;

struct Rule {
    const char* Text;  // found anywhere in the state's name, lower case, letters and digits only
    C Right;
    C Left;            // used when the name also says "left"
    // The rows below fill these fields by position, so a field inserted in the middle would shift
    // the meaning of the existing rows.
    bool Passive = false;
    bool UpperBody = false;
    float FixedTime = -1.0f;
    float FixedSpeed = -1.0f;
};

// First match wins, so the more specific words come first ("Swing Roll And Jump" swings,
// "Hit Face Right" is a hit, not a right punch).
const Rule kRules[] = {
    {"none", C::Idle, C::Idle, true},
    {"empty", C::Idle, C::Idle, true},
    {"die", C::Death, C::Death},
    {"death", C::Death, C::Death},
    {"dead", C::Death, C::Death},
    {"hit", C::HitReaction, C::HitReaction},
    {"hurt", C::HitReaction, C::HitReaction},
    {"burn", C::HitReaction, C::HitReaction},
    {"electr", C::HitReaction, C::HitReaction},
    {"stun", C::HitReaction, C::HitReaction},
    {"knock", C::HitReaction, C::HitReaction},
    {"stagger", C::HitReaction, C::HitReaction},
    {"kick", C::KickRight, C::KickLeft},
    {"punch", C::PunchRight, C::PunchLeft},
    {"jab", C::PunchRight, C::PunchLeft},
    {"hook", C::PunchRight, C::PunchLeft},
    {"uppercut", C::PunchRight, C::PunchLeft},
    {"grab", C::PunchRight, C::PunchLeft},
    {"throw", C::PunchRight, C::PunchLeft},
    {"crawl", C::Crawl, C::Crawl},
    {"swing", C::Swing, C::Swing},
    {"reload", C::Aim, C::Aim, false, true},
    {"fire", C::Aim, C::Aim, false, true},
    {"shoot", C::Aim, C::Aim, false, true},
    {"aim", C::Aim, C::Aim, false, true},
    {"cover", C::Crouch, C::Crouch},
    {"crouch", C::Crouch, C::Crouch},
    {"land", C::Crouch, C::Crouch, false, false, 0.0f},
    // A fighter's guard is a punch that has not started.
    {"stance", C::PunchRight, C::PunchRight, false, true, 0.0f},
    {"guard", C::PunchRight, C::PunchRight, false, true, 0.0f},
    {"fight", C::PunchRight, C::PunchRight, false, true, 0.0f},
    // In the air: a stride held mid leap.
    {"fall", C::Locomotion, C::Locomotion, false, false, 0.3f, 4.5f},
    {"airborne", C::Locomotion, C::Locomotion, false, false, 0.3f, 4.5f},
    {"jump", C::Locomotion, C::Locomotion, false, false, 0.3f, 4.5f},
    {"grounded", C::Locomotion, C::Locomotion},
    {"locomotion", C::Locomotion, C::Locomotion},
    {"walk", C::Locomotion, C::Locomotion},
    {"run", C::Locomotion, C::Locomotion},
    {"move", C::Locomotion, C::Locomotion},
    {"idle", C::Idle, C::Idle},
    {"stand", C::Idle, C::Idle},
    {"normal", C::Idle, C::Idle},
};

// A default StatePose is passive. It has static storage because Of returns a reference to it.
const StatePose kPassive{};

// Joins the words, so "Hit Face Left" becomes "hitfaceleft" and rule texts must hold no spaces or
// capitals. The casts to unsigned char matter: the cctype functions are undefined for negative
// char values.
std::string Key(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    for (char ch : name)
        if (std::isalnum(static_cast<unsigned char>(ch))) key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return key;
}

bool IsLocomotionOrIdle(C c) { return c == C::Locomotion || c == C::Idle; }

// The state a layer shows: a cross-fade switches to its target half way through.
AnimatorStateInfo Shown(const AnimatorInstance& a, int layer) {
    // Without a valid target the layer keeps showing its current state, even past the half-way
    // point.
    if (a.IsInTransition(layer) && a.TransitionProgress(layer) >= 0.5f) {
        AnimatorStateInfo next = a.NextStateInfo(layer);
        if (next.Valid()) return next;
    }
    return a.CurrentStateInfo(layer);
}

float StateTime(const AnimatorStateInfo& info, const StatePose& rule) {
    // Zero is a real held time (the guard and landing poses use it), so only negative values mean
    // "not fixed".
    if (rule.FixedTime >= 0.0f) return rule.FixedTime;
    return info.NormalizedTime;
}

}  // namespace

// Scans kRules from the top and copies the first row whose text occurs in the key. "Jump Kick
// Left" contains both "kick" and "jump"; the kick row stands earlier, and "left" then picks
// KickLeft.
StatePose PoseForState(std::string_view stateName) {
    const std::string key = Key(stateName);
    if (key.empty()) return kPassive;
    for (const Rule& r : kRules) {
        if (key.find(r.Text) == std::string::npos) continue;
        StatePose p;
        p.Category = key.find("left") != std::string::npos ? r.Left : r.Right;
        p.Passive = r.Passive;
        p.UpperBody = r.UpperBody;
        p.FixedTime = r.FixedTime;
        p.FixedSpeed = r.FixedSpeed;
        return p;
    }
    // An unknown name is passive, not idle: on a higher layer it leaves the layers below visible,
    // and on the base layer it walks.
    return kPassive;
}

// Layers and states are appended in the controller's own order, so the animator's indices address
// this table directly. A null controller gives a table without layers, for which Of answers
// passive everywhere.
StatePoseTable StatePoseTable::For(std::shared_ptr<const AnimatorController> controller) {
    StatePoseTable t;
    t.Controller = std::move(controller);
    if (!t.Controller) return t;
    for (const AnimatorLayerData& layer : t.Controller->Layers()) {
        std::vector<StatePose>& states = t.Layers.emplace_back();
        for (const AnimatorStateData& s : layer.States) states.push_back(PoseForState(s.Name));
    }
    return t;
}

// Indices out of range, negative ones included, give the passive rule. Otherwise the reference
// points into the table and lasts only while the table lives unchanged.
const StatePose& StatePoseTable::Of(int layer, int state) const {
    if (layer < 0 || layer >= static_cast<int>(Layers.size())) return kPassive;
    const auto& states = Layers[static_cast<std::size_t>(layer)];
    if (state < 0 || state >= static_cast<int>(states.size())) return kPassive;
    return states[static_cast<std::size_t>(state)];
}

// The table must come from the controller this animator runs, since rules are looked up by layer
// and state index alone.
FigureAnimation SelectFigureAnimation(const AnimatorInstance& a, const StatePoseTable& table, float measuredSpeed) {
    FigureAnimation out;
    const int layers = a.LayerCount();
    if (layers <= 0) return out;

    // Base layer: locomotion unless its state says otherwise.
    const AnimatorStateInfo base = Shown(a, 0);
    const StatePose& baseRule = table.Of(0, base.StateIndex);
    // Returns before any parameter is read, so aiming, crouching or higher layers cannot alter a
    // death.
    if (!baseRule.Passive && baseRule.Category == C::Death) {
        out.Category = C::Death;
        out.Time = base.NormalizedTime;
        return out;
    }
    float speed = measuredSpeed;
    if (a.HasParameter("Forward")) {
        // The sign is dropped, so moving backwards shows the same stride as moving forwards.
        float forward = std::abs(a.GetFloat("Forward"));
        const AnimatorStateData* state = base.State;
        // The state's root speed applies only if "Forward" is the parameter driving it. Otherwise
        // a Forward of 0.5 gives 0.5 * 5.5 = 2.75 m/s. The index test must come before the array
        // access.
        bool ownRoot = state && state->RootForwardSpeed > 0.0f && state->RootForwardParameter >= 0 &&
                       a.Controller().Parameters()[static_cast<std::size_t>(state->RootForwardParameter)].Name == "Forward";
        speed = forward * (ownRoot ? state->RootForwardSpeed : kFigureRunSpeed);
    }
    // An upper-body state on the base layer (a fighter's guard) walks on the legs' own cycle.
    out.Category = baseRule.Passive || baseRule.UpperBody ? C::Locomotion : baseRule.Category;
    out.Params.ForwardSpeed = baseRule.FixedSpeed >= 0.0f ? baseRule.FixedSpeed : speed;
    // False only for full-body poses held at a fixed time, such as "jump" at 0.3. A guard also has
    // a fixed time, but that belongs to its arms, so its legs still walk.
    const bool baseWalks = baseRule.Passive || baseRule.UpperBody || baseRule.FixedTime < 0.0f;
    out.Time = out.Category == C::Locomotion && baseWalks ? -1.0f : StateTime(base, baseRule);
    // Held poses and actions such as kicks skip the ground and crouch flags. "OnGround" is
    // preferred when both names exist, and with neither the figure counts as grounded.
    if (IsLocomotionOrIdle(out.Category) && baseWalks) {
        bool grounded = true;
        if (a.HasParameter("OnGround")) grounded = a.GetBool("OnGround");
        else if (a.HasParameter("IsGrounded")) grounded = a.GetBool("IsGrounded");
        if (!grounded) {
            out.Category = C::Locomotion;
            // The same held stride as the "jump", "fall" and "airborne" rules, so leaving the
            // ground looks alike whether a state or a flag reports it.
            out.Time = 0.3f;
            out.Params.ForwardSpeed = 4.5f;
        } else if (a.HasParameter("Crouch") && a.GetBool("Crouch")) {
            out.Category = C::Crouch;
            out.Time = base.NormalizedTime;
        }
    }

    // Only the first overlay saves the current movement as the legs. With a guard followed by
    // aiming, the second call replaces the arms and the legs stay on locomotion instead of taking
    // over the guard's punch category.
    auto overlayUpper = [&](C category, float time) {
        if (!out.UpperBodyOnly) {
            out.Legs = out.Category;
            out.LegsTime = out.Time;
        }
        out.UpperBodyOnly = true;
        out.Category = category;
        out.Time = time;
    };
    if (!baseRule.Passive && baseRule.UpperBody) overlayUpper(baseRule.Category, StateTime(base, baseRule));
    // Comes after the guard overlay so that aiming replaces raised fists.
    if (a.HasParameter("IsAiming") && a.GetBool("IsAiming")) overlayUpper(C::Aim, 0.0f);

    // Higher layers play over lower ones, as layered animation does.
    for (int layer = 1; layer < layers; ++layer) {
        const AnimatorStateInfo info = Shown(a, layer);
        const StatePose& rule = table.Of(layer, info.StateIndex);
        if (rule.Passive) continue;
        if (rule.Category == C::Death) {
            // Starts from a fresh result, which discards the legs and overlay gathered from the
            // layers below.
            FigureAnimation death;
            death.Category = C::Death;
            death.Time = info.NormalizedTime;
            return death;
        }
        if (rule.UpperBody) {
            overlayUpper(rule.Category, StateTime(info, rule));
        } else {
            // A full-body state covers everything beneath it. Clearing the flag also makes a later
            // overlay save this state as its legs, not the older ones.
            out.UpperBodyOnly = false;
            out.Category = rule.Category;
            out.Time = StateTime(info, rule);
            // Without a fixed speed the one worked out for the base layer stays in force.
            if (rule.FixedSpeed >= 0.0f) out.Params.ForwardSpeed = rule.FixedSpeed;
        }
    }
    return out;
}

// Evaluates the main category, then, for an overlay on moving legs, evaluates the legs category
// too and copies its lower half over.
FigurePose PoseOf(const FigureAnimation& animation, float walkPhase) {
    FigurePose p = PoseFor(animation.Category, animation.Time < 0.0f ? walkPhase : animation.Time, animation.Params);
    // Standing still, the upper pose's own stance (a guard's bent knees) looks better than idle legs.
    const bool legsStill = animation.Legs == PoseCategory::Idle ||
                           (animation.Legs == PoseCategory::Locomotion && animation.Params.ForwardSpeed < 0.3f);
    if (animation.UpperBodyOnly && !legsStill) {
        FigurePose legs =
            PoseFor(animation.Legs, animation.LegsTime < 0.0f ? walkPhase : animation.LegsTime, animation.Params);
        // Pelvis and grounding go with the legs: aiming during a swing keeps the swing's
        // Grounding::None. Spine, head and arms stay from the upper pose.
        p.PelvisOffset = legs.PelvisOffset;
        p.Pelvis = legs.Pelvis;
        p.LeftLeg = legs.LeftLeg;
        p.RightLeg = legs.RightLeg;
        p.Ground = legs.Ground;
    }
    return p;
}

}  // namespace engine
