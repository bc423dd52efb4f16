#pragma once
// A short on-screen hint the first time the hero takes a cover in a level: how to get out of it
// and that a blow stands him up. It shows for a few seconds of unscaled time, once per level run.

#include "engine/core/object.h"

namespace game {

class CoverHint : public engine::Component {
    TETHER_COMPONENT(CoverHint)
public:
    /// The hero, whose motor is watched.
    engine::Handle<engine::Object> Player;
    /// The hint's object (inactive in the scene), switched on and off here.
    engine::Handle<engine::Object> Hint;
    /// How long it stays [s, unscaled].
    float Seconds = 5.0f;
    void Describe(engine::FieldVisitor& v) override {
        v.Field("Player", Player);
        v.Field("Hint", Hint);
        v.Field("Seconds", Seconds, engine::Above(0));
    }
    void Update() override;

    bool Shown() const { return m_Shown; }

private:
    bool m_Shown = false;
    float m_Left = 0;
};

}  // namespace game
