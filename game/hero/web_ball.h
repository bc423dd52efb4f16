#pragma once
// A web ball: flies straight along its forward at Speed and, when its trigger volume is entered,
// pins the body it touched onto a sticking surface ahead of it, then stays as a large splat above
// the pinning point until its lifetime ends. Launched by the hero's "ShootWebBall" sequence.

#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {
class Collider;
}

namespace game {

class WebBall : public engine::Component {
    TETHER_COMPONENT(WebBall)
public:
    /// Surfaces a struck body is pinned to (layer names).
    std::vector<std::string> StickLayer;
    /// Shown when the ball pins something; may be empty.
    engine::Handle<engine::Object> Web;
    /// Flight speed along the ball's forward [m/s]; 0 keeps it where it is.
    float Speed = 30.0f;
    /// The ball goes this long after it was made, pinned or not [s].
    float Lifetime = 5.0f;
    void Describe(engine::FieldVisitor& v) override {
        v.Field("StickLayer", StickLayer);
        v.Field("Web", Web);
        v.Field("Speed", Speed);
        v.Field("Lifetime", Lifetime);
    }

    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;

    /// Pins Col's body to the surface ahead of the ball (once); scenery and a miss do nothing.
    void OnContactCustom(engine::Collider& Col);
    engine::Sequence MoveIt(engine::Handle<engine::Transform> Mover, engine::Vector3 orgPos, engine::Vector3 dstPos,
                            engine::Quaternion orgRot, engine::Quaternion dstRot);

    bool Pinned() const { return m_Pinned; }

private:
    bool m_Pinned = false;
    bool m_Flying = true;
};

}  // namespace game
