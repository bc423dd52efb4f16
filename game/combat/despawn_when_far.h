#pragma once
// On the pedestrians and vehicles the population controller spawns: removes the whole object once
// it is farther than clearDistance from the player and has never been seen, and takes it off the
// population counts when it dies. The counts go through the controller's CountOff, which takes an
// object off exactly once, so a repeated "OnDeath", a removal after a death, or a removal without
// any message all leave the counts equal to the spawned objects still alive.
//
// Renderer visibility is worked out after the frame's updates, so the check removes nothing in its
// first frame: an object must have been judged unseen at least once before it can go.

#include <vector>

#include "engine/core/object.h"
#include "engine/render/renderable.h"

namespace kit {
class PopulationController;
}

namespace game {

class DespawnWhenFar : public engine::Component {
    TETHER_COMPONENT(DespawnWhenFar)
public:
    /// Beyond this distance from the player an object never seen is removed [m].
    float clearDistance = 150;
    /// The object to remove (the whole pedestrian or vehicle); this object when empty.
    engine::Handle<engine::Object> myRoot;
    /// The visible parts, looked at for visibility in order.
    std::vector<engine::Handle<engine::Renderable>> myBodyLods;
    /// Counted among the population's pedestrians.
    bool human = false;
    /// Counted among the population's vehicles.
    bool vehicle = false;

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);

    /// The clean-up check.
    void Update() override;
    /// Receiver of "OnDeath": takes the object off its count (once, however often it comes).
    void OnDeath();

    /// Set by the removal or by "OnDeath".
    bool IsDeathCalled() const { return DeathCalled; }
    /// Latched: one of myBodyLods has been visible at least once.
    bool WasSeen() const { return isVisible; }

private:
    engine::Object* Root() const;
    void CountOff(kit::PopulationController& population);

    bool DeathCalled = false;
    bool isVisible = false;
    bool m_Judged = false;  // a visibility pass has run since the first check
    engine::Handle<kit::PopulationController> m_Population;
};

}  // namespace game
