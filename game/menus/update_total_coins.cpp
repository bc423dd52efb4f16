/*
 * Finds the text once at start, then reads the balance afresh each frame and writes it only when
 * it differs.
 */
#include "game/menus/update_total_coins.h"

#include <string>

#include "engine/core/world.h"
#include "engine/log/log.h"
#include "game/level/saved_progress.h"

namespace game {

void UpdateTotalCoins::Start() {
    CoisTxt = GetComponent<engine::Text>();
    if (!CoisTxt) engine::Log().warn("UpdateTotalCoins: '{}' has no Text to show the coins in", GetObject()->Path());
}

void UpdateTotalCoins::Update() {
    engine::Text* text = CoisTxt.Get();
    // Start has already logged the missing text, so this stays quiet.
    if (!text) return;
    std::string value = std::to_string(SavedProgress(GetWorld()).TotalCoins());
    if (text->Value != value) text->Value = std::move(value);
}

}  // namespace game
