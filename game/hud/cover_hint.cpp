/*
 * Shows a hint once, when the watched motor first has a cover, and hides it after Seconds of
 * unscaled time. Update latches m_Shown, so later covers don't bring it back.
 */
#include "game/hud/cover_hint.h"

#include "engine/core/world.h"
#include "kit/character/character_motor.h"

namespace game {

void CoverHint::Update() {
    engine::Object* hint = Hint.Get();
    if (!hint) return;
    if (!m_Shown) {
        const engine::Object* player = Player.Get();
        const auto* motor = player ? player->GetComponent<kit::CharacterMotor>() : nullptr;
        if (!motor || !motor->CurrentCover()) return;
        m_Shown = true;
        m_Left = Seconds;
        hint->SetActive(true);
        return;
    }
    if (m_Left <= 0) return;
    // The frame that shows the hint returns earlier, so the countdown starts with the next one.
    m_Left -= GetWorld().Time().unscaledDeltaTime;
    if (m_Left <= 0) hint->SetActive(false);
}

}  // namespace game
