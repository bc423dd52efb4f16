/*
 * Runs a pedestrian that strolls between random points of its area until it is hit, then chases
 * the hero and fights him, and that can collapse into a ragdoll in either state. Update picks the
 * step from PedState, and GotHit switches it to fighting and frees the agent for the chase. Both
 * steps steer the agent first and then pass its desired velocity to the body. StartRagdoll ends
 * all this: it takes the living parts out of action, releases the skeleton under playerRoot and
 * schedules the removal of the object.
 */
#include "game/npc/ai_character_control_ped_fighter.h"

#include <limits>

#include "engine/animation/animator.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/ragdoll_skeleton.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/figure_renderer.h"
#include "game/combat/player_fighting_mech.h"
#include "game/npc/fighter_ai_common.h"
#include "game/npc/nav_bounds_cache.h"
#include "game/npc/ragdoll_bones.h"
#include "game/npc/third_person_character_two.h"

namespace game {

namespace {

// Below this the agent has nowhere left to go and a new wander point is picked [m/s].
constexpr float kWanderRestartSpeed = 0.1f;
// A wandering pedestrian strolls at half its agent's pace.
constexpr float kWanderPace = 0.5f;
// The nearest-point search for a wander point reaches this fraction of the mesh's size.
constexpr float kWanderSearchFraction = 1.0f / 100.0f;

// Lists the root first and then its descendants, depth first. An inactive object cuts off its
// whole branch, and an inactive root leaves the list empty.
void CollectUnder(engine::Transform& root, std::vector<engine::Object*>& out) {
    if (!root.GetObject()->ActiveInHierarchy()) return;
    out.push_back(root.GetObject());
    for (engine::Transform* child : root.Children()) CollectUnder(*child, out);
}

}  // namespace

void AICharacterControl_PedFighter::Describe(engine::FieldVisitor& v) {
    v.Field("PedState", PedState);
    v.Field("target", target);
    v.Field("Range", Range);
    v.Field("OverriddenHits", OverriddenHits);
    v.Field("FollowOnceSeen", FollowOnceSeen);
    v.Field("seen", seen);
    v.Field("playerRoot", playerRoot);
    v.Field("deathSoundClips", deathSoundClips);
}

void AICharacterControl_PedFighter::DescribeMethods(engine::MethodTable& t) {
    t.Add("StartFollow", &AICharacterControl_PedFighter::StartFollow);
    t.Add("GotHit", &AICharacterControl_PedFighter::GotHit);
    t.Add("StartRagdoll", &AICharacterControl_PedFighter::StartRagdoll);
    t.Add("DisableRagdoll", &AICharacterControl_PedFighter::DisableRagdoll);
}

engine::NavMeshAgent* AICharacterControl_PedFighter::agent() const { return m_Agent.Get(); }
void AICharacterControl_PedFighter::agent(engine::NavMeshAgent* value) { m_Agent = value; }
ThirdPersonCharacterTwo* AICharacterControl_PedFighter::character() const { return m_Character.Get(); }
void AICharacterControl_PedFighter::character(ThirdPersonCharacterTwo* value) { m_Character = value; }

void AICharacterControl_PedFighter::Start() {
    // The skeleton is held before anything else, so that it does not fall or push the body while
    // the pedestrian lives.
    DisableRagdoll(false);
    m_Reach = BindFighterParts(*this, {m_Agent, m_Character, m_FighterCharacter, target});
}

void AICharacterControl_PedFighter::Update() {
    if (PedState == PedStates::Fighter)
        FighterStep();
    else if (PedState == PedStates::Ped)
        PedestrianStep();
}

void AICharacterControl_PedFighter::PedestrianStep() {
    engine::NavMeshAgent* nav = m_Agent.Get();
    if (!nav || !nav->IsActiveAndEnabled()) return;
    // While a path is still being worked out the desired velocity may be near zero, and going on
    // would draw a new destination again and again.
    if (nav->pathPending()) return;
    engine::Vector3 point;
    // The point is drawn only when the agent has all but stopped. If the draw fails, the old
    // destination stays and a later frame tries again.
    if (nav->desiredVelocity().Magnitude() < kWanderRestartSpeed && RandomTargetPoint(point))
        nav->SetDestination(point);
    ThirdPersonCharacterTwo* body = m_Character.Get();
    if (!body) return;
    // On arrival the body is still given a zero move, so that it stands instead of carrying on
    // with its last one.
    if (nav->remainingDistance() > nav->StoppingDistance)
        body->Move(nav->desiredVelocity() * kWanderPace, false, false);
    else
        body->Move(engine::Vector3::Zero(), false, false);
}

// Draws a point in the box around the mesh and pulls it to the nearest pedestrian ground; on
// false, point is left untouched. The box is measured once, while boundsSize is negative, and
// kept, so later changes to the mesh do not alter it.
bool AICharacterControl_PedFighter::RandomTargetPoint(engine::Vector3& point) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    engine::World& world = GetWorld();
    if (boundsSize < 0) {
        // Starting from reversed infinities lets the first vertex set both corners. Vertices (0,
        // 0, 0) and (30, 0, 40) give a diagonal of 50 and so a search radius of 0.5.
        minBoundsPoint = {inf, inf, inf};
        maxBoundsPoint = {-inf, -inf, -inf};
        const engine::NavTriangulation mesh = engine::Navigation::CalculateTriangulation(world);
        for (const engine::Vector3& v : mesh.Vertices) {
            minBoundsPoint = engine::Vector3::Min(minBoundsPoint, v);
            maxBoundsPoint = engine::Vector3::Max(maxBoundsPoint, v);
        }
        // Without a mesh yet, measure again next time.
        if (mesh.Vertices.empty()) return false;
        boundsSize = engine::Vector3::Distance(minBoundsPoint, maxBoundsPoint);
    }
    engine::Random& random = world.Random();
    const engine::Vector3 drawn{random.Range(minBoundsPoint.x, maxBoundsPoint.x),
                                random.Range(minBoundsPoint.y, maxBoundsPoint.y),
                                random.Range(minBoundsPoint.z, maxBoundsPoint.z)};
    auto& cache = world.GetOrAddSystem<NavBoundsCache>();
    const int area = cache.PedArea(world);
    // The mask has one bit per area, so area 3 gives 8. A negative area means there is none, and
    // shifting by it would be undefined, so the mask is then zero.
    const int mask = area >= 0 ? 1 << area : 0;
    const float radius = boundsSize * kWanderSearchFraction;
    engine::Navigation::NavHit hit;
    // Nothing near the drawn point: no new destination now; the next frame draws again. Most drawn
    // points are nowhere near the pavement, and the cache's map says so without a search.
    if (area >= 0 && !cache.MayFindPed(world, drawn, radius)) return false;
    if (!engine::Navigation::SamplePosition(world, drawn, hit, radius, mask)) return false;
    point = hit.position;
    return true;
}

// Opens all areas to the agent, since the hero need not keep to pedestrian ground. The stop set
// here is lifted again by StartFollow at the end, so the agent leaves this call free to move at
// fighting speed.
void AICharacterControl_PedFighter::GotHit() {
    PedState = PedStates::Fighter;
    if (engine::NavMeshAgent* nav = m_Agent.Get()) {
        nav->SetAreaMask(engine::Navigation::AllAreas);
        nav->SetStopped(true);
        nav->SetSpeed(kFighterSpeed);
    }
    StartFollow();
}

// Does not change PedState: a strolling pedestrian keeps strolling, because only the fighting step
// looks at seen.
void AICharacterControl_PedFighter::StartFollow() {
    seen = true;
    if (engine::NavMeshAgent* nav = m_Agent.Get()) nav->SetStopped(false);
}

void AICharacterControl_PedFighter::SetTarget(engine::Transform* value) { target = value; }

bool AICharacterControl_PedFighter::IsAware() const { return PedState == PedStates::Fighter; }

// Distance plays no part in giving up here: the chase lasts as long as there is a hero and seen
// holds.
void AICharacterControl_PedFighter::FighterStep() {
    engine::Transform* hero = target.Get();
    ThirdPersonCharacterTwo* body = m_Character.Get();
    PlayerFightingMech* melee = m_FighterCharacter.Get();
    if (!hero || !seen) {
        StandDown(body, melee);
        return;
    }
    engine::NavMeshAgent* nav = m_Agent.Get();
    if (!nav) return;

    engine::Transform& self = GetTransform();
    ApproachHero(*nav, hero->Position(), m_Reach);
    // Striking distance is a straight line: it reaches over low walls and round corners.
    const float straight = engine::Vector3::Distance(self.Position(), hero->Position());
    StrikeOrHold(straight <= m_Reach, self, hero->Position(), GetWorld().DeltaTime(), OverriddenHits,
                 body, melee);
    if (body) body->Move(nav->desiredVelocity(), false, false);
}

void AICharacterControl_PedFighter::OnCollisionEnter(const engine::Collision& collision) {
    const engine::Collider* other = collision.collider;
    const engine::Rigidbody* car = collision.rigidbody;
    // Static scenery has no rigid body and cannot run anyone over.
    if (!other || !car) return;
    // A car's parts may sit on children of the tagged car.
    if (!other->GetObject()->CompareTag("Vehicle") && !car->GetObject()->CompareTag("Vehicle")) return;
    // The car's own speed counts, not the speed of the impact, so running into a parked car does
    // no harm. Exactly the limit is not yet lethal.
    if (car->velocity().Magnitude() > kLethalVehicleSpeed) StartRagdoll();
}

void AICharacterControl_PedFighter::StartRagdoll() {
    engine::World& world = GetWorld();
    engine::Object* self = GetObject();
    // The steps below still read m_Agent, m_Character and playerRoot, so they rely on this
    // component staying usable until the call returns.
    world.Destroy(this);
    // The body's own capsule is taken out of play before the bones are released, or the two would
    // push each other apart. The animator goes too, as it would keep posing the bones.
    if (auto* body = self->GetComponent<engine::Rigidbody>()) body->SetKinematic(true);
    if (auto* collider = self->GetComponent<engine::Collider>()) collider->SetTrigger(true);
    if (auto* animator = self->GetComponent<engine::Animator>()) animator->SetEnabled(false);
    if (engine::NavMeshAgent* nav = m_Agent.Get()) world.Destroy(nav);
    if (ThirdPersonCharacterTwo* body = m_Character.Get()) body->SetEnabled(false);
    DisableRagdoll(true);
    if (auto* figure = self->GetComponent<engine::FigureRenderer>()) {
        engine::RagdollSkeleton* skeleton = nullptr;
        if (engine::Transform* root = playerRoot.Get())
            skeleton = root->GetObject()->GetComponentInChildren<engine::RagdollSkeleton>();
        if (skeleton) DrawFromRagdoll(*figure, skeleton);
    }
    if (auto* source = self->GetComponent<engine::AudioSource>(); source && !deathSoundClips.empty()) {
        // The size is the excluded upper end: three clips give 0, 1 or 2. The test for an empty
        // list above keeps the index valid.
        const int n = world.Random().Range(0, static_cast<int>(deathSoundClips.size()));
        source->Clip = deathSoundClips[static_cast<size_t>(n)];
        source->Play();
    }
    // The delay lets the body lie and the sound play out, since the audio source sits on the
    // object being removed.
    world.Destroy(self, kRagdollRemoveDelay);
}

// Despite the name, true releases the ragdoll and false holds it. It reaches each active object
// from playerRoot down, so the living body's own capsule must not be among them: false would
// switch it off.
void AICharacterControl_PedFighter::DisableRagdoll(bool active) {
    engine::Transform* root = playerRoot.Get();
    if (!root) return;
    std::vector<engine::Object*> objects;
    CollectUnder(*root, objects);
    for (engine::Object* o : objects) {
        for (auto* body : o->GetComponents<engine::Rigidbody>()) body->SetKinematic(!active);
        for (auto* collider : o->GetComponents<engine::Collider>()) collider->SetEnabled(active);
        // The engine's skeleton stands in for bone bodies: held out of the physics world while the
        // body lives (so it never pushes its own capsule), let go limp where the body stands.
        for (auto* skeleton : o->GetComponents<engine::RagdollSkeleton>()) {
            skeleton->SetRagdoll(active);
            skeleton->SetEnabled(active);
        }
    }
}

}  // namespace game
