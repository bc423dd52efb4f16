#pragma once
// The loading screen of the first scene: the bar fills to half over LoadHalfInSec, holds there
// until the advert manager calls LoadIn, fills to three quarters over the time it gives, then
// follows the asynchronous load of the scene it names.

#include <memory>

#include "engine/core/sequence.h"
#include "engine/ui/ui_components.h"
#include "game/menus/component_singleton.h"

namespace game {

class Loader : public ComponentSingleton<Loader> {
    TETHER_COMPONENT(Loader)
public:
    engine::Handle<engine::Image> Fill;
    /// Length of the first phase [s, scaled].
    float LoadHalfInSec = 1;

    void Describe(engine::FieldVisitor& v) override;

    void Start() override;
    void Update() override;

    /// Releases the second phase: it lasts Seconds [s, scaled] and then build index `index` loads.
    void LoadIn(float Seconds, int index);
    engine::Sequence LoadHalf();

    /// The bar's current value [0..1].
    float FillAmount() const { return fillAmnt; }

private:
    float TimetoFull = 0;
    int SceneIndex = 0;
    float fillAmnt = 0;
    bool AllowedToLoadFull = false;
};

}  // namespace game
