#pragma once
// A front-end scene built in code for the menu tests: saved progress in a temporary folder, the
// level-button animator, and helpers to make panels and level buttons.

#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/test_support/temp_dir.h"
#include "engine/core/world.h"
#include "engine/storage/storage_system.h"
#include "engine/ui/ui_components.h"
#include "game/level/saved_progress.h"
#include "game/setup.h"

namespace game::testing {

struct MenuWorld {
    engine::test::TempDir dir;
    engine::World world;
    engine::StorageSystem& storage = world.AddSystem<engine::StorageSystem>(dir.Path());
    engine::AnimationSystem& animation =
        world.AddSystem<engine::AnimationSystem>(std::string(TETHER_SOURCE_DIR) + "/content/animators");

    engine::Object* Make(const std::string& name, engine::Object* parent = nullptr, bool active = true) {
        engine::Object* o = world.CreateObject(name);
        if (parent) o->GetTransform().SetParent(&parent->GetTransform());
        o->SetActive(active);
        return o;
    }
    /// A level button as the level selection expects it: Button and animator, label, then lock.
    engine::Object* LevelButton(engine::Object* parent, int i) {
        engine::Object* b = Make("Level " + std::to_string(i), parent);
        b->AddComponent<engine::Button>();
        b->AddComponent<engine::Animator>()->Controller = "level_button";
        Make("Label", b)->AddComponent<engine::Text>();
        Make("Lock", b)->AddComponent<engine::Image>()->Shape = "lock";
        return b;
    }
    SavedProgress Progress() { return SavedProgress(world); }
    void Step(int frames, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) world.Tick(dt);
    }
};

}  // namespace game::testing
