/*
 * Turns death notices into at most one raise of the wanted level. Both notices run through
 * OnDeath, which asks who dealt the death before it calls CallWanted.
 */
#include "game/police/wanted_star_caller.h"

#include "engine/core/world.h"
#include "game/police/stars_manager.h"
#include "kit/character/character_health.h"

namespace game {

void WantedStarCaller::DescribeMethods(engine::MethodTable& t) {
    t.Add("CallWanted", &WantedStarCaller::CallWanted);
    t.Add("OnDeath", &WantedStarCaller::OnDeath);
    t.Add("OnDead", &WantedStarCaller::OnDead);
}

void WantedStarCaller::CallWanted() {
    if (Called) return;
    StarsManager* stars = StarsManager::instance(GetWorld());
    // Called is still false here, so a later notice can raise once a manager exists.
    if (!stars) return;
    stars->CallWanted(StarValue / 100.0f);
    Called = true;
}

void WantedStarCaller::OnDeath() {
    if (!KilledByAnother()) CallWanted();
}

void WantedStarCaller::OnDead() { OnDeath(); }

bool WantedStarCaller::KilledByAnother() const {
    const auto* health = GetObject()->GetComponent<kit::CharacterHealth>();
    const engine::Object* killer = health ? health->KilledBy() : nullptr;
    // The attacker may be an object below the hero, so the parents are searched for the tag too.
    for (const engine::Object* o = killer; o; o = o->Parent())
        if (o->CompareTag("Player")) return false;
    return killer != nullptr;
}

}  // namespace game
