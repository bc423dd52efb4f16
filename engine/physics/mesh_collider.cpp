/*
 * Supplies a collider's shape from a shared triangle mesh, lent as a raw pointer; setting another
 * refreshes the collider.
 */
#include "engine/physics/mesh_collider.h"

namespace engine {

void MeshCollider::SetMesh(std::shared_ptr<const TriangleMesh> mesh) {
    Mesh = std::move(mesh);
    Refresh();
}

ColliderShape MeshCollider::Shape() const {
    ColliderShape s;
    s.Type = ShapeType::Mesh;
    s.Mesh = Mesh.get();
    return s;
}

}  // namespace engine
