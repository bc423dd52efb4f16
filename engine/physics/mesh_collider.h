#pragma once
// A triangle-mesh collider for static level geometry (see collider.h). The mesh is set from code
// (the city generator); a mesh on a dynamic Rigidbody is not supported and stays out of the world.
// Rays hit its triangles from the front only.

#include <memory>

#include "engine/physics/collider.h"

namespace engine {

class MeshCollider final : public Collider {
    TETHER_COMPONENT(MeshCollider)
public:
    /// Triangles in the object's frame [m]; shared, never copied unless the object is scaled.
    std::shared_ptr<const TriangleMesh> Mesh;

    /// Replaces the mesh and applies it at once.
    void SetMesh(std::shared_ptr<const TriangleMesh> mesh);
    ColliderShape Shape() const override;

protected:
    std::shared_ptr<const TriangleMesh> SharedMesh() const override { return Mesh; }
};

}  // namespace engine
