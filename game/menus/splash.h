#pragma once
// A splash scene: five seconds, then the next scene in build order.

#include "engine/core/object.h"

namespace game {

class Splash : public engine::Component {
    TETHER_COMPONENT(Splash)
public:
    static void DescribeMethods(engine::MethodTable& t) { t.Add("LoadMainMenu", &Splash::LoadMainMenu); }
    void Start() override { Invoke("LoadMainMenu", 5.0f); }
    void LoadMainMenu();
};

}  // namespace game
