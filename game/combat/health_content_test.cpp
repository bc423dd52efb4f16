// The health content as it ships: the car shot with a real gun explodes and leaves its wreck, and
// spawned by the population controller it leaves the vehicle count when it goes; the fighters'
// floating bar shows what a blow leaves.

#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/content/content_loader.h"
#include "engine/physics/physics_components.h"
#include "engine/render/camera.h"
#include "engine/render/car_renderer.h"
#include "engine/render/particle_effect.h"
#include "engine/render/render_components.h"
#include "engine/render/render_system.h"
#include "game/combat/character_health_bar_ui.h"
#include "game/combat/health.h"
#include "game/combat/health_manager.h"
#include "game/combat/its_hit.h"
#include "game/combat/test_support/health_scene.h"
#include "game/npc/test_support/content_systems.h"
#include "kit/character/combat_components.h"
#include "kit/character/gun.h"
#include "kit/city/city_kit.h"

namespace game {
namespace {

using engine::Object;
using engine::Vector3;

// Sets up the world with physics, rendering and silent audio on top of HealthTest and loads the
// build list, so the tests work on content templates instead of objects put together by hand.
// SetUp stops at a missing car template, as two of the tests clone it.
class HealthContentTest : public testing::HealthTest {
protected:
    void SetUp() override {
        HealthTest::SetUp();
        world.Time().fixedDeltaTime = testing::kFrame;
        engine::RegisterPhysicsComponents();
        engine::RegisterRenderComponents();
        engine::RegisterUiComponents();
        engine::ComponentRegistry::Instance().Register<engine::AudioSource>();
        kit::RegisterCombatComponents();
        kit::RegisterCityComponents();
        physics = &test::AddContentPhysics(world);
        world.AddSystem<engine::RenderSystem>();
        test::AddSilentAudio(world);
        loader.LoadBuildList();
        car = loader.Template(world, "car");
        ASSERT_NE(car, nullptr);
    }
    std::vector<Object*> Roots(const std::string& name) {
        std::vector<Object*> out;
        // rfind from position 0 can match only at the start, so this is a prefix test, and a clone
        // whose name has something appended is still found. Templates and objects queued for
        // destruction are left out, so an empty result means gone or about to go.
        for (Object* o : world.RootObjects())
            if (!o->IsTemplate() && !o->IsDestroyQueued() && o->Name().rfind(name, 0) == 0) out.push_back(o);
        return out;
    }

    engine::ContentLoader loader{test::ContentDir()};
    engine::PhysicsSystem* physics = nullptr;
    Object* car = nullptr;
};

TEST_F(HealthContentTest, ShotWithAGunTheCarExplodesAndLeavesItsWreck) {
    const Vector3 at{0, 0, 10};
    // Ten metres ahead along +z, the direction of the rays below, and turned by 90 degrees about
    // the vertical axis.
    Object* placed = world.Instantiate(*car, at, engine::Quaternion::Euler(0, 90, 0));
    Health* health = placed->GetComponent<Health>();
    ASSERT_NE(health, nullptr);
    EXPECT_FLOAT_EQ(health->health, 100.0f);

    // Bullets meet the car's parts, and every part hands its damage on.
    const int vehicle = physics->NameToLayer("Vehicle");
    Frames(1);
    engine::RayHit hit;
    ASSERT_TRUE(physics->Raycast({0, 1, 0}, Vector3::Forward(), hit, 50.0f));
    Object* part = hit.collider->GetObject();
    EXPECT_EQ(part->Layer(), vehicle);
    ASSERT_NE(part->GetComponent<Its_Hit>(), nullptr) << part->Name();
    // The link must lead to the Health of this clone; a part still pointing at the template's
    // Health would leave the placed car unharmed.
    EXPECT_EQ(part->GetComponent<Its_Hit>()->parentHealth.Get(), health);

    Object* shooter = world.CreateObject("Shooter");
    shooter->GetTransform().SetPosition({0, 1, 0});
    auto* gun = shooter->AddComponent<kit::Gun>();
    gun->Damage = 25;
    // Without spread the shots go where they are aimed, so the number of bullets needed is the
    // same on each run.
    gun->Spread = 0;
    // A handle instead of the pointer, because the car is destroyed inside the loop: the handle
    // then turns false and ends it. The 120 frames are the limit for a car that survives.
    engine::Handle<Object> alive(placed);
    int shots = 0;
    for (int frame = 0; frame < 120 && alive; ++frame) {
        shots += gun->Fire(at + Vector3{0, 0.8f, 0}, shooter, testing::kFrame);
        world.Tick(testing::kFrame);
    }
    EXPECT_FALSE(alive);
    // Health goes 100, 75, 50, 25, and the fourth bullet brings it to exactly 0, which already
    // destroys.
    EXPECT_EQ(shots, 4) << "four bullets of 25 make exactly 100";

    ASSERT_EQ(Roots("Car Explosion").size(), 1u);
    Object* explosion = Roots("Car Explosion")[0];
    auto* effect = explosion->GetComponent<engine::ParticleEffect>();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Preset, "Explosion");
    EXPECT_TRUE(effect->IsPlaying());
    std::vector<std::string> clips;
    for (auto* s : explosion->GetComponentsInChildren<engine::AudioSource>()) clips.push_back(s->Clip.Name);
    EXPECT_EQ(clips, (std::vector<std::string>{"explosion", "car_crash"}));

    ASSERT_EQ(Roots("Car Wreck").size(), 1u);
    Object* wreck = Roots("Car Wreck")[0];
    EXPECT_EQ(wreck->GetTransform().Position(), at);
    ASSERT_NE(wreck->GetComponent<engine::CarRenderer>(), nullptr);
    EXPECT_TRUE(wreck->GetComponent<engine::CarRenderer>()->Wrecked);
    // The wreck is solid where the car was.
    ASSERT_TRUE(physics->Raycast({0, 1, 0}, Vector3::Forward(), hit, 50.0f));
    // The ray meets a collider that may sit on a child of the wreck, so the comparison is made at
    // the root of its hierarchy.
    EXPECT_EQ(hit.collider->GetObject()->GetTransform().Root(), &wreck->GetTransform());

    // Both go after a while (the wreck of a bullet kill, the explosion always).
    Frames(static_cast<int>((Health::kWreckLifetime + 0.5f) * 60));
    EXPECT_TRUE(Roots("Car Wreck").empty());
    EXPECT_TRUE(Roots("Car Explosion").empty());
}

// Two of three cars leave in different ways, one shot and one despawned for its distance, and the
// count must drop by one for each.
TEST_F(HealthContentTest, ASpawnedCarCountsOffOnceHoweverItGoes) {
    Object* populationObject = world.CreateObject("Population");
    auto* population = populationObject->AddComponent<kit::PopulationController>();
    // With no attempts of its own the controller adds no cars during the frames below, so the
    // count depends only on the three calls to SpawnVehicle.
    population->SpawnAttempts = 0;
    Object* player = world.CreateObject("Player");
    population->SetPlayer(&player->GetTransform());
    population->SetLanes({kit::CityLane{{{-200, 0, 30}, {200, 0, 30}}}});
    population->VehicleTemplates = {car};
    world.CreateObject("Main Camera")->AddComponent<engine::Camera>();  // looks along +z

    // The second argument is the distance along the lane, which starts at x = -200: 190 puts this
    // car at x = -10, 5 puts the next at x = -195, and 230 puts the last at x = 30.
    Object* shot = population->SpawnVehicle(0, 190);
    Object* far = population->SpawnVehicle(0, 5);  // 195 m off, never on screen
    Object* stays = population->SpawnVehicle(0, 230);
    ASSERT_TRUE(shot && far && stays);
    EXPECT_EQ(population->VehicleCount(), 3);
    ASSERT_NE(far->GetComponent<DespawnWhenFar>(), nullptr);
    EXPECT_TRUE(far->GetComponent<DespawnWhenFar>()->vehicle);
    engine::Handle<Object> farHandle(far);

    Object* cabin = shot->GetTransform().Find("Cabin")->GetObject();
    // Three direct hits of 40 on a part: health goes 100, 60, 20, and the third destroys the car.
    for (int i = 0; i < 3; ++i) kit::Gun::ReportHit(*cabin, [] { kit::HitRecord r; r.Damage = 40; return r; }(), false);
    Frames(3);
    EXPECT_FALSE(farHandle);
    // 3 less the shot car and the far one is 1; a car counted off twice would give 0.
    EXPECT_EQ(population->VehicleCount(), 1);
    // Only the shot car leaves a wreck; the one despawned for its distance goes without passing
    // through Health::Damage.
    EXPECT_EQ(Roots("Car Wreck").size(), 1u);
}

TEST_F(HealthContentTest, TheFloatingBarShowsWhatABlowLeaves) {
    // The fighter stands at the origin, so the camera sees it centred from 6 m behind. The bar at
    // 2 m is higher than the camera at 1.6 m and so appears above the middle.
    world.CreateObject("Main Camera")->AddComponent<engine::Camera>()->GetTransform().SetPosition({0, 1.6f, -6});
    Object* fighter = world.CreateObject("Thug");
    auto* health = fighter->AddComponent<HealthManager>();
    health->Health = 50;
    health->HealthBarTemplate = loader.Template(world, "character_health_bar");
    // The manager's Start clones the bar during these frames; before them HealthBar is empty.
    Frames(2);
    engine::Image* fill = health->HealthBar.Get();
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->GetObject()->Name(), "Fill");
    EXPECT_EQ(fill->Fill, engine::FillMethod::Horizontal);
    health->OnHit(HitPacket(20));
    // 50 less 20 leaves 30, and 30 / 50 is 0.6.
    EXPECT_FLOAT_EQ(fill->FillAmount, 0.6f);
    // Over the fighter's head on screen: centred across, above the middle.
    auto* rect = fill->GetObject()->Parent()->GetComponent<engine::RectTransform>();
    EXPECT_NEAR(rect->AnchorMin.x, 0.5f, 1e-3f);
    EXPECT_GT(rect->AnchorMin.y, 0.5f);

    // Emptied by the killing blow, the bar of a dead fighter no longer floats over the body.
    auto bars = fighter->GetComponentsInChildren<CharacterHealthBarUI>();
    ASSERT_EQ(bars.size(), 1u);
    Frames(1);
    EXPECT_TRUE(bars[0]->IsOnScreen());
    // 30 less 40 is -10, so the fill becomes -10 / 50 = -0.2; the check below therefore asks for
    // zero or less.
    health->OnHit(HitPacket(40));
    EXPECT_LE(fill->FillAmount, 0.0f);
    Frames(1);
    EXPECT_FALSE(bars[0]->IsOnScreen());
    auto* canvas = bars[0]->GetComponent<engine::Canvas>();
    // Either way of hiding it will do: the canvas switched off or the fill image switched off.
    EXPECT_TRUE((canvas && !canvas->Enabled()) || !fill->Enabled()) << "nothing of it is drawn";
}

}  // namespace
}  // namespace game
