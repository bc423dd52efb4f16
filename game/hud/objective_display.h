#pragma once
// The HUD's objective line: what the running objective asks, with its progress, read from the
// objectives' own records ("Defeat the Market Gang 1/3", "Reach Market Square").

#include <string>

#include "engine/core/object.h"
#include "engine/ui/ui_components.h"

namespace game {

class ObjectivesHandler;

class ObjectiveDisplay : public engine::Component {
    TETHER_COMPONENT(ObjectiveDisplay)
public:
    /// The text written; when empty, the Text on this object.
    engine::Handle<engine::Text> Label;
    void Describe(engine::FieldVisitor& v) override { v.Field("Label", Label); }
    void LateUpdate() override;

    /// The line for the handler's running objective; "" before the first objective starts.
    static std::string TextFor(const ObjectivesHandler& handler);
};

}  // namespace game
