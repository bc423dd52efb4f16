/*
 * Gives each AIState its fixed text, as a string literal that callers may hold without freeing.
 */
#include "game/enemy_ai/ai_types.h"

namespace game {

const char* AIStateName(AIState state) {
    switch (state) {
        case AIState::none: return "none";
        case AIState::takeCover: return "takeCover";
        case AIState::fireInCover: return "fireInCover";
        case AIState::hideInCover: return "hideInCover";
        case AIState::reloadInCover: return "reloadInCover";
        case AIState::approach: return "approach";
        case AIState::retreat: return "retreat";
    }
    // Reached for a number outside the enumerators, which reads as none.
    return "none";
}

}  // namespace game
