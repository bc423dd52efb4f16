/*
 * Moves a pedestrian by alternating pauses with strolls to random points of the navigation mesh.
 * Update runs the pause down, asks for a destination, waits until the agent arrives or has no
 * path, then draws a new pause. Far walkers do this only on every eighth frame, so the pause is
 * measured from the last think and not by the frame time.
 */
#include "kit/city/city_walker.h"

#include <cmath>

#include "engine/animation/animator.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/navigation.h"

namespace kit {

using engine::Vector3;

namespace {
// A far walker thinks once every this many frames; its crowd agent is stepped coarsely anyway.
constexpr int kFarThinkInterval = 8;
}  // namespace

void CityWalker::Start() {
    m_Agent = GetComponent<engine::NavMeshAgent>();
    m_Animator = GetObject()->GetComponentInChildren<engine::Animator>();
    const int area = engine::Navigation::GetAreaFromName(GetWorld(), Area);
    // An area name that is not found falls back to all areas, so the walker can still stroll.
    m_AreaMask = area >= 0 ? 1 << area : engine::Navigation::AllAreas;
    auto& random = GetWorld().Random();
    // Random phases and first pauses keep a crowd from thinking and setting off in the same frame.
    m_Phase = random.Range(0, kFarThinkInterval);
    m_Pause = random.Range(0.0f, MaxPause);
    m_LastThink = GetWorld().Time().time;
}

bool CityWalker::PickDestination(engine::NavMeshAgent& agent) {
    engine::World& world = GetWorld();
    const engine::Vector2 c = world.Random().InsideUnitCircle() * WanderRadius;
    const Vector3 candidate = GetTransform().Position() + Vector3{c.x, 0, c.y};
    engine::Navigation::NavHit hit;
    if (!engine::Navigation::SamplePosition(world, candidate, hit, 8.0f, m_AreaMask)) return false;
    return agent.SetDestination(hit.position);
}

void CityWalker::Update() {
    engine::NavMeshAgent* agent = m_Agent.Get();
    if (!agent || !agent->IsActiveAndEnabled()) return;
    ++m_Frame;
    if (agent->IsFar() && (m_Frame + m_Phase) % kFarThinkInterval != 0) return;
    engine::World& world = GetWorld();
    const double now = world.Time().time;
    const float elapsed = static_cast<float>(now - m_LastThink);
    m_LastThink = now;

    if (engine::Animator* animator = m_Animator.Get(); animator && !SpeedParameter.empty()) {
        const float top = agent->Speed > 0.01f ? agent->Speed : 1.0f;
        const float speed = agent->velocity().Magnitude() / top;
        // DeltaTime covers one frame while a far walker has skipped several, so its value is set
        // without damping.
        if (agent->IsFar()) animator->SetFloat(SpeedParameter, speed);
        else animator->SetFloat(SpeedParameter, speed, 0.1f, world.DeltaTime());
    }

    if (!agent->isOnNavMesh() || agent->pathPending()) return;
    if (m_Walking) {
        // A lost path ends the stroll as well, otherwise the walker would wait for an arrival that
        // cannot come.
        if (agent->hasPath() && !agent->hasArrived()) return;
        m_Walking = false;
        ++m_Strolls;
        m_Pause = world.Random().Range(MinPause, MaxPause);
        return;
    }
    m_Pause -= elapsed;
    if (m_Pause > 0.0f) return;
    m_Walking = PickDestination(*agent);
    if (!m_Walking) m_Pause = 0.5f;  // nowhere found this time: try again shortly
}

}  // namespace kit
