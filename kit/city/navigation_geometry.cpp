/*
 * Gathers navigation input in two independent passes: static triangles from the physics system by
 * layer mask, then building box colliders as yawed obstacle boxes.
 */
#include "kit/city/navigation_geometry.h"

#include <cstdint>

#include "engine/physics/box_collider.h"

namespace kit {

void CollectWalkableGeometry(const engine::PhysicsSystem& physics, const std::vector<std::string>& walkableLayers,
                             engine::NavBuildInput& input) {
    std::uint32_t mask = 0;
    // Each known name sets the bit of its layer, so layers 0 and 3 give mask 9; a negative index
    // must not reach the shift.
    for (const std::string& name : walkableLayers)
        if (int layer = physics.NameToLayer(name); layer >= 0) mask |= 1u << layer;
    physics.CollectStaticGeometry(mask, input.Vertices, input.Indices);
}

void AddBuildingFootprints(engine::World& world, const engine::PhysicsSystem& physics, engine::NavBuildInput& input) {
    // Buildings are closed boxes: without their footprints Recast would make their insides walkable.
    const int building = physics.NameToLayer("Building");
    if (building < 0) return;
    for (engine::BoxCollider* box : world.FindObjectsOfType<engine::BoxCollider>()) {
        engine::Object* o = box->GetObject();
        // A box with a rigidbody may move away, which would leave a stale obstacle in the built
        // mesh.
        if (o->Layer() != building || box->IsTrigger || box->AttachedRigidbody()) continue;
        const engine::Transform& t = o->GetTransform();
        engine::Vector3 scale = t.LossyScale();
        engine::NavBox footprint;
        // TransformPoint already applies the scale to the centre, while Size is local and must be
        // scaled by hand.
        footprint.Center = t.TransformPoint(box->Center);
        footprint.Size = {box->Size.x * scale.x, box->Size.y * scale.y, box->Size.z * scale.z};
        footprint.Yaw = t.EulerAngles().y;
        input.Obstacles.push_back(footprint);
    }
}

void FillCityNavigationGeometry(engine::World& world, const engine::PhysicsSystem& physics,
                                const std::vector<std::string>& walkableLayers, engine::NavBuildInput& input) {
    CollectWalkableGeometry(physics, walkableLayers, input);
    AddBuildingFootprints(world, physics, input);
}

}  // namespace kit
