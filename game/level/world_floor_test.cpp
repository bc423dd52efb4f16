/*
 * Drops bodies far below a slab of ground and checks what the floor system does with them. The
 * yard sets up physics, the system and the slab, then ticks the world so that the system finds its
 * floor and handles the fallen bodies in the same look. The hero must return, the crate must go
 * and the ball above the floor must stay.
 */
#include "game/level/world_floor.h"

#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"

using namespace engine;

namespace {

// A slab of ground 5 m down, the floor system, and falling bodies.
struct Yard {
    World world;
    game::WorldFloor* floor = nullptr;
    Yard() {
        world.AddSystem<PhysicsSystem>(LayerTable{});
        floor = &world.AddSystem<game::WorldFloor>();
        Object* ground = world.CreateObjectUnderConstruction("Ground", nullptr);
        ground->GetTransform().SetPosition({0, -5, 0});
        // One metre thick around -5, so its underside, the lowest ground, is at -5.5.
        ground->AddComponent<BoxCollider>()->Size = {50, 1, 50};
        world.FinishConstruction(ground);
    }
    Object* Body(const char* name, const char* tag, Vector3 at) {
        Object* o = world.CreateObjectUnderConstruction(name, nullptr);
        if (*tag) o->SetTag(tag);
        o->GetTransform().SetPosition(at);
        o->AddComponent<SphereCollider>();
        o->AddComponent<Rigidbody>();
        world.FinishConstruction(o);
        return o;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) world.Tick(1.0f / 60.0f);
    }
};

}  // namespace

TEST(WorldFloor, TheHeroComesBackToTheGroundAndOthersGoAway) {
    Yard y;
    Object* hero = y.Body("Hero", "Player", {3, -300, 4});
    Object* prop = y.Body("Crate", "", {0, -300, 0});
    Object* resting = y.Body("Ball", "", {0, -4, 0});
    // The system looks when the frame count divides by 30, and any 31 frames in a row include such
    // a frame.
    y.Run(31);
    ASSERT_TRUE(y.floor->Floor().has_value());
    EXPECT_NEAR(*y.floor->Floor(), -5.5f - game::WorldFloor::kDepth, 1e-3f) << "100 m under the lowest ground";
    // The return starts from -105.5 + 100 = -5.5 at the hero's own x and z, just above this limit.
    EXPECT_GT(hero->GetTransform().Position().y, -6.0f) << "back at the ground's height";
    EXPECT_NEAR(hero->GetTransform().Position().x, 3.0f, 1e-3f);
    EXPECT_TRUE(prop->IsDestroyed() || prop->IsDestroyQueued());
    EXPECT_FALSE(resting->IsDestroyQueued()) << "a body above the floor is left alone";
    // Still one if a second look falls within the run, since the hero is above the floor by then.
    EXPECT_EQ(y.floor->HeroReturns(), 1);
    EXPECT_EQ(y.floor->Removed(), 1);
    EXPECT_EQ(y.world.ComponentFaults(), 0);
}
