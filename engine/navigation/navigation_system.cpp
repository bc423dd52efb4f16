/*
 * Owns the scene's navigation mesh and crowd and keeps the list of agents that walk on them. When
 * a scene starts, it gathers geometry and volumes, takes over a mesh prepared from equal input or
 * builds one, creates the crowd on it and joins the registered agents. Each Run then moves the
 * crowd one step between two rounds of agent callbacks. Agents may register before there is a
 * mesh; they wait without a crowd id until a rebuild joins them.
 */
#include "engine/navigation/navigation_system.h"

#include <algorithm>

#include "engine/log/log.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_builder.h"
#include "engine/navigation/nav_mesh_modifier_volume.h"

namespace engine {

// The names are read from m_Settings because the parameter has been moved from by then, so
// m_Settings must be declared before m_AreaNames. NavAreaNames throws NavigationError on an
// unusable area list.
NavigationSystem::NavigationSystem(NavigationSettings settings)
    : m_Settings(std::move(settings)), m_AreaNames(NavAreaNames(m_Settings.Build)) {}

NavigationSystem::~NavigationSystem() {
    // Agents outliving the system (a world tears its objects down first, so only in odd set-ups) forget it.
    for (NavMeshAgent* agent : m_Agents) {
        agent->m_System = nullptr;
        agent->m_SystemIndex = -1;
        agent->m_Id = {};
    }
}

int NavigationSystem::AreaIndex(std::string_view name) const {
    auto it = std::find(m_AreaNames.begin(), m_AreaNames.end(), name);
    return it == m_AreaNames.end() ? -1 : static_cast<int>(it - m_AreaNames.begin());
}

void NavigationSystem::Clear() {
    // The ids belong to the crowd that is about to go; emptying them lets Join accept the agents
    // again. The agents stay registered. The crowd is released before the mesh it was built on.
    for (NavMeshAgent* agent : m_Agents) agent->m_Id = {};
    m_Crowd.reset();
    m_Mesh.reset();
}

namespace {
// Compares exactly, without a tolerance: the slightest change counts as new geometry and leads to
// a new build.
bool SameVector(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool SameBox(const NavBox& a, const NavBox& b) {
    return SameVector(a.Center, b.Center) && SameVector(a.Size, b.Size) && a.Yaw == b.Yaw;
}
bool SameInput(const NavBuildInput& a, const NavBuildInput& b) {
    // Comparing the sizes first also keeps the subscripts into b in range. Order matters, so the
    // same boxes listed differently count as different input.
    if (a.Indices != b.Indices || a.Vertices.size() != b.Vertices.size() || a.Volumes.size() != b.Volumes.size() ||
        a.Obstacles.size() != b.Obstacles.size())
        return false;
    for (std::size_t i = 0; i < a.Vertices.size(); ++i)
        if (!SameVector(a.Vertices[i], b.Vertices[i])) return false;
    for (std::size_t i = 0; i < a.Volumes.size(); ++i)
        if (!SameBox(a.Volumes[i].Box, b.Volumes[i].Box) || a.Volumes[i].Area != b.Volumes[i].Area) return false;
    for (std::size_t i = 0; i < a.Obstacles.size(); ++i)
        if (!SameBox(a.Obstacles[i], b.Obstacles[i])) return false;
    return true;
}
}  // namespace

NavBuildInput NavigationSystem::GatherInput(World& world) const {
    NavBuildInput input;
    if (GeometrySource) GeometrySource(world, input);
    for (NavMeshModifierVolume* volume : world.FindObjectsOfType<NavMeshModifierVolume>()) {
        // Active and enabled, read from the flags: a scratch scene's volumes never go live.
        if (!volume->Enabled() || volume->IsDestroyed()) continue;
        if (AreaIndex(volume->Area) < 0)
            throw NavigationError("NavMeshModifierVolume on '" + volume->GetObject()->Path() + "': field 'Area': '" +
                                  volume->Area + "' is not a navigation area");
        input.Volumes.push_back({volume->WorldBox(), volume->Area});
    }
    return input;
}

std::shared_ptr<PreparedNavigation> NavigationSystem::Prepare(World& scratch) const {
    auto prepared = std::make_shared<PreparedNavigation>();
    prepared->Input = GatherInput(scratch);
    // The input is stored beside the mesh so that Rebuild can tell whether it still fits. Without
    // triangles Mesh stays null.
    if (!prepared->Input.Indices.empty()) prepared->Mesh = std::make_unique<NavMesh>(prepared->Input, m_Settings.Build, CacheDirectory);
    return prepared;
}

void NavigationSystem::Rebuild(World& world) {
    // Gathered before anything is cleared, so if a volume names an unknown area and this throws,
    // the old mesh and crowd remain.
    NavBuildInput input = GatherInput(world);
    PreparedNavigation* prepared = world.Prepared() ? world.Prepared()->Part<PreparedNavigation>() : nullptr;
    if (prepared && !SameInput(prepared->Input, input)) {
        Log().debug("navigation: the woken scene's geometry differs from the loaded one's; building again");
        prepared = nullptr;
    }

    // Destinations survive a rebuild for the agents that re-plan on their own.
    struct Walk {
        bool Repath = false;
        Vector3 Destination;
    };
    // Entry i belongs to m_Agents[i], so the agent list must not change until the loop at the end
    // has restored the destinations.
    std::vector<Walk> walks(m_Agents.size());
    if (m_Crowd)
        for (size_t i = 0; i < m_Agents.size(); ++i) {
            const NavMeshAgent* agent = m_Agents[i];
            if (!agent->m_Id || !agent->AutoRepath) continue;
            if (m_Crowd->HasPath(agent->m_Id) || m_Crowd->PathPending(agent->m_Id))
                walks[i] = {true, m_Crowd->Destination(agent->m_Id)};
        }
    Clear();

    ++m_Builds;
    if (input.Indices.empty()) return;
    // Moving the mesh out leaves the prepared part without one, so a later rebuild with the same
    // input builds its own.
    m_Mesh = prepared && prepared->Mesh ? std::move(prepared->Mesh)
                                        : std::make_unique<NavMesh>(input, m_Settings.Build, CacheDirectory);
    m_Crowd = std::make_unique<NavCrowd>(*m_Mesh, m_Settings.Crowd);
    for (size_t i = 0; i < m_Agents.size(); ++i) {
        NavMeshAgent* agent = m_Agents[i];
        Join(agent);
        // Join leaves the id empty when the crowd refuses the agent, hence the second check.
        if (walks[i].Repath && agent->m_Id) m_Crowd->SetDestination(agent->m_Id, walks[i].Destination);
    }
}

void NavigationSystem::Add(NavMeshAgent* agent) {
    if (agent->m_SystemIndex >= 0) return;
    agent->m_SystemIndex = static_cast<int>(m_Agents.size());
    m_Agents.push_back(agent);
    Join(agent);
}

void NavigationSystem::Remove(NavMeshAgent* agent) {
    const int index = agent->m_SystemIndex;
    if (index < 0) return;
    if (agent->m_Id && m_Crowd) m_Crowd->RemoveAgent(agent->m_Id);
    agent->m_Id = {};
    // Fills the gap with the last agent instead of shifting the rest: removing A from A, B, C
    // leaves C, B. When the agent is itself the last, its index is written back here, so the reset
    // to -1 has to come at the end.
    NavMeshAgent* last = m_Agents.back();
    m_Agents[static_cast<size_t>(index)] = last;
    last->m_SystemIndex = index;
    m_Agents.pop_back();
    agent->m_SystemIndex = -1;
}

void NavigationSystem::Join(NavMeshAgent* agent) {
    if (!m_Crowd || agent->m_Id) return;
    // The crowd is given the point BaseOffset below the transform: a transform at y = 1 with an
    // offset of 1 joins at y = 0.
    const Vector3 at = agent->GetTransform().Position() - Vector3{0, agent->BaseOffset, 0};
    NavAgentId id;
    try {
        id = m_Crowd->AddAgent(at, agent->Params());
    } catch (const NavigationError& e) {
        // A full crowd leaves this one standing; the scene goes on.
        Log().error("NavMeshAgent on '{}': {}", agent->GetObject()->Path(), e.what());
        return;
    }
    agent->OnJoined(*m_Crowd, id);
}

// All joined agents get BeforeStep before the single crowd update and AfterStep once it is
// complete. Neither callback may add or remove agents, since the loops run over m_Agents itself.
// Writing the test as !(dt > 0) also stops on NaN.
void NavigationSystem::Run(World&, float dt) {
    // Frozen time freezes the walkers; nothing is written either.
    if (!m_Crowd || !(dt > 0)) return;
    NavCrowd& crowd = *m_Crowd;
    for (NavMeshAgent* agent : m_Agents)
        if (agent->m_Id) agent->BeforeStep(crowd);
    crowd.Update(dt);
    for (NavMeshAgent* agent : m_Agents)
        if (agent->m_Id) agent->AfterStep(crowd);
}

void NavigationSystem::OnSceneUnloading(World&) { Clear(); }

void NavigationSystem::OnSceneStarted(World& world) { Rebuild(world); }

}  // namespace engine
