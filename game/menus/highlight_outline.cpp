/*
 * Copies the animator's "highlight" flag to the outline object's active state each frame, then
 * sets the outline image's alpha from the animator's current state.
 */
#include "game/menus/highlight_outline.h"

#include <cmath>

#include "engine/animation/animator.h"
#include "engine/math/vector.h"
#include "engine/ui/ui_components.h"

namespace game {

void HighlightOutline::LateUpdate() {
    engine::Object* outline = Outline.Get();
    auto* animator = GetComponent<engine::Animator>();
    if (!outline || !animator) return;
    const bool on = animator->GetBool("highlight");
    if (outline->ActiveSelf() != on) outline->SetActive(on);
    if (!on) return;
    if (auto* image = outline->GetComponent<engine::Image>()) {
        const float t = animator->GetCurrentAnimatorStateInfo(0).NormalizedTime;
        // One pulse spans one unit of NormalizedTime: alpha is 1.0 at 0, 0.4 at 0.5 and 1.0 again
        // at 1.
        image->Colour.a = 0.7f + 0.3f * std::cos(t * 2.0f * engine::kPi);
    }
}

}  // namespace game
