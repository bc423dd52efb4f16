#pragma once
// Put by the population controller on everything it counts (spawned pedestrians and vehicles,
// registered police). It makes the counts follow the objects: the first count-off lowers its count,
// later ones do nothing, and an object that goes without ever being counted off counts off as it is
// destroyed. A death announced to the object ("OnDeath" from the melee health, "OnDead" from the
// kit's health) counts it off too, however often it comes. Not an editor component: the controller
// adds it.

#include "engine/core/object.h"

namespace engine {
class NavMeshAgent;
}

namespace kit {

class PopulationController;

enum class PopulationKind { Pedestrian, Vehicle, Police };

class PopulationMember final : public engine::Component {
    TETHER_COMPONENT(PopulationMember)
public:
    PopulationKind Kind() const { return m_Kind; }
    /// Already taken off its count (dead, or gone).
    bool CountedOff() const { return m_CountedOff; }
    /// Lowers its count once; true the first time.
    bool CountOff();
    PopulationController* Controller() const { return m_Controller.Get(); }

    /// Receivers of the death messages.
    void OnDeath() { CountOff(); }
    void OnDead() { CountOff(); }
    static void DescribeMethods(engine::MethodTable& t) {
        t.Add("OnDeath", &PopulationMember::OnDeath);
        t.Add("OnDead", &PopulationMember::OnDead);
    }

    void OnDestroy() override { Leave(); }
    /// An object destroyed before it ever woke (spawned inactive) gets no OnDestroy.
    ~PopulationMember() override { Leave(); }

private:
    void Leave();
    friend class PopulationController;
    PopulationKind m_Kind = PopulationKind::Pedestrian;
    bool m_CountedOff = false;
    engine::Handle<PopulationController> m_Controller;
    // The walker's agent, for the level of detail by distance to the player.
    engine::Handle<engine::NavMeshAgent> m_Agent;
    int m_Index = -1;  // place in the controller's member list
};

}  // namespace kit
