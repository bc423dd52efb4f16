/*
 * Registers the six render component types with the shared ComponentRegistry, so that content can
 * create them by name.
 */
#include "engine/render/render_components.h"

namespace engine {

void RegisterRenderComponents() {
    auto& r = ComponentRegistry::Instance();
    r.Register<Camera>();
    r.Register<ShapeRenderer>();
    r.Register<FigureRenderer>();
    r.Register<CarRenderer>();
    r.Register<LineRenderer>();
    r.Register<ParticleEffect>();
}

}  // namespace engine
