#pragma once
// On a person whose death raises the wanted level: the first death notice raises it once by
// StarValue hundredths of a star. Melee healths announce a death with "OnDeath", the kit's health
// with "OnDead"; either (or both, or repeats) raises once. A death dealt by a character other
// than the hero (a gunman's or an officer's stray shot) raises nothing; a death with no recorded
// attacker (a scripted kill, a car, a fall) raises.

#include "engine/core/object.h"

namespace game {

class WantedStarCaller : public engine::Component {
    TETHER_COMPONENT(WantedStarCaller)
public:
    /// The raise [hundredths of a star].
    float StarValue = 0;

    void Describe(engine::FieldVisitor& v) override { v.Field("StarValue", StarValue); }
    static void DescribeMethods(engine::MethodTable& t);

    /// Raises the level once by StarValue / 100.
    void CallWanted();
    /// Death notices.
    void OnDeath();
    void OnDead();

    bool WasCalled() const { return Called; }

private:
    /// Whether the death was dealt by someone other than the hero.
    bool KilledByAnother() const;

    bool Called = false;
};

}  // namespace game
