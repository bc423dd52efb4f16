#include "game/level/check_point.h"

#include "engine/physics/collider.h"
#include "game/level/objectives_handler.h"
#include "kit/character/player_controller.h"

namespace game {

void CheckPoint::OnTriggerEnter(engine::Collider& other) {
    // Only the collider's own object counts: the hero's capsule sits on his root object.
    if (!other.GetObject()->GetComponent<kit::PlayerController>()) return;
    if (ObjectivesHandler* handler = ObjectivesHandler::instance(GetWorld()).Get()) handler->Progressed();
    if (DisableOnApproach) GetObject()->SetActive(false);
}

}  // namespace game
