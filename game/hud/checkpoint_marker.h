#pragma once
// The HUD's pointer to the next checkpoint: a pin with the distance in metres over the checkpoint
// while it is on screen, an arrow at the screen's edge pointing towards it while it is not (or is
// behind the camera). The checkpoint is the first active one among the running objective's objects.

#include "engine/core/object.h"
#include "engine/ui/ui_components.h"

namespace engine {
class Camera;
}

namespace game {

/// Where the marker goes for one world point.
struct MarkerPlacement {
    bool OnScreen = false;
    /// Position on the screen [0..1 from the bottom-left].
    engine::Vector2 Anchor;
    /// The arrow's turn from pointing right [deg, counter-clockwise].
    float Rotation = 0;
};

class CheckpointMarker : public engine::Component {
    TETHER_COMPONENT(CheckpointMarker)
public:
    /// The hero, whose distance is shown.
    engine::Handle<engine::Object> Player;
    /// Shown over an on-screen checkpoint; its Text (or its first child's) shows the distance.
    engine::Handle<engine::RectTransform> Pin;
    engine::Handle<engine::Text> Distance;
    /// Shown at the screen's edge for a checkpoint off screen; it points right when not turned.
    engine::Handle<engine::RectTransform> Arrow;
    /// Height of the pin's point above the checkpoint's origin [m].
    float Height = 3.5f;
    /// Band kept free along the screen's edges [fraction of the screen height].
    float EdgeMargin = 0.08f;
    void Describe(engine::FieldVisitor& v) override {
        v.Field("Player", Player);
        v.Field("Pin", Pin);
        v.Field("Distance", Distance);
        v.Field("Arrow", Arrow);
        v.Field("Height", Height, engine::AtLeast(0));
        v.Field("EdgeMargin", EdgeMargin, engine::Range(0, 0.45f));
    }
    void LateUpdate() override;

    /// The checkpoint marked now (null when none).
    engine::Object* Target() const;
    /// Pin or arrow for a world point seen by camera on a screen of width x height pixels.
    static MarkerPlacement Place(const engine::Camera& camera, const engine::Vector3& point, float width,
                                 float height, float edgeMargin);
};

}  // namespace game
