#include "app/content_check.h"

#include "app/session.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller_library.h"
#include "engine/content/content_loader.h"
#include "engine/input/input_bindings.h"
#include "engine/input/input_timeline.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/physics_system.h"
#include "game/setup.h"

namespace tether {

void CheckContent(const std::filesystem::path& contentDir, const std::optional<std::string>& timeline) {
    // The settings files first, in the order a session reads them.
    engine::InputBindings::Load((contentDir / "input" / "bindings.json").string());
    engine::LoadLayerTable((contentDir / "physics" / "layers.json").string());
    engine::NavigationSettings::Load((contentDir / "navigation" / "settings.json").string());
    const std::string animators = (contentDir / "animators").string();
    engine::AnimatorControllerLibrary(animators).LoadAll();
    if (timeline) engine::InputTimeline::Load(*timeline);

    engine::ContentLoader loader(contentDir);
    // Everything content can name must be known, as in a real session.
    engine::World registry;
    RegisterEngineComponents();
    game::Install(registry, loader);
    // Animators judge their controller at load, as they do in a run.
    loader.Validate([&animators](engine::World& scratch) { scratch.AddSystem<engine::AnimationSystem>(animators); });
}

}  // namespace tether
