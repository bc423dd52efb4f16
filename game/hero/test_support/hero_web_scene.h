/*
 * Builds a playable world around the hero and drives it one fixed-length frame at a time. The
 * constructor adds the engine systems, registers component types, installs the game and only then
 * creates the scene. Tests queue presses or fill axes, step with Frame, Frames or FramesUntil, and
 * read results from the scene or from the WebLog.
 */
#pragma once
// A small world for the web tests: the hero as his template makes him on a ground slab, a main
// camera the test places by hand (the high hero camera is tested on its own), and helpers for
// walls, bodies, button presses and held axes.

#include <gtest/gtest.h>

#include <string>

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/content/content_loader.h"
#include "engine/input/input_module.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics_components.h"
#include "engine/render/camera.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui_components.h"
#include "game/combat/health_manager.h"
#include "game/hero/actions.h"
#include "game/hero/web_log.h"
#include "game/setup.h"
#include "kit/character/character_motor.h"

namespace game::testing {

inline const std::string kWebContent = std::string(TETHER_SOURCE_DIR) + "/content";
// Used for both the tick and the physics step, so one frame spans one fixed step.
inline constexpr float kWebFrame = 1.0f / 60.0f;

// Base fixture: a new world is built for each test, so nothing a test changes in it reaches the
// next.
class HeroWebTest : public ::testing::Test {
public:
    HeroWebTest() : loader(kWebContent) {
        using namespace engine;
        world.Time().fixedDeltaTime = kWebFrame;
        input = &world.AddSystem<InputModule>(InputBindings::Load(kWebContent + "/input/bindings.json"));
        world.AddSystem<PhysicsSystem>(LoadLayerTable(kWebContent + "/physics/layers.json"));
        world.AddSystem<AnimationSystem>(kWebContent + "/animators");
        world.AddSystem<AudioModule>(AudioSystemOptions{true, 44100, 1024, kWebContent + "/sounds"});
        world.AddSystem<RenderSystem>();
        RegisterUiComponents();
        ComponentRegistry::Instance().Register<Animator>();
        ComponentRegistry::Instance().Register<AudioSource>();
        RegisterRenderComponents();
        RegisterPhysicsComponents();
        RegisterNavigationComponents();
        // Content and game setup must come before the hero's template is looked up and
        // instantiated below.
        loader.LoadBuildList();
        game::Install(world, loader);

        ground = world.CreateObject("Street");
        ground->SetLayer(loader.LayerIndex("Ground"));
        // The slab is 1 thick and centred at -0.5, so its top lies at y = 0, where the hero is
        // placed.
        ground->GetTransform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->Size = {200, 1, 200};
        camera = world.CreateObject("Main Camera");
        camera->AddComponent<Camera>();
        hero = world.Instantiate(*loader.Template(world, "hero"), Vector3{0, 0, 0}, Quaternion::Identity());
        actions = hero->GetComponent<Actions>();
        // Controls for the button sets.
        for (const char* name : {"Punch", "Swing"}) {
            Object* b = world.CreateObject(name);
            // The same object goes into both lists, so grabbing and swinging act on shared
            // buttons.
            actions->DisableOnGrabButtons.emplace_back(b);
            actions->DisableOnSwingButtons.emplace_back(b);
        }
        Object* drop = world.CreateObject("Drop");
        // Starts hidden, so a test can see crawling switch it on.
        drop->SetActive(false);
        actions->ActiveOnCrawlButtons.emplace_back(drop);
        // Lets the new components run before the test body begins.
        Frames(2);
    }
    // A component fault at any point in the test fails it, even if its own checks passed.
    void TearDown() override { EXPECT_EQ(world.ComponentFaults(), 0); }

    /// One frame; press goes down in it, axes hold their values.
    void Frame(const char* press = nullptr, const char* press2 = nullptr) {
        // Input is opened, filled and then consumed by the tick. A tap set before BeginFrame or
        // after Tick would not belong to this frame.
        input->BeginFrame(kWebFrame, 0);
        for (const char* p : {press, press2})
            if (p) input->Input().TapButton(input->TouchSource(), p);
        // Written again each frame, so an axis stays held until the test changes or removes its
        // entry.
        for (const auto& [name, value] : axes) input->Input().SetAxis(input->TouchSource(), name, value);
        world.Tick(kWebFrame);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    /// Frames until done() holds, at most limit; false if it never did.
    template <class F>
    bool FramesUntil(F done, int limit = 600) {
        // Tests the condition before stepping, so one that already holds costs no frame, and once
        // more after the last step. The default limit of 600 is ten seconds.
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    /// Looks the camera from `from` at `at`.
    void Aim(engine::Vector3 from, engine::Vector3 at) {
        camera->GetTransform().SetPosition(from);
        camera->GetTransform().SetRotation(engine::Quaternion::LookRotation(at - from));
    }
    /// A static box on the building layer.
    engine::Object* Wall(const char* name, engine::Vector3 center, engine::Vector3 size) {
        engine::Object* o = world.CreateObject(name);
        o->SetLayer(loader.LayerIndex("Building"));
        o->GetTransform().SetPosition(center);
        o->AddComponent<engine::BoxCollider>()->Size = size;
        return o;
    }
    /// A standing fighter body: rigid body, capsule and fighter health, origin at the feet.
    engine::Object* Fighter(const char* name, engine::Vector3 at, bool kinematic = true) {
        engine::Object* o = world.CreateObject(name);
        o->SetLayer(loader.LayerIndex("Enemy"));
        o->GetTransform().SetPosition(at);
        auto* body = o->AddComponent<engine::Rigidbody>();
        // Kinematic by default, so the body stays where it was put unless a test asks for physics
        // to move it.
        body->IsKinematic = kinematic;
        body->FreezeRotationX = body->FreezeRotationY = body->FreezeRotationZ = true;
        auto* capsule = o->AddComponent<engine::CapsuleCollider>();
        // Height 1.8 centred at 0.9 spans 0 to 1.8, which puts the feet at the origin.
        capsule->Center = {0, 0.9f, 0};
        capsule->Radius = 0.35f;
        capsule->Height = 1.8f;
        o->AddComponent<HealthManager>()->Health = 60;
        return o;
    }
    engine::Rigidbody* HeroBody() { return hero->GetComponent<engine::Rigidbody>(); }
    engine::Transform& Hero() { return hero->GetTransform(); }
    engine::Animator* HeroAnimator() { return hero->GetComponent<engine::Animator>(); }
    WebLog& Log() { return WebLog::Of(world); }
    const WebActionRecord* Last(const std::string& kind) {
        // Searches from the newest record back and returns null if there is none of that kind. The
        // pointer goes into a vector, so it may dangle once another action is logged; read it
        // before stepping on.
        for (auto it = Log().Finished.rbegin(); it != Log().Finished.rend(); ++it)
            if (it->Kind == kind) return &*it;
        return nullptr;
    }

    engine::World world;
    engine::ContentLoader loader;
    // Plain pointers to things the world made; the fixture does not delete them.
    engine::InputModule* input = nullptr;
    engine::Object* ground = nullptr;
    engine::Object* camera = nullptr;
    engine::Object* hero = nullptr;
    Actions* actions = nullptr;
    std::vector<std::pair<std::string, float>> axes;
};

}  // namespace game::testing
