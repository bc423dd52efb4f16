// The physics component layer against the libraries under it, on the same scenes.
// - step: 500 dynamic boxes in stacks on a static ground, stepped through World + PhysicsSystem
//   (components, transforms written back), through PhysicsWorld alone, and in raw Bullet with the
//   same shapes, friction, damping, sleeping and step. Goal: components <= 1.15 x raw.
// - ray: 1000 rays of 30 m through a city of 400 static buildings: PhysicsSystem::Raycast,
//   PhysicsWorld::Raycast and btCollisionWorld::rayTest on the very same Bullet world. Goal: close to raw.
// - spherecast: 1000 sphere casts of 0.5 m over 10 m in that city against btCollisionWorld::convexSweepTest.
// - overlap: 1000 sphere overlaps of 5 m in that city (300 people standing in its streets) against
//   btCollisionWorld::contactTest. Goal: <= 1.15 x raw.
// Ours answers boxes, spheres and capsules with its own exact tests rather than Bullet's GJK, so the
// queries' answers are compared one by one with Bullet's (colliders and distances) and both with brute
// force (cast_comparison.h, overlap_comparison.h), each difference put down to its cause.
// - step/city_300_people_walking: one fixed step of that city with the 300 people walking (figure only).
// Each measurement interleaves the variants step by step so machine noise hits them alike; a
// summary with the ratios follows Google Benchmark's table.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/physics/cast_comparison.h"
#include "bench/physics/overlap_comparison.h"
#include "engine/physics/native_world.h"
#include "engine/physics/physics_components.h"

using namespace engine;

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kBoxes = 500;
// What PhysicsWorld gives every body: friction (Bullet multiplies the pair), sleep thresholds,
// and the Rigidbody default angular drag 0.05 as a damping fraction.
constexpr float kFriction = 0.7746f;
constexpr float kSleep = 0.1f;
const float kAngularDamping = 1.0f - std::exp(-0.05f);

// Ten by ten stacks of five boxes, 2 m apart, just above the ground.
Vector3 BoxPosition(int i) {
    const int level = i / 100, cell = i % 100;
    return {(static_cast<float>(cell % 10) - 4.5f) * 2.0f, 0.5f + 1.02f * static_cast<float>(level),
            (static_cast<float>(cell / 10) - 4.5f) * 2.0f};
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// --- the three ways of running the pile -----------------------------------------------------------

struct ComponentPile {
    World world;
    PhysicsSystem* physics;
    explicit ComponentPile(bool sleep) {
        world.Time().fixedDeltaTime = kDt;
        physics = &world.AddSystem<PhysicsSystem>();
        if (!sleep) physics->Native().SetSleepThresholds(0, 0);
        Object* ground = world.CreateObject("Ground");
        ground->GetTransform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->Size = {40, 1, 40};
        for (int i = 0; i < kBoxes; ++i) {
            Object* o = world.CreateObject("Box");
            o->GetTransform().SetPosition(BoxPosition(i));
            o->AddComponent<BoxCollider>();
            o->AddComponent<Rigidbody>();
        }
    }
    void Step() { world.Tick(kDt); }  // exactly one fixed step per frame of that length
};

struct WorldPile {
    PhysicsWorld world;
    std::vector<BodyHandle> bodies;
    explicit WorldPile(bool sleep) {
        world.SetSleepThresholds(sleep ? kSleep : 0, sleep ? kSleep : 0);
        ColliderDesc ground = ColliderDesc::Box({}, {40, 1, 40});
        ground.LocalPosition = {0, -0.5f, 0};
        world.CreateCollider(ground);
        for (int i = 0; i < kBoxes; ++i) {
            BodyDesc d;
            d.Position = BoxPosition(i);
            d.AngularDamping = kAngularDamping;
            bodies.push_back(world.CreateBody(d));
            world.CreateCollider(ColliderDesc::Box({}, {1, 1, 1}), bodies.back());
        }
    }
    void Step() { world.Step(kDt); }
};

struct RawPile {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape groundShape{btVector3(20, 0.5f, 20)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    explicit RawPile(bool sleep) {
        world.setGravity(btVector3(0, -9.81f, 0));
        auto add = [&](btCollisionShape* shape, float mass, const Vector3& p) {
            btVector3 inertia(0, 0, 0);
            if (mass > 0) shape->calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            info.m_friction = kFriction;
            info.m_angularDamping = kAngularDamping;
            info.m_linearSleepingThreshold = info.m_angularSleepingThreshold = sleep ? kSleep : 0.0f;
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(bodies.back().get());
        };
        add(&groundShape, 0, {0, -0.5f, 0});
        for (int i = 0; i < kBoxes; ++i) add(&boxShape, 1, BoxPosition(i));
    }
    ~RawPile() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
    void Step() { world.stepSimulation(kDt, 0, kDt); }
};

// Steps the three piles in turn, timing each, and reports microseconds per step and the ratios.
constexpr int kRun = 10;

template <class Setup>
void StepInterleaved(benchmark::State& state, bool sleep, int warmup, int steps, Setup rebuildEachIteration) {
    double ours = 0, plain = 0, raw = 0;
    long measured = 0;
    std::unique_ptr<ComponentPile> a;
    std::unique_ptr<WorldPile> b;
    std::unique_ptr<RawPile> c;
    auto build = [&] {
        a = std::make_unique<ComponentPile>(sleep);
        b = std::make_unique<WorldPile>(sleep);
        c = std::make_unique<RawPile>(sleep);
        for (int i = 0; i < warmup; ++i) {
            a->Step();
            b->Step();
            c->Step();
        }
    };
    if (!rebuildEachIteration()) build();
    for (auto _ : state) {
        if (rebuildEachIteration()) {
            state.PauseTiming();
            build();
            state.ResumeTiming();
        }
        // Short runs of each in turn: noise is shared, and no run starts with caches filled by another.
        for (int i = 0; i < steps; i += kRun) {
            auto t0 = Clock::now();
            for (int k = 0; k < kRun; ++k) a->Step();
            auto t1 = Clock::now();
            for (int k = 0; k < kRun; ++k) b->Step();
            auto t2 = Clock::now();
            for (int k = 0; k < kRun; ++k) c->Step();
            auto t3 = Clock::now();
            ours += Micros(t1 - t0);
            plain += Micros(t2 - t1);
            raw += Micros(t3 - t2);
            measured += kRun;
        }
    }
    // Same physics in all three: the piles should end up alike.
    const float y = a->world.Objects().back()->GetTransform().Position().y;
    const float yRaw = c->bodies.back()->getWorldTransform().getOrigin().y();
    state.counters["components_us"] = ours / static_cast<double>(measured);
    state.counters["physics_world_us"] = plain / static_cast<double>(measured);
    state.counters["raw_us"] = raw / static_cast<double>(measured);
    state.counters["ratio"] = ours / raw;
    state.counters["world_ratio"] = plain / raw;
    state.counters["top_box_dy"] = std::abs(y - yRaw);
    state.counters["faults"] = a->world.ComponentFaults();
}

void StepAwake(benchmark::State& state) {
    // Sleeping off and the stacks settled: every step does the same full work.
    StepInterleaved(state, false, 240, 60, [] { return false; });
}

void StepFalling(benchmark::State& state) {
    // From the drop until the stacks are asleep (sleeping on, as in the game).
    StepInterleaved(state, true, 0, 240, [] { return true; });
}

// --- rays through a city --------------------------------------------------------------------------

struct City {
    World world;
    PhysicsSystem* physics;
    std::vector<std::pair<Vector3, Vector3>> rays;  // origin, direction
    std::vector<Rigidbody*> people;
    City() {
        physics = &world.AddSystem<PhysicsSystem>();
        std::mt19937 rng(7);
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        Object* ground = world.CreateObject("Ground");
        ground->GetTransform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->Size = {620, 1, 620};
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j) {
                Object* b = world.CreateObject("Building");
                const float h = uniform(10, 60);
                b->GetTransform().SetPosition({(static_cast<float>(i) - 9.5f) * 30, h * 0.5f, (static_cast<float>(j) - 9.5f) * 30});
                b->AddComponent<BoxCollider>()->Size = {uniform(12, 22), h, uniform(12, 22)};
            }
        // 300 people standing in the streets, upright capsules as characters are.
        for (int k = 0; k < 300; ++k) {
            const float street = (static_cast<float>(static_cast<int>(uniform(0, 19))) - 9.0f) * 30 + uniform(-3, 3);
            const float along = uniform(-280, 280);
            Object* c = world.CreateObject("Person");
            c->GetTransform().SetPosition(k % 2 ? Vector3{street, 0.0f, along} : Vector3{along, 0.0f, street});
            auto* body = c->AddComponent<Rigidbody>();
            body->Mass = 70;
            body->FreezeRotationX = body->FreezeRotationY = body->FreezeRotationZ = true;
            auto* capsule = c->AddComponent<CapsuleCollider>();
            capsule->Center = {0, 0.9f, 0};
            capsule->Radius = 0.3f;
            capsule->Height = 1.8f;
            people.push_back(body);
        }
        world.Tick(kDt);
        // From the streets between the blocks (half the rays run along x, half along z).
        for (int k = 0; k < 1000; ++k) {
            const float street = (static_cast<float>(static_cast<int>(uniform(0, 19))) - 9.0f) * 30 + uniform(-3, 3);
            const float along = uniform(-280, 280);
            const Vector3 origin = k % 2 ? Vector3{street, 1.5f, along} : Vector3{along, 1.5f, street};
            const float a = uniform(0, 2 * kPi);
            rays.push_back({origin, Vector3{std::cos(a), uniform(-0.3f, 0.1f), std::sin(a)}.Normalized()});
        }
    }
};

// The comparisons' lines for the summary, by benchmark name.
std::map<std::string, std::vector<std::string>>& Explanations() {
    static std::map<std::string, std::vector<std::string>> lines;
    return lines;
}

bench::CastAnswer Ours(const std::optional<RaycastHit>& hit) {
    if (!hit) return {};
    return {true, static_cast<int>(hit->Collider.Index), hit->Distance};
}

// The collider behind a Bullet hit: a compound's part is named by the hit's shape info.
int ColliderOfHit(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info) {
    const btCollisionShape* shape = object->getCollisionShape();
    if (shape->isCompound() && info)
        shape = static_cast<const btCompoundShape*>(shape)->getChildShape(info->m_triangleIndex);
    return bench::ReferenceScene::ColliderOf(shape);
}

struct NearestRay : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    int Collider = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        Collider = ColliderOfHit(r.m_collisionObject, r.m_localShapeInfo);
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

struct NearestSweep : btCollisionWorld::ClosestConvexResultCallback {
    using ClosestConvexResultCallback::ClosestConvexResultCallback;
    int Collider = -1;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        Collider = ColliderOfHit(r.m_hitCollisionObject, r.m_localShapeInfo);
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

// Runs a comparison once (benchmarks are entered several times) and hands its counters to each run.
template <class Compare>
void CompareOnce(benchmark::State& state, const std::string& name, Compare compare) {
    static std::map<std::string, std::map<std::string, double>> counters;
    if (!counters.count(name)) {
        Explanations()[name] = compare(counters[name]);
    }
    for (const auto& [key, value] : counters[name]) state.counters[key] = value;
}

void RaysInterleaved(benchmark::State& state) {
    static City& city = *new City;
    PhysicsSystem& physics = *city.physics;
    const PhysicsWorld& plain = physics.Native();
    btDiscreteDynamicsWorld& raw = NativeWorld(physics.Native());
    constexpr float kLength = 30.0f;
    double ours = 0, world = 0, native = 0;
    int hitsOurs = 0, hitsRaw = 0;
    long batches = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (const auto& [o, d] : city.rays) {
            RayHit hit;
            hitsOurs += physics.Raycast(o, d, hit, kLength);
            benchmark::DoNotOptimize(hit);
        }
        auto t1 = Clock::now();
        for (const auto& [o, d] : city.rays) {
            auto hit = plain.Raycast(o, d, kLength);
            benchmark::DoNotOptimize(hit);
        }
        auto t2 = Clock::now();
        for (const auto& [o, d] : city.rays) {
            const btVector3 from(o.x, o.y, o.z), to = from + btVector3(d.x, d.y, d.z) * kLength;
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            raw.rayTest(from, to, cb);
            hitsRaw += cb.hasHit();
            benchmark::DoNotOptimize(cb.m_hitPointWorld);
        }
        auto t3 = Clock::now();
        ours += Micros(t1 - t0);
        world += Micros(t2 - t1);
        native += Micros(t3 - t2);
        ++batches;
    }
    state.counters["components_us"] = ours / static_cast<double>(batches);
    state.counters["physics_world_us"] = world / static_cast<double>(batches);
    state.counters["raw_us"] = native / static_cast<double>(batches);
    state.counters["ratio"] = ours / native;
    state.counters["world_ratio"] = world / native;
    state.counters["hit_mismatch"] = std::abs(hitsOurs - hitsRaw);
    CompareOnce(state, "ray/1000_in_city", [&](std::map<std::string, double>& counters) {
        const bench::ReferenceScene scene(raw);
        // A ray starting on a surface (to within 0.1 mm) starts in it and does not report it.
        bench::CastComparison compare(
            scene, 0.0f, -1e-4f,
            {bench::ReferenceSolid::Kind::Box, bench::ReferenceSolid::Kind::Sphere, bench::ReferenceSolid::Kind::Capsule},
            "its GJK point cast ends short, the further the bigger the shape");
        for (const auto& [o, d] : city.rays) {
            const btVector3 from(o.x, o.y, o.z), to = from + btVector3(d.x, d.y, d.z) * kLength;
            NearestRay cb(from, to);
            raw.rayTest(from, to, cb);
            const bench::CastAnswer bullet{cb.hasHit(), cb.Collider, cb.m_closestHitFraction * kLength};
            compare.Add(o, d, kLength, Ours(plain.Raycast(o, d, kLength)), bullet);
        }
        compare.Report(counters);
        return compare.Explain();
    });
}

// Sphere casts of 0.5 m over 10 m from the rays' origins (a car's look-ahead, a thrown web):
// PhysicsSystem::SphereCast against btCollisionWorld::convexSweepTest with a sphere. Ours walks the
// broadphase and answers boxes, spheres and capsules in closed form instead of Bullet's conservative
// advancement, so the answers are compared cast by cast as well as timed.
void SphereCastsInterleaved(benchmark::State& state) {
    static City& city = *new City;
    PhysicsSystem& physics = *city.physics;
    const PhysicsWorld& plain = physics.Native();
    btDiscreteDynamicsWorld& raw = NativeWorld(physics.Native());
    constexpr float kRadius = 0.5f, kLength = 10.0f;
    btSphereShape sphere(kRadius);
    double ours = 0, native = 0;
    long batches = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (const auto& [o, d] : city.rays) {
            RayHit hit;
            benchmark::DoNotOptimize(physics.SphereCast(o, kRadius, d, hit, kLength));
        }
        auto t1 = Clock::now();
        for (const auto& [o, d] : city.rays) {
            const btVector3 from(o.x, o.y, o.z), to = from + btVector3(d.x, d.y, d.z) * kLength;
            btCollisionWorld::ClosestConvexResultCallback cb(from, to);
            raw.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                btTransform(btQuaternion::getIdentity(), to), cb);
            benchmark::DoNotOptimize(cb.m_hitPointWorld);
        }
        auto t2 = Clock::now();
        ours += Micros(t1 - t0);
        native += Micros(t2 - t1);
        ++batches;
    }
    state.counters["components_us"] = ours / static_cast<double>(batches);
    state.counters["raw_us"] = native / static_cast<double>(batches);
    state.counters["ratio"] = ours / native;
    CompareOnce(state, "spherecast/1000_in_city", [&](std::map<std::string, double>& counters) {
        const bench::ReferenceScene scene(raw);
        // Ours reports a collider the sphere starts in only while it overlaps it by under a millimetre.
        bench::CastComparison compare(
            scene, kRadius, 1e-3f,
            {bench::ReferenceSolid::Kind::Box, bench::ReferenceSolid::Kind::Sphere, bench::ReferenceSolid::Kind::Capsule},
            "its sweep stops once within 1 mm");
        for (const auto& [o, d] : city.rays) {
            const btVector3 from(o.x, o.y, o.z), to = from + btVector3(d.x, d.y, d.z) * kLength;
            NearestSweep cb(from, to);
            raw.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                btTransform(btQuaternion::getIdentity(), to), cb);
            const bench::CastAnswer bullet{cb.hasHit(), cb.Collider, cb.m_closestHitFraction * kLength};
            compare.Add(o, d, kLength, Ours(plain.SphereCast(o, kRadius, d, kLength)), bullet);
        }
        compare.Report(counters);
        return compare.Explain();
    });
}

// Sphere overlaps of 5 m round the rays' origins: PhysicsSystem::OverlapSphere into a reused buffer
// against btCollisionWorld::contactTest with a probe sphere, collecting each object once. Ours tests
// each candidate's exact distance instead of Bullet's contact pipeline, so the sets found are compared.
void OverlapsInterleaved(benchmark::State& state) {
    static City& city = *new City;
    PhysicsSystem& physics = *city.physics;
    btDiscreteDynamicsWorld& raw = NativeWorld(physics.Native());
    constexpr float kRadius = 5.0f;
    btSphereShape sphere(kRadius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    struct Collect : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* self = nullptr;
        std::vector<const btCollisionObject*> seen;
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override {
            const btCollisionObject* o = a->getCollisionObject() == self ? b->getCollisionObject() : a->getCollisionObject();
            if (std::find(seen.begin(), seen.end(), o) == seen.end()) seen.push_back(o);
            return 0;
        }
    } collect;
    collect.self = &probe;
    std::vector<Collider*> found;
    double ours = 0, native = 0;
    long foundOurs = 0, foundRaw = 0, batches = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (const auto& [o, d] : city.rays) {
            physics.OverlapSphere(o, kRadius, found);
            foundOurs += static_cast<long>(found.size());
        }
        auto t1 = Clock::now();
        for (const auto& [o, d] : city.rays) {
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(o.x, o.y, o.z)));
            collect.seen.clear();
            raw.contactTest(&probe, collect);
            foundRaw += static_cast<long>(collect.seen.size());
        }
        auto t2 = Clock::now();
        ours += Micros(t1 - t0);
        native += Micros(t2 - t1);
        ++batches;
    }
    state.counters["components_us"] = ours / static_cast<double>(batches);
    state.counters["raw_us"] = native / static_cast<double>(batches);
    state.counters["ratio"] = ours / native;
    state.counters["found_per_query"] = static_cast<double>(foundOurs) / static_cast<double>(batches * 1000);
    state.counters["raw_found_per_query"] = static_cast<double>(foundRaw) / static_cast<double>(batches * 1000);
    CompareOnce(state, "overlap/1000_in_city", [&](std::map<std::string, double>& counters) {
        // Each collider contactTest reports, with the smallest contact distance it gave for it.
        struct Nearest : btCollisionWorld::ContactResultCallback {
            const btCollisionObject* self = nullptr;
            std::vector<std::pair<int, float>> found;
            btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                                     const btCollisionObjectWrapper* b, int, int) override {
                const btCollisionObjectWrapper* other = a->getCollisionObject() == self ? b : a;
                const int id = bench::ReferenceScene::ColliderOf(other->getCollisionShape());
                auto it = std::find_if(found.begin(), found.end(), [&](const auto& f) { return f.first == id; });
                if (it == found.end()) found.push_back({id, point.getDistance()});
                else it->second = std::min(it->second, point.getDistance());
                return 0;
            }
        } nearest;
        nearest.self = &probe;
        const bench::ReferenceScene scene(raw);
        bench::OverlapComparison compare(scene);
        std::vector<OverlapHit> hits;
        std::vector<int> mine;
        for (const auto& [o, d] : city.rays) {
            physics.Native().OverlapSphere(o, kRadius, hits);
            mine.clear();
            for (const OverlapHit& h : hits) mine.push_back(static_cast<int>(h.Collider.Index));
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(o.x, o.y, o.z)));
            nearest.found.clear();
            raw.contactTest(&probe, nearest);
            compare.Add(o, kRadius, mine, nearest.found);
        }
        compare.Report(counters);
        return compare.Explain();
    });
}

// One step of the city with its 300 people walking (velocity set every step, so none sleeps).
void StepPeopleWalking(benchmark::State& state) {
    static City& city = *new City;
    std::mt19937 rng(3);
    std::vector<Vector3> heading;
    for (size_t i = 0; i < city.people.size(); ++i) {
        const float a = std::uniform_real_distribution<float>(0, 2 * kPi)(rng);
        heading.push_back({1.4f * std::cos(a), 0, 1.4f * std::sin(a)});
    }
    double total = 0;
    long steps = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < city.people.size(); ++i) {
            Vector3 v = city.people[i]->velocity();
            city.people[i]->SetVelocity({heading[i].x, v.y, heading[i].z});
        }
        auto t0 = Clock::now();
        city.world.Tick(kDt);
        total += Micros(Clock::now() - t0);
        ++steps;
    }
    state.counters["components_us"] = total / static_cast<double>(steps);
}

// Prints a summary line indented, broken at spaces to keep it readable.
void PrintWrapped(const std::string& text) {
    constexpr size_t kWidth = 104;
    size_t start = 0;
    const char* indent = "    ";
    while (start < text.size()) {
        size_t end = std::min(text.size(), start + kWidth);
        if (end < text.size()) {
            const size_t space = text.rfind(' ', end);
            if (space != std::string::npos && space > start) end = space;
        }
        std::printf("%s%s\n", indent, text.substr(start, end - start).c_str());
        indent = "      ";
        start = end < text.size() && text[end] == ' ' ? end + 1 : end;
    }
}

// Collects the counters for the summary.
struct Summary : benchmark::ConsoleReporter {
    std::map<std::string, std::map<std::string, double>> Counters;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            for (const auto& [name, counter] : r.counters) Counters[r.benchmark_name()][name] = counter.value;
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("step/500_boxes_awake", StepAwake)->Unit(benchmark::kMillisecond)->Iterations(40);
    benchmark::RegisterBenchmark("step/500_boxes_falling", StepFalling)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("ray/1000_in_city", RaysInterleaved)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("spherecast/1000_in_city", SphereCastsInterleaved)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("overlap/1000_in_city", OverlapsInterleaved)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("step/city_300_people_walking", StepPeopleWalking)->Unit(benchmark::kMillisecond)->Iterations(120);
    benchmark::Initialize(&argc, argv);
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    std::printf("\nsummary (per step, per 1000 queries)\n");
    for (auto& [name, c] : summary.Counters) {
        std::printf("  %-30s components %8.1f us", name.c_str(), c["components_us"]);
        if (c["physics_world_us"] > 0) std::printf("  PhysicsWorld %8.1f us", c["physics_world_us"]);
        if (c["raw_us"] > 0) std::printf("  raw Bullet %8.1f us  components/raw %.3f", c["raw_us"], c["ratio"]);
        if (c["world_ratio"] > 0) std::printf("  PhysicsWorld/raw %.3f", c["world_ratio"]);
        std::printf("\n");
        for (const std::string& line : Explanations()[name]) PrintWrapped(line);
    }
    std::printf("  ours answers boxes, spheres and capsules with its own exact tests during the broadphase walk, not\n"
                "  Bullet's GJK: rays by a slab test and the closed-form cast of a point, sphere casts as a ray against\n"
                "  the shape grown by the radius, overlaps by the exact distance instead of Bullet's contact pipeline.\n"
                "  Closest-hit rays and sphere casts short enough find their candidates in a grid of every object's\n"
                "  bounds (8 m cells) instead of walking Bullet's tree; overlaps and all-hit casts walk the tree.\n"
                "  The answers are compared query by query with Bullet's and with brute force (every solid near the\n"
                "  query, exact distances); each difference from Bullet's is listed by its cause\n");
    std::printf("  goal: every components/raw <= 1.15\n");
    benchmark::Shutdown();
    return 0;
}
