#pragma once
// STAND-IN for the loading screen's `Loader` (game/menus/loader.h, built elsewhere), so that the
// advert manager's hand-over can be built and played before it lands: the same type name, fields
// and `LoadIn`, and the same timing (0 to 0.5 over LoadHalfInSec, held until LoadIn, 0.5 to 0.75
// over its seconds, then the asynchronous load). Delete this pair, its registration in
// ads_setup.cpp and the include in ads_manager.cpp when the real Loader is wired.

#include <memory>

#include "engine/core/sequence.h"
#include "engine/ui/ui_components.h"
#include "game/ads/component_singleton.h"

namespace game {

class Loader : public ComponentSingleton<Loader> {
    TETHER_COMPONENT(Loader)
public:
    engine::Handle<engine::Image> Fill;
    float LoadHalfInSec = 1;

    void Describe(engine::FieldVisitor& v) override {
        v.Field("Fill", Fill);
        v.Field("LoadHalfInSec", LoadHalfInSec, engine::Above(0));
    }
    void Start() override;
    void Update() override;
    /// The scene `index` may now load; the rest of the bar fills over Seconds [s].
    void LoadIn(float Seconds, int index);
    engine::Sequence LoadHalf();
    float Progress() const { return fillAmnt; }

private:
    float TimetoFull = 0;
    int SceneIndex = 0;
    float fillAmnt = 0;
    bool AllowedToLoadFull = false;
};

}  // namespace game
