#pragma once
// Puts its object at an anchor made by a scene generator ("City/Arena 0", "City/Rooftop 3"), so
// level designers place enemies and checkpoints relative to a generated city without copying its
// coordinates. It acts once, when the object first wakes (objects switched on later by an
// objective are placed as they appear).

#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace kit {

class PlaceAt : public engine::Component {
    TETHER_COMPONENT(PlaceAt)
public:
    engine::Handle<engine::Object> Anchor;
    /// Offset in the anchor's frame [m].
    engine::Vector3 Offset;
    /// Heading added to the anchor's [deg].
    float Yaw = 0.0f;

    void Describe(engine::FieldVisitor& v) override {
        v.Field("Anchor", Anchor);
        v.Field("Offset", Offset);
        v.Field("Yaw", Yaw);
    }
    void Awake() override {
        engine::Object* anchor = Anchor.Get();
        if (!anchor) return;
        const engine::Transform& a = anchor->GetTransform();
        GetTransform().SetPositionAndRotation(a.TransformPoint(Offset),
                                              a.Rotation() * engine::Quaternion::Euler(0, Yaw, 0));
    }
};

}  // namespace kit
