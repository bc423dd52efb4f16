#pragma once
// The render layer's components, for content to name: Camera, ShapeRenderer, FigureRenderer,
// CarRenderer, LineRenderer and ParticleEffect.

#include "engine/render/camera.h"
#include "engine/render/car_renderer.h"
#include "engine/render/figure_renderer.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_effect.h"
#include "engine/render/render_system.h"
#include "engine/render/shape_renderer.h"

namespace engine {

/// Makes the render components known to content (once at start-up; calling again is harmless).
void RegisterRenderComponents();

}  // namespace engine
