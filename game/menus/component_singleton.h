#pragma once
// One instance of a component type in the loaded scenes, found on first use: the loading screen
// and the advert manager reach each other through it. The held handle lives in its world's
// singleton slot, so two worlds never share an instance.

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace game {

template <class T>
class ComponentSingleton : public engine::Component {
public:
    /// The held instance, or the first T on an active object of the loaded scenes when the held
    /// one is missing or destroyed (nullptr when there is none); never creates one.
    static T* Instance(engine::World& world) {
        engine::Handle<T>& held = world.Instance<T>();
        if (T* t = held.Get()) return t;
        T* found = world.FindObjectOfType<T>();
        held = found;
        return found;
    }
};

}  // namespace game
