/*
 * Runs the navigation queries, modifier volumes, rebuilds and scene changes against the small yard
 * that NavWorld sets up. A build pulls geometry from the system's GeometrySource and adds the
 * enabled volumes. The queries then read the finished mesh through the world, while agents move
 * only as the world ticks. A change to a volume or to the wall therefore shows only after a
 * Rebuild or a scene start. The expected distances follow from the yard's measures, with slack for
 * voxel size and agent radius.
 */
#include "engine/navigation/navigation_system.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "engine/navigation/navigation.h"
#include "engine/navigation/test_support/nav_world.h"

using namespace engine;
using namespace engine::test;

namespace {

// Two points on either side of the middle of the wall: 12 m apart in a straight line, but over 20
// m on foot round either end.
const Vector3 kWest{-6, 0, 0}, kEast{6, 0, 0};

// The short default reach makes this a test of whether the mesh covers the point itself. A larger
// one could find ground beside a cut and report a hit.
bool Hits(World& world, const Vector3& p, float maxDistance = 0.2f) {
    Navigation::NavHit hit;
    return Navigation::SamplePosition(world, p, hit, maxDistance, Navigation::AllAreas);
}

}  // namespace

TEST(NavigationQueries, AreSafeWithoutASystemOrAMesh) {
    World bare;
    NavWorld yard;  // a system, nothing built yet
    // Two different empty states: a world without any navigation system, and one whose system has
    // not built a mesh.
    for (World* world : {&bare, &yard.world}) {
        Navigation::NavHit hit;
        // The results start with stale values, so the checks below prove that a failed query
        // resets them instead of leaving an old hit or path behind.
        hit.hit = true;
        hit.area = 3;
        EXPECT_FALSE(Navigation::SamplePosition(*world, kWest, hit, 5.0f, Navigation::AllAreas));
        EXPECT_FALSE(hit.hit);
        EXPECT_EQ(hit.area, -1);
        NavPath path;
        path.Status = NavPathStatus::Complete;
        path.Corners = {kWest};
        EXPECT_FALSE(Navigation::CalculatePath(*world, kWest, kEast, Navigation::AllAreas, path));
        EXPECT_EQ(path.Status, NavPathStatus::Invalid);
        EXPECT_TRUE(path.Corners.empty());
        EXPECT_TRUE(Navigation::CalculateTriangulation(*world).Indices.empty());
    }
    EXPECT_EQ(Navigation::GetAreaFromName(bare, "Walkable"), -1);
    EXPECT_EQ(yard.nav.Mesh(), nullptr);
    EXPECT_EQ(yard.nav.Crowd(), nullptr);

    // Area names come from the settings, so they are known before any mesh.
    const std::pair<const char*, int> areas[] = {{"Walkable", 0}, {"Not Walkable", 1}, {"Jump", 2}, {"Ped", 3},
                                                 {"Road", 4},     {"Grass", -1},       {"", -1}};
    for (const auto& [name, index] : areas) EXPECT_EQ(Navigation::GetAreaFromName(yard.world, name), index) << name;
}

TEST(NavigationQueries, SamplePositionPathAndTriangulationOnTheYard) {
    NavWorld yard;
    // The volume spans x -2..2 and z 8..15, which is the whole gap between the wall's north end
    // and the yard's edge. With Road masked out, the south gap is the only way across.
    yard.AddVolume("North road", {0, 0, 11.5f}, {4, 2, 7}, "Road");
    yard.nav.Rebuild(yard.world);
    World& world = yard.world;
    ASSERT_NE(yard.nav.Mesh(), nullptr);
    const int road = Navigation::GetAreaFromName(world, "Road");
    // Every area bit except Road's: Road is index 4, so 1 << 4 is cleared and all the others stay
    // set.
    const int offRoad = ~(1 << road);

    // From (0, 0, 12) the nearest ground off the road is its edge at x = -2 or 2, so a reach of
    // 1.5 finds nothing and a reach of 3 hits at distance 2. Inside the wall, a reach of 0.3 gets
    // to neither its top, 1 m above, nor the ground beside it, at least 0.5 m away.
    const struct {
        const char* Name;
        Vector3 Source;
        float MaxDistance;
        int Mask;
        bool Hit;
        float Distance;
        int Area;
    } samples[] = {
        {"on the ground", {-6, 0, 0}, 1, -1, true, 0, 0},
        {"above the ground", {-6, 0.5f, 0}, 1, -1, true, 0.5f, 0},
        {"too far above", {-6, 5, 0}, 1, -1, false, 0, -1},
        {"inside the wall", {0, 1, 0}, 0.3f, -1, false, 0, -1},
        {"on the road", {0, 0, 12}, 1, -1, true, 0, road},
        {"road masked out, kerb too far", {0, 0, 12}, 1.5f, offRoad, false, 0, -1},
        {"road masked out, kerb in reach", {0, 0, 12}, 3, offRoad, true, 2, 0},
        {"off the yard", {40, 0, 0}, 5, -1, false, 0, -1},
    };
    for (const auto& s : samples) {
        SCOPED_TRACE(s.Name);
        Navigation::NavHit hit;
        EXPECT_EQ(Navigation::SamplePosition(world, s.Source, hit, s.MaxDistance, s.Mask), s.Hit);
        EXPECT_EQ(hit.hit, s.Hit);
        EXPECT_EQ(hit.area, s.Area);
        if (!s.Hit) continue;
        // The slack covers the voxel grid of 0.2 m cells, 0.1 m high, which shifts edges and
        // surface a little. The next check is tight because it compares the distance with the
        // returned position itself.
        EXPECT_NEAR(hit.distance, s.Distance, 0.25f);
        EXPECT_NEAR(hit.distance, Vector3::Distance(hit.position, s.Source), 1e-4f);
        EXPECT_NEAR(hit.position.y, 0.0f, 0.15f) << "the mesh lies up to a cell above the ground";
    }

    // The lengths tell which way a path went. Round the wall, each half is about 6 across and 8
    // along, so 10 m, and 20 in all. From z = 6 the south end is 14 m away, giving over 30 m,
    // whereas the north gap would take about 13.
    const struct {
        const char* Name;
        Vector3 From, To;
        int Mask;
        NavPathStatus Status;
        float MinLength;
    } paths[] = {
        {"round the wall", kWest, kEast, -1, NavPathStatus::Complete, 20},
        {"up the ledge nobody can climb", kWest, {11, 3, 3}, -1, NavPathStatus::Partial, 5},
        {"to a point off the mesh", kWest, {40, 0, 40}, -1, NavPathStatus::Invalid, 0},
        {"from a point off the mesh", {0, 10, 0}, kEast, -1, NavPathStatus::Invalid, 0},
        {"starting off the allowed areas", kWest, kEast, 1 << road, NavPathStatus::Invalid, 0},
        {"off the road, round the south end", {-6, 0, 6}, {6, 0, 6}, offRoad, NavPathStatus::Complete, 30},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.Name);
        NavPath path;
        // A partial path counts as success and has corners; only an invalid one returns false and
        // comes back empty.
        EXPECT_EQ(Navigation::CalculatePath(world, p.From, p.To, p.Mask, path), p.Status != NavPathStatus::Invalid);
        EXPECT_EQ(path.Status, p.Status);
        EXPECT_EQ(path.Corners.empty(), p.Status == NavPathStatus::Invalid);
        EXPECT_GE(path.Length(), p.MinLength);
    }

    const NavTriangulation tri = Navigation::CalculateTriangulation(world);
    ASSERT_FALSE(tri.Indices.empty());
    EXPECT_EQ(tri.Indices.size(), tri.Areas.size() * 3);
    EXPECT_NE(std::find(tri.Areas.begin(), tri.Areas.end(), road), tri.Areas.end());
    EXPECT_NE(std::find(tri.Areas.begin(), tri.Areas.end(), 0), tri.Areas.end());
}

TEST(NavMeshModifierVolumes, MarkTheMeshWherePlacedWhenEnabled) {
    NavWorld yard;
    World& world = yard.world;
    // A cut turned and stretched by its object: local x (Size 2, scale 2) runs along world z.
    NavMeshModifierVolume* cut = yard.AddVolume("Cut", {-8, 0, -4}, {2, 2, 1}, "Not Walkable");
    // The scale doubles the centre offset to 2, and the 90 degree yaw turns it towards -z, so the
    // box's middle moves from z = -4 to -6. Its length of 2 * 2 = 4 then covers z -8..-4, with x
    // -8.5..-7.5.
    cut->Center = {1, 0, 0};
    cut->GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
    cut->GetTransform().SetLocalScale({2, 1, 1});
    const NavBox box = cut->WorldBox();
    EXPECT_NEAR(box.Center.x, -8.0f, 1e-4f);
    EXPECT_NEAR(box.Center.z, -6.0f, 1e-4f);
    EXPECT_NEAR(box.Size.x, 4.0f, 1e-4f);
    EXPECT_NEAR(box.Yaw, 90.0f, 1e-3f);
    // Ignored: a disabled volume and one on an inactive object.
    yard.AddVolume("Disabled", {8, 0, -4}, {2, 2, 2}, "Not Walkable")->SetEnabled(false);
    yard.AddVolume("Inactive", {8, 0, 4}, {2, 2, 2}, "Not Walkable")->GetObject()->SetActive(false);
    yard.nav.Rebuild(world);

    EXPECT_FALSE(Hits(world, {-8, 0, -6}));
    // This point is inside only if the object's scale counts: with Center and Size unscaled, the
    // turned box would end at z = -6.
    EXPECT_FALSE(Hits(world, {-8, 0, -7.5f}));
    EXPECT_TRUE(Hits(world, {-8, 0, -3.0f})) << "past the end of the turned box and its margin";
    EXPECT_TRUE(Hits(world, {-6.5f, 0, -6})) << "beside its short side";
    // The centres of the two ignored volumes, which would be holes had either been applied.
    EXPECT_TRUE(Hits(world, {8, 0, -4}));
    EXPECT_TRUE(Hits(world, {8, 0, 4}));

    // The yard's settings define no such area, so the next build throws. The message has to name
    // the object, the field and the bad value, which is what someone needs to find the volume in a
    // scene.
    cut->Area = "Grass";
    try {
        yard.nav.Rebuild(world);
        FAIL() << "an unknown area must stop the build";
    } catch (const NavigationError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("Cut"), std::string::npos) << what;
        EXPECT_NE(what.find("Area"), std::string::npos) << what;
        EXPECT_NE(what.find("Grass"), std::string::npos) << what;
    }
}

TEST(NavigationSystem, RebuildKeepsTheWalkOfAgentsThatRepath) {
    NavWorld yard;
    World& world = yard.world;
    yard.nav.Rebuild(world);
    NavMeshAgent* repaths = yard.AddAgent({-12, 0, -12}, "Repaths");
    NavMeshAgent* stays = yard.AddAgent({-12, 0, 12}, "Stays");
    // Only this agent opts out; the other keeps the default, so one rebuild shows both behaviours.
    stays->SetAutoRepath(false);
    repaths->SetDestination({12, 0, -12});
    stays->SetDestination({12, 0, 12});
    yard.Run(1.0f);

    // The geometry source reads this flag at each build, so it takes effect with the Rebuild that
    // follows.
    yard.withWall = false;
    yard.nav.Rebuild(world);
    EXPECT_EQ(yard.nav.BuildCount(), 2);
    EXPECT_EQ(yard.nav.Crowd()->AgentCount(), 2);
    // No tick has run since the rebuild, so the renewed request is still waiting for its path.
    EXPECT_TRUE(repaths->pathPending());
    EXPECT_FALSE(stays->pathPending());
    EXPECT_FALSE(stays->hasPath());
    const Vector3 standing = stays->GetTransform().Position();
    EXPECT_GT(standing.x, -11.5f) << "it joined the new crowd where it had walked to";

    // About 24 m at the default 3.5 m/s takes roughly 7 s, less the second already walked, so 8 s
    // leaves no room for a long halt.
    EXPECT_LT(yard.RunUntilArrived(*repaths, 12), 8.0f);
    EXPECT_LT(Flat(repaths->GetTransform().Position() - Vector3{12, 0, -12}), 0.3f);
    // The run above ticked the whole world, so this agent had just as long to move but no
    // destination to move to.
    EXPECT_LT(Flat(stays->GetTransform().Position() - standing), 0.5f) << "it only braked to a halt";
    EXPECT_EQ(world.ComponentFaults(), 0);
}

TEST(NavigationSystem, EachSceneBuildsItsOwnMeshWhenItStarts) {
    NavWorld yard;
    World& world = yard.world;
    world.SetBuildList({{"Menu", ""}, {"Walled", ""}, {"Open", ""}});
    // Menu has no geometry; Walled has the wall; Open has none.
    yard.nav.GeometrySource = [](World& w, NavBuildInput& input) {
        if (w.ActiveSceneName() != "Menu") input = YardInput(w.ActiveSceneName() == "Walled");
    };
    world.SetSceneBuilder([](World& w, const SceneInfo& info) {
        std::vector<Object*> roots;
        if (info.name == "Menu") return roots;
        Object* walker = w.CreateObjectUnderConstruction(info.name + " walker", nullptr);
        walker->GetTransform().SetPosition(kWest);
        walker->AddComponent<NavMeshAgent>()->Radius = 0.4f;
        roots.push_back(walker);
        return roots;
    });

    // Index 1 in the build list is Walled. The mesh is there on return, without a tick.
    world.LoadSceneImmediately(1);
    ASSERT_NE(yard.nav.Mesh(), nullptr);
    NavMeshAgent* first = world.Find("Walled walker")->GetComponent<NavMeshAgent>();
    EXPECT_TRUE(first->isOnNavMesh()) << "agents of the scene joined once its mesh was built";
    NavPath path;
    Navigation::CalculatePath(world, kWest, kEast, Navigation::AllAreas, path);
    EXPECT_GT(path.Length(), 20.0f);

    NavMeshAgent* keeper = yard.AddAgent({-10, 0, 10}, "Keeper");
    // Keeps this agent through the loads below, while the walkers go with their scenes.
    world.DontDestroyOnLoad(keeper->GetObject());
    keeper->SetDestination({10, 0, 10});
    first->SetDestination(kEast);
    yard.Run(0.5f);

    // The switch is checked after a tick, unlike the immediate load above.
    world.LoadScene("Open");
    world.Tick(kFrame);
    EXPECT_EQ(world.ActiveSceneName(), "Open");
    EXPECT_EQ(yard.nav.BuildCount(), 2);
    Navigation::CalculatePath(world, kWest, kEast, Navigation::AllAreas, path);
    EXPECT_NEAR(path.Length(), 12.0f, 0.1f) << "the new scene's mesh has no wall";
    // The kept agent and the new scene's walker; the Walled walker is gone.
    EXPECT_EQ(yard.nav.Crowd()->AgentCount(), 2);
    NavMeshAgent* second = world.Find("Open walker")->GetComponent<NavMeshAgent>();
    EXPECT_TRUE(second->isOnNavMesh());
    EXPECT_TRUE(keeper->isOnNavMesh()) << "a kept agent joins the next scene's crowd";
    EXPECT_FALSE(keeper->hasPath()) << "its old scene's destination went with that scene";
    EXPECT_GT(keeper->GetTransform().Position().x, -9.5f);
    ASSERT_TRUE(second->SetDestination(kEast));
    // 12 m at 3.5 m/s is about 3.5 s plus speeding up, while a detour of 20 m would exceed the
    // bound.
    EXPECT_LT(yard.RunUntilArrived(*second, 10), 5.0f);

    world.LoadScene("Menu");
    world.Tick(kFrame);
    EXPECT_EQ(yard.nav.Mesh(), nullptr);
    EXPECT_EQ(yard.nav.Crowd(), nullptr);
    EXPECT_FALSE(keeper->isOnNavMesh());
    // The system still counts an enabled agent that has no crowd to walk in, and the ticks that
    // follow must cope with that state.
    EXPECT_EQ(yard.nav.AgentCount(), 1) << "the kept agent waits for a scene with a mesh";
    yard.Run(0.2f);
    EXPECT_FALSE(Hits(world, kWest));
    EXPECT_EQ(world.ComponentFaults(), 0);
}

TEST(NavigationComponents, AreRegisteredWithTheirEditorFields) {
    RegisterNavigationComponents();
    ASSERT_NE(ComponentRegistry::Instance().Find("NavMeshAgent"), nullptr);
    ASSERT_NE(ComponentRegistry::Instance().Find("NavMeshModifierVolume"), nullptr);

    NavMeshAgent agent;
    std::vector<std::string> names;
    for (const FieldRef& f : DescribedFields(agent)) names.push_back(f.name);
    // Compared as a whole list, so adding, renaming or reordering a described field means updating
    // it here too.
    const std::vector<std::string> expected = {"Speed",      "AngularSpeed",   "Acceleration",   "StoppingDistance",
                                               "AutoBraking", "AutoRepath",     "Radius",         "Height",
                                               "BaseOffset",  "AreaMask",       "Avoidance",      "UpdatePosition",
                                               "UpdateRotation", "UpdateUpAxis"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(agent.Speed, 3.5f);
    EXPECT_EQ(agent.AngularSpeed, 120.0f);
    EXPECT_EQ(agent.Acceleration, 8.0f);
    EXPECT_EQ(agent.StoppingDistance, 0.0f);
    EXPECT_EQ(agent.Radius, 0.5f);
    EXPECT_EQ(agent.Height, 2.0f);
    // -1 has all bits set, so a new agent may walk on every area.
    EXPECT_EQ(agent.AreaMask, -1);
    EXPECT_TRUE(agent.AutoBraking && agent.AutoRepath && agent.UpdatePosition && agent.UpdateRotation &&
                agent.UpdateUpAxis);

    NavMeshModifierVolume volume;
    names.clear();
    for (const FieldRef& f : DescribedFields(volume)) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Center", "Size", "Area"}));
    EXPECT_EQ(volume.Size, Vector3::One());
    EXPECT_EQ(volume.Area, "Not Walkable");
}
