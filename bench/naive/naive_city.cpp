/*
 * Runs a plain Bullet world and a Detour crowd over the same city, each with its own walkers and
 * fighters. Crowd agents do not steer the bodies; the one link is the hero's body, whose place the
 * fighter agents chase. Physics advances the frame counter that times turns and re-planning, and
 * Crowd only reads it, so Physics goes first in a frame.
 */
#include "bench/naive/naive_city.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>

#include <algorithm>

#include "engine/navigation/nav_mesh_detour.h"

namespace bench {

using engine::Vector3;

namespace {
constexpr float kWalkSpeed = 1.4f;
constexpr float kFighterSpeed = 3.5f;
constexpr float kStrikeDistance = 1.2f;
constexpr float kCarSpeed = 10.0f;
}  // namespace

NaiveCity::NaiveCity(const NaiveCitySetup& setup) : m_Mesh(*setup.Mesh), m_PopulationRadius(setup.PopulationRadius) {
    m_World.setGravity(btVector3(0, -9.81f, 0));
    for (const kit::CityBox& b : setup.Boxes) {
        if (b.Piece == kit::CityPiece::Road || b.Piece == kit::CityPiece::Prop) continue;
        // Bullet takes half extents, so a box 10 m wide passes 5. The shape is kept in m_Shapes
        // because the body only points to it.
        m_Shapes.push_back(std::make_unique<btBoxShape>(btVector3(b.Size.x, b.Size.y, b.Size.z) * 0.5f));
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, m_Shapes.back().get());
        info.m_startWorldTransform.setIdentity();
        info.m_startWorldTransform.setOrigin(btVector3(b.Center.x, b.Center.y, b.Center.z));
        info.m_startWorldTransform.setRotation(btQuaternion(btVector3(0, 1, 0), b.Yaw * engine::kDeg2Rad));
        m_Statics.push_back(std::make_unique<btRigidBody>(info));
        m_World.addRigidBody(m_Statics.back().get());
    }
    for (const NaiveStart& s : setup.Walkers) {
        m_Walkers.emplace_back(Capsule(m_WalkerShape, 70.0f, s.Position));
        m_WalkDirection.push_back(s.Direction);
    }
    for (const Vector3& at : setup.Fighters) m_Fighters.emplace_back(Capsule(m_FighterShape, 75.0f, at));
    m_HeroStart = setup.Hero;
    // The hero has a body only when there are fighters to chase him; otherwise HeroAt answers with
    // m_HeroStart.
    if (!m_Fighters.empty()) m_Hero.reset(Capsule(m_FighterShape, 80.0f, m_HeroStart));
    for (const NaiveStart& s : setup.Vehicles) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &m_CarShape);
        info.m_startWorldTransform.setIdentity();
        info.m_startWorldTransform.setOrigin(btVector3(s.Position.x, s.Position.y + 0.75f, s.Position.z));
        m_Cars.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody& car = *m_Cars.back();
        // Mass 0 alone would make the car static; the kinematic flag tells Bullet that its
        // transform is set by hand, as Physics does every frame.
        car.setCollisionFlags(car.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        car.setActivationState(DISABLE_DEACTIVATION);
        m_World.addRigidBody(&car);
        m_CarDirection.push_back(s.Direction);
    }

    m_Ped = 1u << m_Mesh.AreaIndex("Ped");
    m_Crowd = dtAllocCrowd();
    // The pool has exactly one slot per walker and fighter. The 1 m maximum radius also sizes the
    // box Target searches: 2 m to each side, 1.5 m up and down.
    m_Crowd->init(static_cast<int>(m_Walkers.size() + m_Fighters.size()), 1.0f,
                  const_cast<dtNavMesh*>(&engine::DetourMesh(m_Mesh)));
    dtObstacleAvoidanceParams high = *m_Crowd->getObstacleAvoidanceParams(0);
    high.velBias = 0.5f;
    high.adaptiveDivs = 7;
    high.adaptiveRings = 3;
    high.adaptiveDepth = 3;
    m_Crowd->setObstacleAvoidanceParams(0, &high);
    // Target searches with filter 0, and the agents use it too, since their zeroed parameters
    // leave the filter type at 0.
    m_Mesh.Internal().MakeFilter(engine::kAllNavAreas, *m_Crowd->getEditableFilter(0));
    auto add = [this](const Vector3& at, float speed, float acceleration) {
        dtCrowdAgentParams p{};
        p.radius = 0.35f;
        p.height = 1.8f;
        p.maxAcceleration = acceleration;
        p.maxSpeed = speed;
        // With the 0.35 m radius, neighbours count within 4.2 m and path shortcuts are sought
        // within 10.5 m.
        p.collisionQueryRange = p.radius * 12.0f;
        p.pathOptimizationRange = p.radius * 30.0f;
        p.separationWeight = 2.0f;
        p.updateFlags =
            DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        p.obstacleAvoidanceType = 0;
        return m_Crowd->addAgent(&at.x, &p);
    };
    // Walkers must be added before fighters: Crowd takes the indices below the walker count as
    // walkers and the rest as fighters.
    for (const NaiveStart& s : setup.Walkers) Wander(add(s.Position, kWalkSpeed, setup.WalkerAcceleration));
    for (const Vector3& at : setup.Fighters) Chase(add(at, kFighterSpeed, 8.0f));
    for (int i = 0; i < setup.WarmupFrames; ++i) {
        Physics();
        Crowd();
    }
}

NaiveCity::~NaiveCity() {
    dtFreeCrowd(m_Crowd);
    // Bodies leave the world before the members are destroyed, so it never holds a pointer to a
    // freed body.
    for (auto* list : {&m_Walkers, &m_Fighters, &m_Cars, &m_Statics})
        for (auto& b : *list) m_World.removeRigidBody(b.get());
    if (m_Hero) m_World.removeRigidBody(m_Hero.get());
}

// Puts the capsule's centre 0.91 m above the feet and adds the body to the world; the caller owns
// the returned pointer.
btRigidBody* NaiveCity::Capsule(btCapsuleShape& shape, float mass, const Vector3& feet) {
    btVector3 inertia;
    shape.calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
    info.m_startWorldTransform.setIdentity();
    info.m_startWorldTransform.setOrigin(btVector3(feet.x, feet.y + 0.91f, feet.z));
    info.m_friction = 0.5f;
    auto* b = new btRigidBody(info);
    b->setAngularFactor(0);  // standing capsules tip over otherwise
    // Setting a velocity does not wake a sleeping Bullet body, so these must never fall asleep.
    b->setActivationState(DISABLE_DEACTIVATION);
    m_World.addRigidBody(b);
    return b;
}

// When no polygon is in reach, ref stays 0, Detour turns the request down and the agent keeps its
// former target.
void NaiveCity::Target(int agent, const Vector3& goal) {
    dtPolyRef ref = 0;
    float nearest[3];
    m_Crowd->getNavMeshQuery()->findNearestPoly(&goal.x, m_Crowd->getQueryHalfExtents(), m_Crowd->getFilter(0), &ref,
                                                 nearest);
    m_Crowd->requestMoveTarget(agent, ref, nearest);
}

// Draws points on the Ped area until one lies within the population radius of the hero's start, so
// some of that area must lie there. The clamp keeps draws below 1, which float rounding could
// otherwise reach.
void NaiveCity::Wander(int agent) {
    auto random = [this] { return std::min(std::uniform_real_distribution<float>(0.0f, 1.0f)(m_Rng), 0.99999f); };
    Vector3 goal;
    do goal = *m_Mesh.RandomPoint(m_Ped, random);
    while (Vector3::Distance(goal, m_HeroStart) > m_PopulationRadius);
    Target(agent, goal);
}

// Takes the height from the start because the body's origin is the capsule's centre, not its feet.
Vector3 NaiveCity::HeroAt() const {
    if (!m_Hero) return m_HeroStart;
    const btVector3 o = m_Hero->getWorldTransform().getOrigin();
    return {o.x(), m_HeroStart.y, o.z()};
}

void NaiveCity::Chase(int agent) { Target(agent, HeroAt()); }

namespace {
// Keeps the vertical speed, so gravity still acts on a body whose walking speed is set anew each
// frame.
void Walk(btRigidBody& b, const Vector3& direction, float speed) {
    const btVector3 v = b.getLinearVelocity();
    b.setLinearVelocity(btVector3(direction.x * speed, v.y(), direction.z * speed));
}
}  // namespace

void NaiveCity::Physics() {
    // Walkers push along their heading and turn now and then; the hero paces to and fro; fighters
    // run at him; cars drive on.
    ++m_Frame;
    for (std::size_t i = 0; i < m_Walkers.size(); ++i) {
        // Adding the index staggers the quarter turns: walker 0 turns at frame 240, walker 1 at
        // 239. A heading of (1, 0, 0) becomes (0, 0, 1).
        if ((m_Frame + static_cast<int>(i)) % 240 == 0)
            m_WalkDirection[i] = Vector3{-m_WalkDirection[i].z, 0, m_WalkDirection[i].x};
        Walk(*m_Walkers[i], m_WalkDirection[i], kWalkSpeed);
    }
    if (m_Hero) {
        if (m_Frame % 120 == 0) m_HeroDirection = -m_HeroDirection;
        Walk(*m_Hero, m_HeroDirection, kWalkSpeed);
        const btVector3 h = m_Hero->getWorldTransform().getOrigin();
        for (auto& f : m_Fighters) {
            btVector3 d = h - f->getWorldTransform().getOrigin();
            d.setY(0);
            const float len = d.length();
            // An offset of (3, 0, 4) has length 5 and gives (0.6, 0, 0.8); a near-zero one gives
            // no direction, avoiding a division by zero.
            const Vector3 dir = len > 1e-4f ? Vector3{d.x() / len, 0, d.z() / len} : Vector3{};
            Walk(*f, dir, len > kStrikeDistance ? kFighterSpeed : 0.0f);
        }
    }
    for (std::size_t i = 0; i < m_Cars.size(); ++i) {
        btTransform t = m_Cars[i]->getWorldTransform();
        if (m_Frame % 600 == 0) m_CarDirection[i] = -m_CarDirection[i];
        t.setOrigin(t.getOrigin() + btVector3(m_CarDirection[i].x, 0, m_CarDirection[i].z) * (kCarSpeed * kFrame));
        m_Cars[i]->setWorldTransform(t);
    }
    // With 0 substeps Bullet takes one step of exactly the time given and carries no remainder
    // over.
    m_World.stepSimulation(kFrame, 0, kFrame);
}

void NaiveCity::Crowd() {
    const int walkers = static_cast<int>(m_Walkers.size());
    if (m_Frame % 30 == 0)
        for (int i = walkers; i < m_Crowd->getAgentCount(); ++i) Chase(i);
    m_Crowd->update(kFrame, nullptr);
    for (int i = 0; i < walkers; ++i) {
        const dtCrowdAgent* ag = m_Crowd->getAgent(i);
        // A single remaining corner is the path's end, so a bend passed on the way does not count
        // as arrival.
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners == 1 &&
            dtVdist2D(ag->npos, ag->cornerVerts) < 0.3f)
            Wander(i);
    }
}

int NaiveCity::Bodies() const { return m_World.getNumCollisionObjects(); }
// Detour returns the pool size here, which the constructor set to walkers plus fighters.
int NaiveCity::Agents() const { return m_Crowd->getAgentCount(); }

}  // namespace bench
