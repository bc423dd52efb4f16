#pragma once
// The naive way to run a city with the raw libraries, for benchmarks to compare against: every
// character a Bullet capsule that never sleeps and walks every step, cars as kinematic boxes
// driven to and fro, and one DetourCrowd agent per character with high-quality avoidance on the
// same Detour mesh. Walkers wander between random points of an area near a centre; fighters,
// when there are any, chase a hero capsule that paces to and fro.

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "engine/math/vector.h"
#include "engine/navigation/nav_mesh.h"
#include "kit/city/city_layout.h"

class dtCrowd;

namespace bench {

struct NaiveStart {
    engine::Vector3 Position;
    engine::Vector3 Direction;
};

struct NaiveCitySetup {
    /// The city's boxes: all but roads and props become static Bullet boxes.
    std::vector<kit::CityBox> Boxes;
    /// The mesh the crowd walks on (required).
    const engine::NavMesh* Mesh = nullptr;
    std::vector<NaiveStart> Walkers, Vehicles;
    std::vector<engine::Vector3> Fighters;
    /// Where the hero stands; a walking hero capsule is added only when there are fighters to chase him.
    engine::Vector3 Hero;
    /// Walkers' goals lie within this distance of the hero [m].
    float PopulationRadius = 150.0f;
    /// Walkers' crowd acceleration [m/s²].
    float WalkerAcceleration = 4.0f;
    int WarmupFrames = 600;
};

class NaiveCity {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    explicit NaiveCity(const NaiveCitySetup& setup);
    ~NaiveCity();
    NaiveCity(const NaiveCity&) = delete;
    NaiveCity& operator=(const NaiveCity&) = delete;

    /// One Bullet step with every body moved as described above.
    void Physics();
    /// One crowd update; arrived walkers get a new goal, fighters follow the hero.
    void Crowd();
    int Bodies() const;
    int Agents() const;

private:
    btRigidBody* Capsule(btCapsuleShape& shape, float mass, const engine::Vector3& feet);
    void Target(int agent, const engine::Vector3& goal);
    void Wander(int agent);
    void Chase(int agent);
    engine::Vector3 HeroAt() const;

    btDefaultCollisionConfiguration m_Config;
    btCollisionDispatcher m_Dispatcher{&m_Config};
    btDbvtBroadphase m_Broadphase;
    btSequentialImpulseConstraintSolver m_Solver;
    btDiscreteDynamicsWorld m_World{&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Config};
    btCapsuleShape m_WalkerShape{0.3f, 1.2f};
    btCapsuleShape m_FighterShape{0.35f, 1.1f};
    btBoxShape m_CarShape{btVector3(0.95f, 0.75f, 2.2f)};
    std::vector<std::unique_ptr<btCollisionShape>> m_Shapes;
    std::vector<std::unique_ptr<btRigidBody>> m_Statics, m_Walkers, m_Fighters, m_Cars;
    std::unique_ptr<btRigidBody> m_Hero;
    std::vector<engine::Vector3> m_WalkDirection, m_CarDirection;
    engine::Vector3 m_HeroDirection{1, 0, 0};
    engine::Vector3 m_HeroStart;
    int m_Frame = 0;

    const engine::NavMesh& m_Mesh;
    dtCrowd* m_Crowd = nullptr;
    std::mt19937 m_Rng{5};
    engine::NavAreaMask m_Ped = 0;
    float m_PopulationRadius;
};

}  // namespace bench
