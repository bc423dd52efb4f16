#include "game/npc/ai_character_control.h"

#include <cmath>

#include "engine/animation/animator.h"
#include "engine/core/reflection.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/ragdoll_skeleton.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/figure_renderer.h"
#include "game/npc/fright_log.h"
#include "game/npc/nav_bounds_cache.h"
#include "game/npc/ragdoll_bones.h"
#include "game/npc/third_person_character.h"
#include "kit/city/population_controller.h"

namespace game {

using engine::Vector3;

namespace {

// A pedestrian walks at half the agent's wanted velocity: the locomotion reads it as a walk blend.
constexpr float kWalkShare = 0.5f;
// Below this the agent has nowhere left to go [m/s].
constexpr float kIdleVelocity = 0.1f;
// A far walker steers once in this many frames [frames].
constexpr std::int64_t kFarMoveInterval = 2;
// Random points tried per frame before waiting for the next one.
constexpr int kTargetTries = 3;

bool IsVehicle(const engine::Collision& collision) {
    if (collision.collider && collision.collider->GetObject()->CompareTag("Vehicle")) return true;
    // A car's collider may sit on a part below the tagged body.
    return collision.rigidbody && collision.rigidbody->GetObject()->CompareTag("Vehicle");
}

}  // namespace

void AICharacterControl::Describe(engine::FieldVisitor& v) {
    v.Field("playerRoot", playerRoot);
    v.Field("deathSoundClips", deathSoundClips);
}

void AICharacterControl::DescribeMethods(engine::MethodTable& t) {
    t.Add("MuckAbout", &AICharacterControl::MuckAbout);
    t.Add("DisableRagdoll", &AICharacterControl::DisableRagdoll);
    t.Add("StartRagdoll", &AICharacterControl::StartRagdoll);
    t.Add("OnDeath", &AICharacterControl::OnDeath);
    // The kit's health announces its deaths as "OnDead": a pedestrian beaten to death through it
    // falls the same way.
    t.Add("OnDead", &AICharacterControl::OnDeath);
    t.Add("ScareOff", &AICharacterControl::ScareOff);
    t.Add("CoolDown", &AICharacterControl::CoolDown);
}

void AICharacterControl::OnValidate() {
    engine::Transform* root = playerRoot.Get();
    if (!root) throw engine::FieldError("playerRoot: the ragdoll skeleton's root must be set");
    // Turning the ragdoll off at start would otherwise freeze and disable the living body itself.
    if (root == &GetTransform()) throw engine::FieldError("playerRoot: must lie below the body, not be the body");
    if (deathSoundClips.empty()) throw engine::FieldError("deathSoundClips: at least one clip is needed");
}

engine::NavMeshAgent* AICharacterControl::agent() const { return m_Agent.Get(); }
void AICharacterControl::SetAgent(engine::NavMeshAgent* value) { m_Agent = value; }
ThirdPersonCharacter* AICharacterControl::character() const { return m_Character.Get(); }
void AICharacterControl::SetCharacter(ThirdPersonCharacter* value) { m_Character = value; }

void AICharacterControl::Start() {
    DisableRagdoll(false);
    m_Agent = GetObject()->GetComponentInChildren<engine::NavMeshAgent>();
    m_Character = GetComponent<ThirdPersonCharacter>();
    if (engine::NavMeshAgent* a = m_Agent.Get()) {
        // The locomotion turns the body and its root motion carries it; the agent plans the path
        // and follows the body.
        a->SetUpdateRotation(false);
        a->SetUpdatePosition(false);
    }
}

void AICharacterControl::Update() {
    engine::NavMeshAgent* a = m_Agent.Get();
    // A webbed or pulled pedestrian has its agent switched off.
    if (!a || !a->IsActiveAndEnabled()) return;
    if (m_Scared) GetWorld().State<FrightLog>().Sample(GetObject()->Id(), GetWorld().Time().time, GetTransform().Position());
    if (a->pathPending()) return;
    MuckAbout();
    ThirdPersonCharacter* body = m_Character.Get();
    if (!body) return;
    // Far from the player (or out of his sight) a walker on the ground steers every other frame,
    // making up the time it skipped; its root motion carries it on between.
    if (a->IsFar() && body->IsGrounded() &&
        (GetWorld().Time().frameCount + static_cast<std::int64_t>(GetObject()->Id())) % kFarMoveInterval != 0)
        return;
    if (a->remainingDistance() > a->GetStoppingDistance()) {
        body->Move(a->desiredVelocity() * kWalkShare, false, false);
    } else {
        body->Move(Vector3::Zero(), false, false);
    }
}

void AICharacterControl::MuckAbout() {
    engine::NavMeshAgent* a = m_Agent.Get();
    if (!a || a->desiredVelocity().Magnitude() >= kIdleVelocity) return;
    // A point with no "Ped" ground near it is not a destination: walking to wherever the failed
    // search leaves its answer would send every unlucky pedestrian to the same spot.
    for (int i = 0; i < kTargetTries; ++i) {
        Vector3 point;
        if (TryRandomTargetPoint(point)) {
            a->SetDestination(point);
            return;
        }
    }
}

void AICharacterControl::MeasureBounds() {
    auto& cache = GetWorld().GetOrAddSystem<NavBoundsCache>();
    Vector3 min, max;
    if (!cache.Get(GetWorld(), min, max)) return;  // no mesh yet: measure again next time
    minBoundsPoint = min;
    maxBoundsPoint = max;
    boundsSize = Vector3::Distance(minBoundsPoint, maxBoundsPoint);
}

bool AICharacterControl::TryRandomTargetPoint(Vector3& point) {
    if (boundsSize < 0) MeasureBounds();
    if (boundsSize < 0) {
        point = GetTransform().Position();
        return false;
    }
    engine::Random& random = GetWorld().Random();
    const Vector3 pick{random.Range(minBoundsPoint.x, maxBoundsPoint.x),
                       random.Range(minBoundsPoint.y, maxBoundsPoint.y),
                       random.Range(minBoundsPoint.z, maxBoundsPoint.z)};
    auto& cache = GetWorld().GetOrAddSystem<NavBoundsCache>();
    const int ped = cache.PedArea(GetWorld());
    const float radius = boundsSize / 100.0f;
    engine::Navigation::NavHit hit;
    const bool found = ped >= 0 && cache.MayFindPed(GetWorld(), pick, radius) &&
                       engine::Navigation::SamplePosition(GetWorld(), pick, hit, radius, 1 << ped);
    point = hit.position;
    return found;
}

Vector3 AICharacterControl::GetRandomTargetPoint() {
    Vector3 point;
    TryRandomTargetPoint(point);
    return point;
}

void AICharacterControl::DisableRagdoll(bool active) {
    engine::Transform* root = playerRoot.Get();
    engine::RagdollSkeleton* limp = nullptr;
    if (root) {
        engine::Object& top = *root->GetObject();
        for (engine::Rigidbody* body : top.GetComponentsInChildren<engine::Rigidbody>()) body->SetKinematic(!active);
        for (engine::Collider* collider : top.GetComponentsInChildren<engine::Collider>()) collider->SetEnabled(active);
        // A living body's bones would sit inside its own capsule and shove it about: they are out of
        // the physics world until the body goes limp, and then start from where the body stands.
        for (engine::RagdollSkeleton* skeleton : top.GetComponentsInChildren<engine::RagdollSkeleton>(true)) {
            if (!skeleton->GetObject()->ActiveInHierarchy()) continue;
            skeleton->SetRagdoll(active);
            skeleton->SetEnabled(active);
            if (!limp) limp = skeleton;
        }
    }
    if (engine::FigureRenderer* figure = GetComponent<engine::FigureRenderer>())
        DrawFromRagdoll(*figure, active ? limp : nullptr);
}

void AICharacterControl::StartRagdoll() {
    // A car, a web pull and a death message can all arrive in one frame: one death only.
    if (m_Dead) return;
    m_Dead = true;
    engine::World& world = GetWorld();
    engine::Object& self = *GetObject();

    world.Destroy(this);
    if (engine::Rigidbody* body = GetComponent<engine::Rigidbody>()) body->SetKinematic(true);
    if (engine::Collider* collider = GetComponent<engine::Collider>()) collider->SetTrigger(true);
    if (engine::Animator* animator = GetComponent<engine::Animator>()) animator->SetEnabled(false);
    // Pulled before its first frame, it has not looked its agent up yet.
    engine::NavMeshAgent* a = m_Agent ? m_Agent.Get() : self.GetComponentInChildren<engine::NavMeshAgent>();
    if (a) world.Destroy(a);
    if (ThirdPersonCharacter* body = m_Character.Get()) body->SetEnabled(false);
    else if (ThirdPersonCharacter* own = GetComponent<ThirdPersonCharacter>()) own->SetEnabled(false);
    DisableRagdoll(true);
    if (engine::AudioSource* source = GetComponent<engine::AudioSource>(); source && !deathSoundClips.empty()) {
        const int pick = world.Random().Range(0, static_cast<int>(deathSoundClips.size()));
        source->Clip = deathSoundClips[static_cast<std::size_t>(pick)];
        source->Play();
    }
    world.Destroy(&self, kRemoveAfter);

    // The body is no longer one of the living population, whichever way it died (a car or a web
    // pull sends no death message of its own).
    if (kit::PopulationController* population = kit::PopulationController::Instance(world))
        population->CountOff(self);
}

void AICharacterControl::OnDeath() { StartRagdoll(); }

void AICharacterControl::ScareOff() {
    engine::NavMeshAgent* a = m_Agent.Get();
    if (m_Dead || !a) return;
    // A second blow while still running keeps the speed from before the first one and runs
    // for the full time again.
    if (!m_Scared) normalSpeed = a->GetSpeed();
    m_Scared = true;
    GetWorld().State<FrightLog>().Begin(GetObject()->Id(), normalSpeed, GetWorld().Time().time, GetTransform().Position());
    a->SetSpeed(kScaredSpeed);
    CancelInvoke("CoolDown");
    Invoke("CoolDown", kScareTime);
}

void AICharacterControl::CoolDown() {
    if (m_Scared)
        GetWorld().State<FrightLog>().Sample(GetObject()->Id(), GetWorld().Time().time, GetTransform().Position(), true);
    m_Scared = false;
    if (engine::NavMeshAgent* a = m_Agent.Get()) a->SetSpeed(normalSpeed);
}

void AICharacterControl::OnCollisionEnter(const engine::Collision& collision) {
    if (m_Dead || !IsVehicle(collision) || !collision.rigidbody) return;
    if (collision.rigidbody->velocity().Magnitude() > kDeadlyVehicleSpeed) StartRagdoll();
}

}  // namespace game
