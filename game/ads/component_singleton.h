#pragma once
// The base of components of which one instance lives in the loaded scenes (the advert manager,
// the loading screen): each concrete type is found through its world's singleton slot.

#include "engine/core/world.h"

namespace game {

template <class T>
class ComponentSingleton : public engine::Component {
public:
    /// The held instance; when none is held (or it was destroyed), the first T on an active object
    /// of the loaded scenes, then held. nullptr when there is none; never makes one.
    static T* Instance(engine::World& world) {
        engine::Handle<T>& slot = world.Instance<T>();
        if (T* held = slot.Get(); held && !held->GetObject()->IsDestroyed()) return held;
        slot = world.FindObjectOfType<T>();
        return slot.Get();
    }
};

}  // namespace game
