#include "game/level/world_floor.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "kit/city/population_controller.h"
#include "kit/city/population_member.h"

namespace game {

void WorldFloor::FindFloor(engine::World& world) {
    auto* physics = world.GetSystem<engine::PhysicsSystem>();
    if (!physics) return;
    std::vector<engine::Vector3> vertices;
    std::vector<int> indices;
    physics->CollectStaticGeometry(~0u, vertices, indices);
    if (vertices.empty()) return;
    float lowest = vertices.front().y;
    for (const auto& v : vertices) lowest = std::min(lowest, v.y);
    m_Floor = lowest - kDepth;
}

void WorldFloor::Run(engine::World& world, float) {
    // A fall of 100 m takes seconds: a look twice a second is plenty.
    if (world.Time().frameCount % 30 != 0) return;
    // Found at the first look of a scene with ground (scene files and generators alike).
    if (!m_Floor) FindFloor(world);
    if (!m_Floor) return;
    // The bodies the physics moves, not a search of every object: only they can fall. A copy, as
    // what is put back or removed may change the physics' own list.
    auto* physics = world.GetSystem<engine::PhysicsSystem>();
    if (!physics) return;
    const std::vector<engine::Rigidbody*> bodies = physics->Bodies();
    for (engine::Rigidbody* body : bodies) {
        engine::Object* o = body->GetObject();
        engine::Transform& t = o->GetTransform();
        if (t.Position().y >= *m_Floor || o->IsDestroyQueued()) continue;
        if (o->CompareTag("Player")) {
            const engine::Vector3 fell = t.Position();
            engine::Navigation::NavHit hit;
            engine::Vector3 back{fell.x, *m_Floor + kDepth, fell.z};
            if (engine::Navigation::SamplePosition(world, back, hit, kSearchRadius, engine::Navigation::AllAreas))
                back = hit.position;
            t.SetPosition(back);
            body->SetVelocity(engine::Vector3::Zero());
            ++m_HeroReturns;
            engine::Log().warn("'{}' fell below the world at ({:.0f}, {:.0f}, {:.0f}); put back on the street at ({:.1f}, {:.1f}, {:.1f})",
                               o->Path(), fell.x, fell.y, fell.z, back.x, back.y, back.z);
            continue;
        }
        for (engine::Transform* p = &t; p; p = p->Parent())
            if (auto* member = p->GetObject()->GetComponent<kit::PopulationMember>()) member->CountOff();
        engine::Log().info("'{}' fell below the world; removed", o->Path());
        ++m_Removed;
        // The body itself, not its parent: a prop under the city root must not take the city along.
        world.Destroy(o);
    }
}

engine::Json WorldFloor::Report() const { return engine::Json{{"heroReturns", m_HeroReturns}, {"removed", m_Removed}}; }

}  // namespace game
