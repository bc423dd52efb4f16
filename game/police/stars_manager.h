#pragma once
// The wanted level: a number of stars from 0 to the number of icons, raised by the deaths of
// people who carry a WantedStarCaller and falling again by whole stars after a pause. The icons
// fill from the left: full stars, then the fraction of the next one.

#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_components.h"

namespace game {

class StarsManager : public engine::Component {
    TETHER_COMPONENT(StarsManager)
public:
    /// The scene's manager: the one held, else the first found (and held); logs "Stars are Manager
    /// Could not be found!" and returns null when there is none. Held weakly in the world, so a
    /// manager of an unloaded scene reads as gone and the next scene's is found.
    static StarsManager* instance(engine::World& world);

    /// One icon per star, in display order; at least one.
    std::vector<engine::Handle<engine::Image>> Stars;
    /// Pause after a raise before stars start to fall [scaled s].
    float DelayStarsGoAway = 1;
    /// Time for a full row to fall [scaled s].
    float AllStarsGoAwayTime = 5;
    /// Time per star [scaled s]; AllStarsGoAwayTime / N once started.
    float oneStarGoAwayValue = 1;
    /// The wanted level [stars, 0..N].
    float StarValue = 0;

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);
    /// Refuses an empty Stars (the time per star would divide by zero).
    void OnValidate() override;
    void Awake() override;
    void Start() override;
    void Update() override;

    /// Raises by value whole stars, kept within 0..N; restarts the pause and the per-star count.
    void CallWanted(float value);
    /// The number of full stars.
    int FullStars() const;
    /// N, the cap of the level (known once started).
    float MaxStars() const { return FullStarsValue; }

private:
    void Redraw();

    float countTime = 0;
    float DealycountTime = 0;
    float FullStarsValue = 0;
};

}  // namespace game
