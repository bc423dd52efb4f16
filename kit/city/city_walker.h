#pragma once
// The kit's stand-in pedestrian: strolls between random points of a navigation area ("Ped"),
// pausing now and then, and tells its animator how fast it goes. The game's own pedestrian AI
// replaces it in content; it exists so a city is alive before that AI is there.
//
// Walkers the crowd steps as far away (see PopulationController) also think less often here.

#include <string>

#include "engine/core/object.h"

namespace engine {
class Animator;
class NavMeshAgent;
}  // namespace engine

namespace kit {

class CityWalker final : public engine::Component {
    TETHER_COMPONENT(CityWalker)
public:
    /// How far a stroll may aim from where the walker stands [m].
    float WanderRadius = 30.0f;
    /// Pause between strolls, drawn in this range [s].
    float MinPause = 0.5f;
    float MaxPause = 4.0f;
    /// Navigation area strolls end on (the agent's own area mask says what it may cross on the way).
    std::string Area = "Ped";
    /// Animator float set to speed / agent speed (0 stand .. 1 walk at full speed); empty: none.
    std::string SpeedParameter = "Forward";

    void Describe(engine::FieldVisitor& v) override {
        v.Field("WanderRadius", WanderRadius);
        v.Field("MinPause", MinPause);
        v.Field("MaxPause", MaxPause);
        v.Field("Area", Area);
        v.Field("SpeedParameter", SpeedParameter);
    }

    /// Strolls finished since the walker started (a partial path counts when it ends).
    int Strolls() const { return m_Strolls; }

    void Start() override;
    void Update() override;

private:
    bool PickDestination(engine::NavMeshAgent& agent);

    engine::Handle<engine::NavMeshAgent> m_Agent;
    engine::Handle<engine::Animator> m_Animator;
    int m_AreaMask = -1;
    int m_Phase = 0;
    int m_Frame = 0;
    float m_Pause = 0.0f;
    double m_LastThink = 0.0;
    bool m_Walking = false;
    int m_Strolls = 0;
};

}  // namespace kit
