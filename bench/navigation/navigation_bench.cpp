// The navigation layer on a 600 m city of 400 buildings, against raw Detour where it wraps it.
// Goals: our path query within 1.15 x Detour's findNearestPoly + findPath + findStraightPath for the
// same point pairs; the mesh built at scene load in a couple of seconds; 300 agents cheaply with the
// far-agent level of detail; NavMeshAgent components in a World within 1.15 x the same crowd driven
// by hand. A summary with the ratios follows Google Benchmark's table.

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <DetourCommon.h>
#include <DetourCrowd.h>

#include "city.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_crowd.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_mesh_detour.h"
#include "engine/navigation/navigation_system.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Capacity of both RawPath buffers: 2048 polygons, and as many corners at three floats each, so
// 6144 floats.
constexpr int kMaxPolys = 2048;

const NavBuildInput& Input() {
    static const NavBuildInput input = bench::CityInput();
    return input;
}

// Built on the first call and shared from then on, so the benchmarks that call it query the same
// mesh. main calls it before registering anything, which keeps this build out of the timings.
NavMesh& City() {
    static NavMesh mesh(Input(), bench::CitySettings());
    return mesh;
}

std::function<float()> Uniform(unsigned seed) {
    // The generator sits behind a shared pointer because std::function copies its callable: copies
    // of the returned function then draw from one sequence instead of each repeating it from the
    // same state.
    auto rng = std::make_shared<std::mt19937>(seed);
    return [rng] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(*rng); };
}

using Pairs = std::vector<std::pair<Vector3, Vector3>>;

// Ped points paired at a straight distance in [minDist, maxDist].
Pairs MakePairs(float minDist, float maxDist, unsigned seed) {
    NavMesh& mesh = City();
    const NavAreaMask ped = 1u << mesh.AreaIndex("Ped");
    auto random = Uniform(seed);
    Pairs pairs;
    // Draws pairs and throws away those outside the distance range until 512 remain. The range
    // must be reachable on the mesh, or the loop does not end: the 600 m square has a diagonal of
    // about 849 m, so 300 to 850 m can be met.
    while (pairs.size() < 512) {
        const Vector3 a = *mesh.RandomPoint(ped, random), b = *mesh.RandomPoint(ped, random);
        const float d = Vector3::Distance(a, b);
        if (d >= minDist && d <= maxDist) pairs.emplace_back(a, b);
    }
    return pairs;
}

const Pairs& ShortPairs() {
    static const Pairs pairs = MakePairs(20, 150, 1);
    return pairs;
}
const Pairs& LongPairs() {
    static const Pairs pairs = MakePairs(300, 850, 2);
    return pairs;
}

// Detour's own calls for one path, as a caller without our layer would make them.
struct RawPath {
    dtNavMeshQuery* Query = dtAllocNavMeshQuery();
    dtQueryFilter Filter;
    Vector3 Extents;
    // Allocated once with the struct, so that Find's timing holds no allocation of its own result
    // buffers.
    std::vector<dtPolyRef> Polys = std::vector<dtPolyRef>(kMaxPolys);
    std::vector<float> Corners = std::vector<float>(kMaxPolys * 3);

    // Search box, node budget and area filter come from the mesh under test, so that Detour is
    // asked the same question as our layer and the ratio compares like with like.
    explicit RawPath(const NavMesh& mesh) : Extents(mesh.QueryExtents()) {
        Query->init(&DetourMesh(mesh), mesh.Settings().MaxSearchNodes);
        mesh.Internal().MakeFilter(kAllNavAreas, Filter);
    }
    ~RawPath() { dtFreeNavMeshQuery(Query); }

    // Snaps both ends to the mesh, finds the polygon corridor between them, then pulls it straight
    // into corners. Returns the number of corners, which is 0 when no corridor was found; the
    // corners themselves stay in the buffer until the next call.
    int Find(const Vector3& a, const Vector3& b) {
        dtPolyRef startRef = 0, endRef = 0;
        float startPos[3], endPos[3];
        Query->findNearestPoly(&a.x, &Extents.x, &Filter, &startRef, startPos);
        Query->findNearestPoly(&b.x, &Extents.x, &Filter, &endRef, endPos);
        int npolys = 0, ncorners = 0;
        Query->findPath(startRef, endRef, startPos, endPos, &Filter, Polys.data(), &npolys, kMaxPolys);
        // An empty corridor has nothing to straighten, so ncorners keeps its initial 0.
        if (npolys > 0)
            Query->findStraightPath(startPos, endPos, Polys.data(), npolys, Corners.data(), nullptr, nullptr, &ncorners,
                                    kMaxPolys);
        return ncorners;
    }
};

// Both queries on the same pair one after the other, so load on the machine hits both alike.
void PathInterleaved(benchmark::State& state, const Pairs& pairs) {
    using Clock = std::chrono::steady_clock;
    NavMesh& mesh = City();
    RawPath raw(mesh);
    NavPath path;
    size_t i = 0;
    int mismatches = 0;
    Clock::duration ours{}, theirs{};
    for (auto _ : state) {
        const auto& [a, b] = pairs[i % pairs.size()];
        // The second query on a pair finds the mesh in cache: take turns at going first.
        const bool oursFirst = (i++ / pairs.size()) % 2 == 0;
        int rawCorners = 0;
        const auto t0 = Clock::now();
        if (oursFirst)
            mesh.CalculatePath(a, b, kAllNavAreas, path);
        else
            rawCorners = raw.Find(a, b);
        const auto t1 = Clock::now();
        if (oursFirst)
            rawCorners = raw.Find(a, b);
        else
            mesh.CalculatePath(a, b, kAllNavAreas, path);
        const auto t2 = Clock::now();
        // The first interval belongs to whichever query went first, so the two are swapped back
        // here before they are summed.
        ours += oursFirst ? t1 - t0 : t2 - t1;
        theirs += oursFirst ? t2 - t1 : t1 - t0;
        // Comparing corner counts is a cheap check that both queries did the same work. It does
        // not compare the corners' positions.
        mismatches += static_cast<int>(path.Corners.size()) != rawCorners ? 1 : 0;
        benchmark::DoNotOptimize(path.Corners.data());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = std::chrono::duration<double, std::micro>(ours).count() / n;
    state.counters["raw_us"] = std::chrono::duration<double, std::micro>(theirs).count() / n;
    // A ratio of the two totals, so long paths weigh more than they would in a mean of per-pair
    // ratios.
    state.counters["ratio"] = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
    state.counters["mismatch"] = mismatches;
}

void NearestOurs(benchmark::State& state) {
    NavMesh& mesh = City();
    const NavAreaMask ped = 1u << mesh.AreaIndex("Ped");
    const Pairs& pairs = ShortPairs();
    size_t i = 0;
    for (auto _ : state) {
        // Moves the query 2.5 m along x, off the sampled sidewalk point, so that the search does
        // not simply start on its answer.
        const Vector3 p = pairs[i++ % pairs.size()].first + Vector3{2.5f, 0, 0};
        benchmark::DoNotOptimize(mesh.FindNearestPoint(p, 5.0f, ped));
    }
}

// An iteration covers a mesh's whole life, construction and destruction. A tileSize of 0 is what
// the one-tile rows of the table in main pass.
void Build(benchmark::State& state, int tileSize, NavPartition partition, int threads) {
    NavBuildSettings settings = bench::CitySettings();
    settings.TileSize = tileSize;
    settings.Partition = partition;
    settings.BuildThreads = threads;
    const NavBuildInput& input = Input();
    NavBuildStats stats;
    for (auto _ : state) {
        NavMesh mesh(input, settings);
        // Kept outside the loop because the mesh is gone by the end of the iteration, while the
        // counters are set after the last one.
        stats = mesh.Stats();
    }
    state.counters["tiles"] = stats.Tiles;
    state.counters["polys"] = stats.Polygons;
    state.counters["threads"] = stats.Threads;
}

// Agents on the sidewalks of the 200 m square around the player at the centre, each walking to a
// random sidewalk point of the same square and given a new one on arrival, as pedestrians do.
struct Population {
    std::vector<Vector3> Starts;
    // The fixed seed gives two populations of the same size identical starts, which is what lets
    // the crowds be compared. Later goals come from the same sequence in the order walkers arrive,
    // so they can drift apart between crowds.
    std::function<float()> Random = Uniform(99);
    Vector3 Next() {
        NavMesh& mesh = City();
        const NavAreaMask ped = 1u << mesh.AreaIndex("Ped");
        // Draws over the whole city and keeps the first point less than 100 m from the centre
        // along both x and z. That square is a ninth of the 600 m city's area, so several draws
        // may be needed.
        while (true) {
            const Vector3 p = *mesh.RandomPoint(ped, Random);
            if (std::fabs(p.x) < 100 && std::fabs(p.z) < 100) return p;
        }
    }
    explicit Population(int count) {
        for (int i = 0; i < count; ++i) Starts.push_back(Next());
    }
};

enum class CrowdMode { Full, NoAvoidance, Lod };
constexpr float kNearRadius = 40.0f;  // agents beyond this from the player are far

// One frame of our crowd of count walkers (each sent to a new sidewalk point on arrival), warmed up.
std::function<void()> OurCrowdFrames(int count, CrowdMode mode, int& far) {
    struct Run {
        Population People;
        std::unique_ptr<NavCrowd> Crowd;
        std::vector<NavAgentId> Ids;
        explicit Run(int n) : People(n) {}
    };
    // The returned function shares ownership of this, so the crowd, its ids and the goal generator
    // live as long as any copy of that function.
    auto run = std::make_shared<Run>(count);
    NavCrowdSettings settings;
    settings.MaxAgents = count;
    run->Crowd = std::make_unique<NavCrowd>(City(), settings);
    far = 0;
    for (const Vector3& start : run->People.Starts) {
        NavAgentParams p;
        p.Radius = 0.4f;
        p.Height = 1.8f;
        p.Avoidance = mode == CrowdMode::NoAvoidance ? NavAvoidance::None : NavAvoidance::High;
        // Decided once, from the start position. An agent keeps its detail level even if it later
        // walks across the 40 m circle, so the share of far agents stays constant during the
        // measurement.
        const bool isFar = mode == CrowdMode::Lod && Vector3::Distance(start, Vector3::Zero()) > kNearRadius;
        p.Detail = isFar ? NavDetail::Far : NavDetail::Full;
        far += isFar ? 1 : 0;
        run->Ids.push_back(run->Crowd->AddAgent(start, p));
        run->Crowd->SetDestination(run->Ids.back(), run->People.Next());
    }
    std::function<void()> frame = [run] {
        run->Crowd->Update(kFrame);
        for (NavAgentId id : run->Ids)
            if (run->Crowd->HasArrived(id)) run->Crowd->SetDestination(id, run->People.Next());
    };
    // 120 frames are two simulated seconds, enough to get the walkers moving before timing, so
    // that the start-up frames are not measured.
    for (int i = 0; i < 120; ++i) frame();
    return frame;
}

// The same walkers on a bare dtCrowd with the same high-quality avoidance, warmed up.
std::function<void()> RawCrowdFrames(int count) {
    struct Run {
        Population People;
        dtCrowd* Crowd = dtAllocCrowd();
        explicit Run(int n) : People(n) {}
        ~Run() { dtFreeCrowd(Crowd); }
    };
    auto run = std::make_shared<Run>(count);
    NavMesh& mesh = City();
    dtCrowd* crowd = run->Crowd;
    // Detour's init takes a mutable mesh pointer, while DetourMesh hands out a const one. The
    // crowd has room for exactly count agents, and 1.0 is the largest agent radius it has to allow
    // for, well above the 0.4 used below.
    crowd->init(count, 1.0f, const_cast<dtNavMesh*>(&DetourMesh(mesh)));
    // Slot 0 is copied, edited and written back, so fields not set here keep Detour's defaults.
    // The agents below choose this slot through obstacleAvoidanceType.
    dtObstacleAvoidanceParams high = *crowd->getObstacleAvoidanceParams(0);
    high.velBias = 0.5f;
    high.adaptiveDivs = 7;
    high.adaptiveRings = 3;
    high.adaptiveDepth = 3;
    crowd->setObstacleAvoidanceParams(0, &high);
    mesh.Internal().MakeFilter(kAllNavAreas, *crowd->getEditableFilter(0));
    // Gives agent idx a new goal. A crowd target needs a polygon reference as well as a position,
    // so the goal is first snapped to the mesh with the crowd's own query and filter 0.
    auto send = [run](int idx) {
        const Vector3 goal = run->People.Next();
        dtPolyRef ref = 0;
        float nearest[3];
        dtCrowd* c = run->Crowd;
        c->getNavMeshQuery()->findNearestPoly(&goal.x, c->getQueryHalfExtents(), c->getFilter(0), &ref, nearest);
        c->requestMoveTarget(idx, ref, nearest);
    };
    for (const Vector3& start : run->People.Starts) {
        dtCrowdAgentParams p{};
        p.radius = 0.4f;
        p.height = 1.8f;
        p.maxAcceleration = 8.0f;
        p.maxSpeed = 3.5f;
        // Both ranges scale with the radius: 0.4 * 12 = 4.8 m for neighbours and walls, and 0.4 *
        // 30 = 12 m for shortening the path.
        p.collisionQueryRange = p.radius * 12.0f;
        p.pathOptimizationRange = p.radius * 30.0f;
        p.separationWeight = 2.0f;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OBSTACLE_AVOIDANCE;
        p.obstacleAvoidanceType = 0;
        // The new agent's index goes straight to send. A fresh dtCrowd fills its slots from 0 up,
        // which is why the frame loop can visit 0 to count - 1 without storing indices.
        send(crowd->addAgent(&start.x, &p));
    }
    std::function<void()> frame = [run, send, count] {
        run->Crowd->update(kFrame, nullptr);
        for (int i = 0; i < count; ++i) {
            const dtCrowdAgent* ag = run->Crowd->getAgent(i);
            // dtCrowd reports no arrival, so it is worked out here: the target has been resolved,
            // a single corner is left ahead, and the agent is within 0.3 m of it on the ground
            // plane. Without the corner test, a bend in the path could pass for the goal.
            if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners == 1 &&
                dtVdist2D(ag->npos, ag->cornerVerts) < 0.3f)
                send(i);
        }
    };
    for (int i = 0; i < 120; ++i) frame();
    return frame;
}

void CrowdOurs(benchmark::State& state, int count, CrowdMode mode) {
    int far = 0;
    // Building and warming up the crowd happen before the state loop, so they are not timed.
    std::function<void()> frame = OurCrowdFrames(count, mode, far);
    for (auto _ : state) frame();
    state.counters["far"] = far;
}

void CrowdRaw(benchmark::State& state, int count) {
    std::function<void()> frame = RawCrowdFrames(count);
    for (auto _ : state) frame();
}

// Ours (full avoidance) and the bare dtCrowd stepped in turn, frame by frame, so both see the same
// machine load; the ratio is the median over blocks of 20 frame pairs, with its spread.
void CrowdPaired(benchmark::State& state, int count) {
    using Clock = std::chrono::steady_clock;
    int far = 0;
    std::function<void()> ours = OurCrowdFrames(count, CrowdMode::Full, far), raw = RawCrowdFrames(count);
    // One ratio per block of 20 frame pairs. Summing over a block first evens out single slow
    // frames, and the median then resists whole blocks disturbed by other load.
    std::vector<double> ratios;
    double blockOurs = 0, blockRaw = 0;
    int inBlock = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        auto time = [](const std::function<void()>& f) {
            auto t0 = Clock::now();
            f();
            return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        };
        // Ours leads on even iterations and the raw crowd on odd ones, so a block of 20 holds ten
        // of each order.
        if (oursFirst) {
            blockOurs += time(ours);
            blockRaw += time(raw);
        } else {
            blockRaw += time(raw);
            blockOurs += time(ours);
        }
        oursFirst = !oursFirst;
        // A block still unfinished when the loop ends is dropped. The 400 iterations set in main
        // divide evenly into 20 blocks.
        if (++inBlock == 20) {
            ratios.push_back(blockOurs / blockRaw);
            blockOurs = blockRaw = 0;
            inBlock = 0;
        }
    }
    // Fewer than 20 iterations complete no block, and the indexing below needs at least one ratio.
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    // Percentiles are read by index from the sorted list: with 20 blocks the median is element 10,
    // p10 element 2 and p90 element 18, counting from 0.
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_p10"] = ratios[ratios.size() / 10];
    state.counters["ratio_p90"] = ratios[ratios.size() * 9 / 10];
    state.counters["blocks"] = static_cast<double>(ratios.size());
}

// Game code driving a walker: a new sidewalk destination whenever the last one is reached.
class BenchWalker final : public Component {
    TETHER_COMPONENT(BenchWalker)
public:
    // Both pointers are borrowed and must be set before the first Update, which uses them
    // unchecked. People has to outlive the component.
    NavMeshAgent* Agent = nullptr;
    Population* People = nullptr;
    void Update() override {
        if (Agent->hasArrived()) Agent->SetDestination(People->Next());
    }
};

// The city's mesh inside a world's navigation system, built once for every run.
struct CityWorld {
    // Declared before nav, since members are initialised in that order and nav refers to a system
    // that lives inside this world.
    World world;
    NavigationSystem& nav;
    CityWorld() : nav(world.AddSystem<NavigationSystem>(Settings())) {
        // Supplies the same generated input as City(), in place of geometry gathered from the
        // world. It is set before Rebuild so that the build can use it.
        nav.GeometrySource = [](World&, NavBuildInput& input) { input = Input(); };
        nav.Rebuild(world);
    }
    static NavigationSettings Settings() {
        NavigationSettings s;
        s.Build = bench::CitySettings();
        return s;
    }
};

// The same walkers two ways, a frame of each in turn so that load on the machine hits both alike:
// NavMeshAgent components in a World ticked whole, and a NavCrowd updated by hand with a loop that
// hands out destinations and copies each agent's placement out, as code without components would.
void ComponentsInterleaved(benchmark::State& state, int count) {
    using Clock = std::chrono::steady_clock;
    // Static, so the mesh is built on the first run and reused when the library calls this
    // function again. What a run adds to the world therefore has to be removed at its end.
    static CityWorld city;
    World& world = city.world;
    // Equal seeds and counts give both populations the same starts, while separate generators keep
    // one side's arrivals from using up the other's goals.
    Population inWorld(count), byHand(count);

    std::vector<Object*> objects;
    for (const Vector3& start : inWorld.Starts) {
        Object* o = world.CreateObject("Pedestrian");
        o->GetTransform().SetPosition(start);
        auto* agent = o->AddComponent<NavMeshAgent>();
        agent->SetRadius(0.4f);
        agent->SetHeight(1.8f);
        auto* walker = o->AddComponent<BenchWalker>();
        walker->Agent = agent;
        // Points at a local of this function, so the walkers must be destroyed before it returns.
        walker->People = &inWorld;
        agent->SetDestination(inWorld.Next());
        objects.push_back(o);
    }

    // Uses the world's own mesh and crowd settings, so that what differs between the two sides is
    // the component layer and not the crowd's configuration.
    NavCrowd crowd(*city.nav.Mesh(), city.nav.Settings().Crowd);
    std::vector<NavAgentId> ids;
    for (const Vector3& start : byHand.Starts) {
        NavAgentParams p;
        p.Radius = 0.4f;
        p.Height = 1.8f;
        ids.push_back(crowd.AddAgent(start, p));
        crowd.SetDestination(ids.back(), byHand.Next());
    }
    struct Placement {
        Vector3 Position;
        Quaternion Rotation;
    };
    std::vector<Placement> bodies(ids.size());
    // Does by hand what the components do in the world: update, send arrived agents on, and copy
    // out position and rotation. The copy is part of the cost being compared, and DoNotOptimize
    // keeps the compiler from dropping it.
    auto handFrame = [&] {
        crowd.Update(kFrame);
        for (size_t i = 0; i < ids.size(); ++i) {
            if (crowd.HasArrived(ids[i])) crowd.SetDestination(ids[i], byHand.Next());
            bodies[i] = {crowd.Position(ids[i]), crowd.Rotation(ids[i])};
        }
        benchmark::DoNotOptimize(bodies.data());
    };

    // Both sides get the same 120 warm-up frames, so they are equally far into their walks when
    // timing starts.
    for (int i = 0; i < 120; ++i) {
        world.Tick(kFrame);
        handFrame();
    }
    Clock::duration ours{}, theirs{};
    bool worldFirst = true;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (worldFirst) world.Tick(kFrame);
        else handFrame();
        const auto t1 = Clock::now();
        if (worldFirst) handFrame();
        else world.Tick(kFrame);
        const auto t2 = Clock::now();
        // As the order alternates, the first interval is the world's on one iteration and the
        // hand-driven crowd's on the next.
        ours += worldFirst ? t1 - t0 : t2 - t1;
        theirs += worldFirst ? t2 - t1 : t1 - t0;
        worldFirst = !worldFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["world_ms"] = std::chrono::duration<double, std::milli>(ours).count() / n;
    state.counters["hand_ms"] = std::chrono::duration<double, std::milli>(theirs).count() / n;
    state.counters["ratio"] = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
    state.counters["faults"] = world.ComponentFaults();
    // The world outlives this run but inWorld does not. Walkers left behind would keep a dangling
    // People pointer and add to the load of the next run.
    for (Object* o : objects) world.DestroyImmediate(o);
}

// Keeps the best time per iteration of every benchmark over repetitions [ms], and the counters of
// the best run.
class Summary : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Ms;
    std::map<std::string, std::map<std::string, double>> Counters;
    // Keeps the fastest run under each name, then passes the runs on so that the usual table is
    // still printed.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Skips aggregates such as mean and standard deviation, which are not measurements of
            // their own, and runs that ended in an error.
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            // The adjusted time is per iteration in the benchmark's own unit. Dividing by the
            // unit's multiplier gives seconds: 2500 us / 1e6 * 1e3 = 2.5 ms.
            const double ms = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
            // The bare registered name, without suffixes such as the iteration count, so main can
            // look results up by the names it registered.
            const std::string& name = run.run_name.function_name;
            // emplace leaves an existing entry alone, so a repeat falls through to the comparison
            // and replaces time and counters together only when it is faster.
            auto [it, fresh] = Ms.emplace(name, ms);
            if (!fresh && ms >= it->second) continue;
            it->second = ms;
            for (const auto& [key, counter] : run.counters) Counters[name][key] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Returns 0 for a benchmark that did not run, for instance because a filter left it out; main
    // takes 0 as a reason to skip the row.
    double Get(const std::string& name) const {
        auto it = Ms.find(name);
        return it == Ms.end() ? 0 : it->second;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const NavBuildStats& stats = City().Stats();
    std::printf("city: %zu triangles, %zu volumes, %zu obstacles -> %d tiles, %d polygons, built in %.0f ms on %d threads\n",
                Input().Indices.size() / 3, Input().Volumes.size(), Input().Obstacles.size(), stats.Tiles,
                stats.Polygons, stats.BuildMs, stats.Threads);

    using benchmark::RegisterBenchmark;
    // Used twice, to register the builds and later to print their summary rows, so the names
    // cannot drift apart.
    const struct {
        const char* Name;
        int Tile;
        NavPartition Partition;
        int Threads;
    } builds[] = {
        {"build/tiled128_watershed_1thread", 128, NavPartition::Watershed, 1},
        {"build/tiled128_watershed_4threads", 128, NavPartition::Watershed, 4},
        {"build/tiled128_monotone_1thread", 128, NavPartition::Monotone, 1},
        {"build/tiled128_monotone_4threads", 128, NavPartition::Monotone, 4},
        {"build/tiled256_watershed_4threads", 256, NavPartition::Watershed, 4},
        {"build/onetile_monotone", 0, NavPartition::Monotone, 1},
        {"build/onetile_watershed", 0, NavPartition::Watershed, 1},
    };
    // Two iterations are fixed because one is already a full city build.
    for (const auto& b : builds)
        RegisterBenchmark(b.Name, Build, b.Tile, b.Partition, b.Threads)->Unit(benchmark::kMillisecond)->Iterations(2);
    // The pairs are generated here, at registration, so the sampling stays out of the measured
    // time.
    RegisterBenchmark("path/20-150m", PathInterleaved, ShortPairs())->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("path/300-850m", PathInterleaved, LongPairs())->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("nearest/ours_ped_5m", NearestOurs)->Unit(benchmark::kMicrosecond);
    const int counts[] = {100, 300, 500, 1000};
    for (int n : counts) {
        const std::string s = std::to_string(n);
        RegisterBenchmark(("crowd/" + s + "/full").c_str(), CrowdOurs, n, CrowdMode::Full)->Unit(benchmark::kMillisecond);
        RegisterBenchmark(("crowd/" + s + "/no_avoidance").c_str(), CrowdOurs, n, CrowdMode::NoAvoidance)
            ->Unit(benchmark::kMillisecond);
        RegisterBenchmark(("crowd/" + s + "/lod").c_str(), CrowdOurs, n, CrowdMode::Lod)->Unit(benchmark::kMillisecond);
        RegisterBenchmark(("crowd/" + s + "/raw_detour").c_str(), CrowdRaw, n)->Unit(benchmark::kMillisecond);
        RegisterBenchmark(("crowd/" + s + "/paired").c_str(), CrowdPaired, n)->Unit(benchmark::kMillisecond)->Iterations(400);
    }

    RegisterBenchmark("components/200", ComponentsInterleaved, 200)->Unit(benchmark::kMillisecond);

    // Takes the library's own flags out of the arguments, and has to come before the run for a
    // filter or repetition count to apply.
    benchmark::Initialize(&argc, argv);
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);

    std::printf("\nsummary\n");
    for (const auto& b : builds)
        if (summary.Get(b.Name) > 0) std::printf("  %-36s %8.0f ms\n", b.Name, summary.Get(b.Name));
    for (const char* range : {"20-150m", "300-850m"}) {
        const std::string name = std::string("path/") + range;
        // Tested with count first, because operator[] would insert an empty entry and print zeros
        // for a benchmark that was filtered out.
        if (summary.Counters.count(name))
            std::printf("  path %-9s ours %7.1f us  raw Detour %7.1f us  ratio %.3f (goal <= 1.15)  differing corner counts %.0f\n",
                        range, summary.Counters[name]["ours_us"], summary.Counters[name]["raw_us"],
                        summary.Counters[name]["ratio"], summary.Counters[name]["mismatch"]);
    }
    for (int n : counts) {
        const std::string s = "crowd/" + std::to_string(n) + "/";
        const double full = summary.Get(s + "full"), lod = summary.Get(s + "lod"), none = summary.Get(s + "no_avoidance"),
                     raw = summary.Get(s + "raw_detour");
        if (full > 0)
            // Timed one after the other, so machine load falls on them unevenly: the ratio of record
            // is the paired one below.
            std::printf("  crowd %4d  full %6.2f ms  no avoidance %6.2f ms  lod %6.2f ms (%.0f%% of full)  raw dtCrowd %6.2f ms"
                        "  (unpaired)\n",
                        n, full, none, lod, full > 0 ? 100 * lod / full : 0, raw);
        // Independent of the check above, so a filter that selects just the paired benchmark still
        // gets its line.
        if (summary.Counters.count(s + "paired")) {
            auto& c = summary.Counters[s + "paired"];
            std::printf("  crowd %4d  paired frame by frame: full/raw median %.3f (p10 %.3f, p90 %.3f, %.0f blocks; goal <= 1.15)\n",
                        n, c["ratio_median"], c["ratio_p10"], c["ratio_p90"], c["blocks"]);
        }
    }
    if (summary.Counters.count("components/200")) {
        auto& c = summary.Counters["components/200"];
        std::printf("  200 NavMeshAgent components in a World %6.3f ms  same NavCrowd by hand %6.3f ms  ratio %.3f"
                    " (goal <= 1.15)  faults %.0f\n",
                    c["world_ms"], c["hand_ms"], c["ratio"], c["faults"]);
    }
    benchmark::Shutdown();
    return 0;
}
