#include "engine/navigation/nav_mesh_modifier_volume.h"

#include <cmath>

namespace engine {

NavBox NavMeshModifierVolume::WorldBox() const {
    const Transform& t = GetTransform();
    // The mesh builder turns boxes about the vertical only; a tilted volume keeps just its heading.
    const float yaw = t.Rotation().EulerAngles().y;
    const Vector3 s = t.LossyScale();
    const Vector3 scale{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    NavBox box;
    box.Center = t.Position() + Quaternion::Euler(0, yaw, 0) * Vector3::Scale(Center, s);
    box.Size = Vector3::Scale(Size, scale);
    box.Yaw = yaw;
    return box;
}

}  // namespace engine
