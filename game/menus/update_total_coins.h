#pragma once
// The coin display: writes the balance ("TotalCoins") into the UI text on its own object every
// frame, so it follows a purchase or a reward within a frame.

#include "engine/core/object.h"
#include "engine/ui/ui_components.h"

namespace game {

class UpdateTotalCoins : public engine::Component {
    TETHER_COMPONENT(UpdateTotalCoins)
public:
    /// The text on this object, taken when the component starts.
    engine::Handle<engine::Text> CoisTxt;

    void Start() override;
    void Update() override;
};

}  // namespace game
