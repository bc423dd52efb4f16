#pragma once
// Marks the walkable surface inside a box with a navigation area ("Road", "Ped", or "Not Walkable" to cut
// it out). Read when the scene's mesh is built; changing it afterwards takes effect at the next build.

#include <string>

#include "engine/core/object.h"
#include "engine/navigation/nav_types.h"

namespace engine {

class NavMeshModifierVolume final : public Component {
    TETHER_COMPONENT(NavMeshModifierVolume)
public:
    /// Box centre in the object's space [m]
    Vector3 Center;
    /// Box size in the object's space [m]
    Vector3 Size{1, 1, 1};
    /// Area name from the navigation settings.
    std::string Area = "Not Walkable";

    void Describe(FieldVisitor& v) override {
        v.Field("Center", Center);
        v.Field("Size", Size);
        v.Field("Area", Area);
    }

    /// The box in the world: placed by the object's position, heading and scale (pitch and roll are ignored).
    NavBox WorldBox() const;
};

}  // namespace engine
