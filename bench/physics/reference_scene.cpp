/*
 * Flattens a Bullet world into parallel arrays of solids and bounds, with one map from collider id
 * to slot. The constructor feeds each object's world transform to Add, which recurses through
 * compounds and stores a snapshot, so bodies that move later leave their solids behind. Find and
 * Rounded go through the map, while Near scans the bounds.
 */
#include "bench/physics/reference_scene.h"

namespace bench {

namespace {

engine::Vector3 V(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

engine::Quaternion Q(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

}  // namespace

ReferenceScene::ReferenceScene(const btCollisionWorld& world) {
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) Add(*objects[i]->getCollisionShape(), objects[i]->getWorldTransform());
}

void ReferenceScene::Add(const btCollisionShape& shape, const btTransform& frame) {
    ReferenceSolid solid, rounded;
    const int id = ColliderOf(&shape);
    switch (shape.getShapeType()) {
        case COMPOUND_SHAPE_PROXYTYPE: {
            const auto& compound = static_cast<const btCompoundShape&>(shape);
            for (int i = 0; i < compound.getNumChildShapes(); ++i)
                Add(*compound.getChildShape(i), frame * compound.getChildTransform(i));
            // The compound gets no entry itself; its parts carry their own ids.
            return;
        }
        case BOX_SHAPE_PROXYTYPE: {
            const auto& box = static_cast<const btBoxShape&>(shape);
            solid = ReferenceSolid::Box(id, V(frame.getOrigin()), V(box.getHalfExtentsWithMargin()), Q(frame.getRotation()));
            rounded = solid;
            rounded.Rounding = box.getMargin();
            break;
        }
        case SPHERE_SHAPE_PROXYTYPE:
            solid = ReferenceSolid::Sphere(id, V(frame.getOrigin()), static_cast<const btSphereShape&>(shape).getRadius());
            rounded = solid;
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            btVector3 up(0, 0, 0);
            // For up axis 1 and half height 0.5, up is (0, 0.5, 0): the segment ends half a unit
            // either side of the centre, and the radius reaches beyond that.
            up[capsule.getUpAxis()] = capsule.getHalfHeight();
            solid = ReferenceSolid::Capsule(id, V(frame * -up), V(frame * up), capsule.getRadius());
            rounded = solid;
            break;
        }
        default: return;
    }
    Dvec min, max;
    solid.Bounds(min, max);
    // Must run before the pushes, while the size still equals the new slot. A repeated id
    // redirects the lookup to the later solid, though Near still reports both.
    m_Index[id] = m_Solids.size();
    m_Solids.push_back(solid);
    m_Rounded.push_back(rounded);
    m_Min.push_back(min);
    m_Max.push_back(max);
}

const ReferenceSolid* ReferenceScene::Find(int collider) const {
    auto it = m_Index.find(collider);
    return it == m_Index.end() ? nullptr : &m_Solids[it->second];
}

const ReferenceSolid* ReferenceScene::Rounded(int collider) const {
    auto it = m_Index.find(collider);
    return it == m_Index.end() ? nullptr : &m_Rounded[it->second];
}

void ReferenceScene::Near(const Dvec& min, const Dvec& max, std::vector<const ReferenceSolid*>& out) const {
    out.clear();
    // Comparisons are inclusive, so boxes that merely touch count as meeting.
    for (size_t i = 0; i < m_Solids.size(); ++i)
        if (m_Min[i].x <= max.x && m_Max[i].x >= min.x && m_Min[i].y <= max.y && m_Max[i].y >= min.y &&
            m_Min[i].z <= max.z && m_Max[i].z >= min.z)
            out.push_back(&m_Solids[i]);
}

}  // namespace bench
