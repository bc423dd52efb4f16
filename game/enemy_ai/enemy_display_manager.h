#pragma once
// Marks the characters round the hero: a health bar over every character on screen and, at the
// screen's edge, an arrow towards every aware armed enemy off screen (or behind the camera).
// Bars and arrows are clones of two interface templates, made on first need, children of this
// object, destroyed when their character no longer qualifies. The pass runs late in the frame so
// the positions are those of the frame being drawn.

#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/vector.h"
#include "engine/ui/ui_components.h"

namespace game {

/// Where an edge arrow stands (screen fractions) and its roll [deg, counter-clockwise from up].
struct EdgeArrow {
    float X = 0, Y = 0, Angle = 0;
};
/// The edge placement of a viewport point (mirrored first when behind the camera).
EdgeArrow PlaceEdgeArrow(const engine::Vector3& viewport);
/// On screen with a margin m (a fraction of the screen height; negative keeps inside the edges).
bool OnScreenWithMargin(const engine::Vector3& viewport, float margin, float width, float height);

class EnemyDisplayManager : public engine::Component {
    TETHER_COMPONENT(EnemyDisplayManager)
public:
    engine::Handle<engine::RectTransform> HealthPrototype;
    engine::Handle<engine::RectTransform> ArrowPrototype;
    /// The hero, never marked; empty: the object tagged "Player".
    engine::Handle<engine::Object> Player;
    /// Bar offset from the feet on screen, in screen heights.
    engine::Vector2 Offset{0, 0.1f};

    void Describe(engine::FieldVisitor& v) override {
        v.Field("HealthPrototype", HealthPrototype);
        v.Field("ArrowPrototype", ArrowPrototype);
        v.Field("Player", Player);
        v.Field("Offset", Offset);
    }
    void LateUpdate() override;

    struct Mark {
        engine::Handle<engine::Object> Character;
        engine::Handle<engine::Object> Clone;
        /// Where it was put [screen px from the bottom-left] and its roll [deg].
        float X = 0, Y = 0, Angle = 0;
        /// Rolls of the clone's inner rectangles as made: they turn with it, keeping their own.
        std::vector<float> InnerRolls;
    };
    /// Marks in use, by character id.
    const std::map<std::uint64_t, Mark>& Bars() const { return _bars; }
    const std::map<std::uint64_t, Mark>& Arrows() const { return _away; }

private:
    engine::Object* PlayerObject();
    void Place(Mark& mark, float x, float y, float width, float height, const float* angle);
    void DropUnkept(std::map<std::uint64_t, Mark>& marks);

    std::map<std::uint64_t, Mark> _bars;
    std::map<std::uint64_t, Mark> _away;
    std::vector<std::uint64_t> _keep;
};

}  // namespace game
