#pragma once
// Navigation as a world system: one mesh and one crowd per scene, built when the scene has started
// from its static geometry and its modifier volumes, and the NavMeshAgent components walking on it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/navigation/nav_crowd.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_types.h"

namespace engine {

class NavMeshAgent;

struct NavigationSettings {
    /// Agent size, voxel sizes and the areas beyond the three built-in ones.
    NavBuildSettings Build;
    NavCrowdSettings Crowd;
    /// Physics layers whose static colliders carry walkers (read by whoever fills GeometrySource); only
    /// the settings file names them, so none without one.
    std::vector<std::string> WalkableLayers;

    /// Reads content/navigation/settings.json (keys are listed where it is parsed). A missing file gives
    /// the defaults; a malformed one throws LoadError naming the file and the key.
    static NavigationSettings Load(const std::string& file);
};

/// A scene's navigation mesh built on an asynchronous load's worker, with the input it was built
/// from: the system takes it when the woken scene gives the same input, and builds afresh otherwise.
struct PreparedNavigation {
    NavBuildInput Input;
    std::unique_ptr<NavMesh> Mesh;
};

class NavigationSystem final : public WorldSystem {
public:
    /// Throws NavigationError when the settings' areas are unusable (duplicates, more than 16).
    explicit NavigationSystem(NavigationSettings settings = {});
    ~NavigationSystem() override;

    /// The world's navigation system; nullptr when it has none.
    static NavigationSystem* Of(World& world) { return world.GetSystem<NavigationSystem>(); }

    /// Fills the scene's static geometry (triangles, solid obstacle boxes, volumes of its own) for a build.
    std::function<void(World&, NavBuildInput&)> GeometrySource;
    /// Folder of the mesh cache (the data directory's "navmesh"); empty = build every time.
    std::filesystem::path CacheDirectory;

    /// Builds the mesh and crowd afresh from GeometrySource and every enabled NavMeshModifierVolume; agents
    /// join the new crowd where their transforms stand, and those with AutoRepath ask for their
    /// destinations again. No triangles: no mesh. Throws NavigationError naming a volume with an unknown area.
    void Rebuild(World& world);
    /// What a build of this world's scene reads: GeometrySource and the modifier volumes on active
    /// objects (the objects need not have woken). Throws NavigationError for a volume's unknown area.
    NavBuildInput GatherInput(World& world) const;
    /// On a load's worker: the mesh of a scene built, never woken, in a scratch world.
    std::shared_ptr<PreparedNavigation> Prepare(World& scratch) const;
    /// Drops mesh and crowd; agents stay registered and wait for the next build.
    void Clear();

    /// nullptr until a scene with geometry has started.
    const NavMesh* Mesh() const { return m_Mesh.get(); }
    NavMesh* Mesh() { return m_Mesh.get(); }
    NavCrowd* Crowd() { return m_Crowd.get(); }
    const NavCrowd* Crowd() const { return m_Crowd.get(); }
    const NavigationSettings& Settings() const { return m_Settings; }
    /// Area index of a name from the settings, usable before any build; -1 when unknown.
    int AreaIndex(std::string_view name) const;
    const std::vector<std::string>& AreaNames() const { return m_AreaNames; }
    /// Enabled agents, on a mesh or waiting for one.
    int AgentCount() const { return static_cast<int>(m_Agents.size()); }
    /// Builds done since the system was made.
    int BuildCount() const { return m_Builds; }

    SystemOrder Order() const override { return {FramePhase::Navigate, {}}; }
    /// Agents step by dt [s] and move and turn their objects.
    void Run(World& world, float dt) override;
    void OnSceneUnloading(World& world) override;
    void OnSceneStarted(World& world) override;

private:
    friend class NavMeshAgent;
    void Add(NavMeshAgent* agent);
    void Remove(NavMeshAgent* agent);
    void Join(NavMeshAgent* agent);

    NavigationSettings m_Settings;
    std::vector<std::string> m_AreaNames;
    // The crowd refers to the mesh: declared after it so it goes first.
    std::unique_ptr<NavMesh> m_Mesh;
    std::unique_ptr<NavCrowd> m_Crowd;
    std::vector<NavMeshAgent*> m_Agents;
    int m_Builds = 0;
};

}  // namespace engine
