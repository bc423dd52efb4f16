/*
 * Adds components to their world's render system on enable and removes them on disable, skipping
 * worlds without one.
 */
#include "engine/render/renderable.h"

#include "engine/core/world.h"
#include "engine/render/render_system.h"

namespace engine {

void Renderable::OnEnable() {
    if (auto* system = GetWorld().GetSystem<RenderSystem>()) system->Add(this);
}

void Renderable::OnDisable() {
    if (auto* system = GetWorld().GetSystem<RenderSystem>()) system->Remove(this);
    m_Visible = false;
}

}  // namespace engine
