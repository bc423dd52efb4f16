/*
 * Builds a small world in code and steps it by hand for the character tests. The constructor sets
 * the physics step and adds the content systems before the ground, because layer lookups go
 * through Physics, and then bakes the navigation mesh from a callback that reads the members again
 * on each rebuild. Tests place objects in that world and advance it with fixed frames, during
 * which MoveDriver and TestCar push their bodies along.
 */
#include "game/npc/test_support/street_yard.h"

#include "engine/audio/audio_source.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/rigidbody.h"
#include "game/npc/ground_locomotion.h"
#include "kit/city/navigation_geometry.h"

namespace game::test {

using engine::Object;
using engine::Vector3;

void MoveDriver::Update() {
    auto* body = GetComponent<GroundLocomotion>();
    if (!body) return;
    // The counter is compared around Move to learn whether this very call played a step, so one
    // call notes one clip at most.
    const int before = body->Footsteps();
    body->Move(Velocity, Crouch, Jump);
    if (body->Footsteps() != before)
        if (auto* source = GetComponent<engine::AudioSource>()) Footsteps.push_back(source->Clip.Name);
}

void TestCar::FixedUpdate() {
    if (auto* body = GetComponent<engine::Rigidbody>())
        body->MovePosition(body->position() + Velocity * GetWorld().Time().fixedDeltaTime);
}

void AddCharacterBody(Object& o, float mass, float radius) {
    o.AddComponent<engine::Rigidbody>()->Mass = mass;
    auto* capsule = o.AddComponent<engine::CapsuleCollider>();
    // Half the 1.8 m height, which puts the capsule's lowest point on the origin.
    capsule->Center = {0, 0.9f, 0};
    capsule->Radius = radius;
    capsule->Height = 1.8f;
}

StreetYard::StreetYard() {
    World.Time().fixedDeltaTime = kFixedStep;
    Physics = &AddContentPhysics(World);
    Navigation = &AddContentNavigation(World);
    AddContentAnimation(World);
    Audio = &AddSilentAudio(World);

    Ground = World.CreateObject("Ground");
    Ground->SetLayer(Layer("Ground"));
    // The box is 1 m thick, so a centre at -0.5 leaves its top face at y = 0.
    Ground->GetTransform().SetPosition({0, -0.5f, 0});
    Ground->AddComponent<engine::BoxCollider>()->Size = {2 * kHalf, 1, 2 * kHalf};

    Navigation->GeometrySource = [this](engine::World&, engine::NavBuildInput& input) {
        kit::CollectWalkableGeometry(*Physics, Navigation->Settings().WalkableLayers, input);
        // Centre x -10 with width 20 covers x -20..0; the road volume mirrors it over 0..20, so
        // the two meet at x = 0.
        input.Volumes.push_back({{{-kHalf / 2, 0, 0}, {kHalf, 2, 2 * kHalf}, 0}, "Ped"});
        input.Volumes.push_back({{{kHalf / 2, 0, 0}, {kHalf, 2, 2 * kHalf}, 0}, "Road"});
    };
    RebuildNavigation();
}

// An unknown name falls back to layer 0, which keeps shifts such as 1u << Layer(name) defined.
int StreetYard::Layer(const char* name) const {
    const int layer = Physics->NameToLayer(name);
    return layer < 0 ? 0 : layer;
}

Object* StreetYard::AddCar(const Vector3& at, const Vector3& velocity, const std::string& tag) {
    Object* o = World.CreateObjectUnderConstruction("Car", nullptr);
    o->SetTag(tag);
    o->SetLayer(Layer("Vehicle"));
    o->GetTransform().SetPosition(at);
    auto* box = o->AddComponent<engine::BoxCollider>();
    box->Size = {1.9f, 1.5f, 4.4f};
    box->Center = {0, 0.75f, 0};
    auto* body = o->AddComponent<engine::Rigidbody>();
    body->IsKinematic = true;
    body->UseGravity = false;
    o->AddComponent<TestCar>()->Velocity = velocity;
    World.FinishConstruction(o);
    return o;
}

Object* StreetYard::AddBox(const Vector3& center, const Vector3& size) {
    Object* o = World.CreateObject("Box");
    o->SetLayer(Layer("Building"));
    o->GetTransform().SetPosition(center);
    o->AddComponent<engine::BoxCollider>()->Size = size;
    return o;
}

Object* StreetYard::AddCeiling(float x0, float x1, float z0, float z1, float height) {
    // The slab is 0.5 m thick, so its centre lies 0.25 m over the underside: height 1.2 gives
    // centre 1.45.
    return AddBox({(x0 + x1) / 2, height + 0.25f, (z0 + z1) / 2}, {x1 - x0, 0.5f, z1 - z0});
}

void StreetYard::RebuildNavigation() { Navigation->Rebuild(World); }

void StreetYard::Run(float seconds) {
    // Rounds to the nearest whole frame, so 0.2 s gives 12 frames even if the float division lands
    // just under 12.
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) World.Tick(kFrame);
}

int StreetYard::ActiveVoices() { return Audio->System().Mixer().ActiveVoices(); }

}  // namespace game::test
