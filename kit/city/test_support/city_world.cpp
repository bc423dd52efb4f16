/*
 * Builds a playable city in memory for tests. The constructor works in a fixed order: it adds the
 * systems, makes the layout, turns it into static colliders, builds the navigation mesh from both,
 * and then creates the templates, the hero and the population controller that ties them together.
 * The layout is the shared source: colliders, navigation volumes, the hero's place and the traffic
 * lanes are derived from it. After that nothing moves until Run ticks the world.
 */
#include "kit/city/test_support/city_world.h"

#include <cstdlib>

#include "engine/animation/animator.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/physics/physics_components.h"
#include "kit/city/city_walker.h"
#include "kit/city/navigation_geometry.h"
#include "kit/city/traffic_car.h"

namespace kit::test {

using engine::Object;
using engine::Quaternion;
using engine::Vector3;

// The environment variable wins over the source folder fixed at compile time; with neither, the
// path is relative to the working directory.
std::string ContentDir() {
    if (const char* dir = std::getenv("TETHER_CONTENT")) return dir;
#ifdef TETHER_SOURCE_DIR
    return std::string(TETHER_SOURCE_DIR) + "/content";
#else
    return "content";
#endif
}

namespace {

// An unknown layer name gives layer 0 instead of a negative index, so a layer table lacking the
// name still yields a usable object.
int LayerOf(engine::PhysicsSystem& physics, std::string_view name) {
    const int layer = physics.NameToLayer(name);
    return layer < 0 ? 0 : layer;
}

}  // namespace

Object* MakePedestrianTemplate(engine::World& world, bool animation) {
    Object* t = world.CreateObjectUnderConstruction("Pedestrian", nullptr);
    // A world without a physics system is accepted; the template then keeps the layer it was
    // created with.
    if (auto* physics = engine::PhysicsSystem::Of(world)) t->SetLayer(LayerOf(*physics, "Pedestrian"));
    auto* capsule = t->AddComponent<engine::CapsuleCollider>();
    capsule->Radius = 0.3f;
    capsule->Height = 1.8f;
    // Half the height, so the capsule runs from 0 to 1.8 above the object's origin and a position
    // given to the object is where its feet stand.
    capsule->Center = {0, 0.9f, 0};
    auto* body = t->AddComponent<engine::Rigidbody>();
    body->IsKinematic = true;
    body->UseGravity = false;
    auto* agent = t->AddComponent<engine::NavMeshAgent>();
    agent->Speed = 1.4f;
    agent->Radius = 0.35f;
    agent->Height = 1.8f;
    agent->Acceleration = 4.0f;
    agent->AngularSpeed = 360.0f;
    if (animation) {
        auto* animator = t->AddComponent<engine::Animator>();
        animator->Controller = "pedestrian";
        animator->ApplyRootMotion = false;
    }
    t->AddComponent<CityWalker>();
    world.MakeTemplate(t);
    world.FinishConstruction(t);
    return t;
}

Object* MakeCarTemplate(engine::World& world) {
    Object* t = world.CreateObjectUnderConstruction("Car", nullptr);
    t->SetTag("Vehicle");
    if (auto* physics = engine::PhysicsSystem::Of(world)) t->SetLayer(LayerOf(*physics, "Vehicle"));
    auto* box = t->AddComponent<engine::BoxCollider>();
    box->Size = {1.9f, 1.5f, 4.4f};
    // The box spans 0 to 1.5 m above the origin, so the sweep another TrafficCar casts 0.9 m above
    // its lane meets it.
    box->Center = {0, 0.75f, 0};
    auto* body = t->AddComponent<engine::Rigidbody>();
    body->IsKinematic = true;
    body->UseGravity = false;
    body->Mass = 1200.0f;
    // Added after the Rigidbody, because TrafficCar::Awake looks for one and adds its own when it
    // finds none.
    t->AddComponent<TrafficCar>();
    world.MakeTemplate(t);
    world.FinishConstruction(t);
    return t;
}

CityWorld::CityWorld(const CityWorldOptions& options) {
    World.Time().fixedDeltaTime = options.FixedStep;
    const std::string content = ContentDir();
    Physics = &World.AddSystem<engine::PhysicsSystem>(engine::LoadLayerTable(content + "/physics/layers.json"));
    Navigation = &World.AddSystem<engine::NavigationSystem>(
        engine::NavigationSettings::Load(content + "/navigation/settings.json"));
    World.AddSystem<engine::AnimationSystem>(content + "/animators");

    Layout = MakeCityLayout(options.City);
    BuildStatic();
    // Kept by the navigation system and run at a rebuild, so it reads the layout and colliders as
    // they are then. It captures this, which ties it to the CityWorld's address; the class can't
    // be copied.
    Navigation->GeometrySource = [this](engine::World&, engine::NavBuildInput& input) {
        kit::CollectWalkableGeometry(*Physics, Navigation->Settings().WalkableLayers, input);
        const float curb = CityLayout::kCurb;
        for (const CityBox& b : Layout.Boxes) {
            switch (b.Piece) {
                case CityPiece::Sidewalk:
                    // Centred on the curb height and 1 m tall, the volume reaches half a metre
                    // above and below the pavement. The road's is 0.6 m tall around height 0, so
                    // it covers -0.3 to 0.3.
                    input.Volumes.push_back({{{b.Center.x, curb, b.Center.z}, {b.Size.x, 1.0f, b.Size.z}, b.Yaw}, "Ped"});
                    break;
                case CityPiece::Road:
                    input.Volumes.push_back({{{b.Center.x, 0.0f, b.Center.z}, {b.Size.x, 0.6f, b.Size.z}, b.Yaw}, "Road"});
                    break;
                case CityPiece::Building: input.Obstacles.push_back({b.Center, b.Size, b.Yaw}); break;
                default: break;
            }
        }
    };
    // Has to follow BuildStatic and the setting of GeometrySource, since the mesh is made from
    // what they supply.
    if (options.BuildNavigation) RebuildNavigation();

    PedestrianTemplate = MakePedestrianTemplate(World, options.Animation);
    CarTemplate = MakeCarTemplate(World);

    Hero = World.CreateObject("Hero");
    Hero->SetTag("Player");
    Hero->SetLayer(LayerOf(*Physics, "Player"));
    // Needs a layout with at least one spawn point; front() on an empty list is undefined.
    Hero->GetTransform().SetPosition(Layout.SpawnPoints.front());
    auto* capsule = Hero->AddComponent<engine::CapsuleCollider>();
    capsule->Radius = 0.35f;
    capsule->Height = 1.8f;
    capsule->Center = {0, 0.9f, 0};
    auto* body = Hero->AddComponent<engine::Rigidbody>();
    body->SetKinematic(true);

    Object* population = World.CreateObject("Population");
    Population = population->AddComponent<PopulationController>();
    Population->PedestrianTemplates = {PedestrianTemplate};
    Population->VehicleTemplates = {CarTemplate};
    Population->SetPlayer(&Hero->GetTransform());
    // Cars depend on these lanes: TrafficCar::FixedUpdate returns early while the network has
    // none.
    Population->SetLanes(Layout.Lanes);
}

// Reads Layout and Physics, so both must be set before the call.
void CityWorld::BuildStatic() {
    Object* root = World.CreateObject("City");
    for (const CityBox& b : Layout.Boxes) {
        // Staying null means the piece gets no collider. A road therefore enters the navigation
        // input as a volume only.
        const char* layer = nullptr;
        switch (b.Piece) {
            case CityPiece::Ground:
            case CityPiece::Sidewalk: layer = "Ground"; break;
            case CityPiece::Building: layer = "Building"; break;
            case CityPiece::CoverLow:
            case CityPiece::CoverTall: layer = "Cover"; break;
            default: break;  // roads are drawn on the ground; props are left out
        }
        if (!layer) continue;
        Object* o = World.CreateObjectUnderConstruction("Box", &root->GetTransform());
        o->SetLayer(LayerOf(*Physics, layer));
        o->GetTransform().SetPositionAndRotation(b.Center, Quaternion::Euler(0, b.Yaw, 0));
        o->AddComponent<engine::BoxCollider>()->Size = b.Size;
        World.FinishConstruction(o);
    }
    for (const CityBox& w : Layout.Walls) {
        Object* o = World.CreateObjectUnderConstruction("Wall", &root->GetTransform());
        o->SetLayer(LayerOf(*Physics, "Boundary"));
        o->GetTransform().SetPosition(w.Center);
        o->AddComponent<engine::BoxCollider>()->Size = w.Size;
        World.FinishConstruction(o);
    }
}

void CityWorld::RebuildNavigation() { Navigation->Rebuild(World); }

void CityWorld::Run(float seconds, float frameTime) {
    // Adding a half rounds to the nearest frame: 1 s at 1/30 s gives about 30.5, cut to 30, where
    // a quotient just under 30 would otherwise lose a frame. A time shorter than half a frame runs
    // none, and frameTime must be above zero.
    const int frames = static_cast<int>(seconds / frameTime + 0.5f);
    for (int i = 0; i < frames; ++i) World.Tick(frameTime);
}

// The point is at the feet, as the capsule starts at the origin. Traffic brakes for the person
// only if the layer is in the controller's HumanMask, which TrafficCar uses for its people sweep.
Object* CityWorld::AddPerson(const Vector3& at, std::string_view layer) {
    Object* o = World.CreateObject("Person");
    o->SetLayer(LayerOf(*Physics, layer));
    o->GetTransform().SetPosition(at);
    auto* capsule = o->AddComponent<engine::CapsuleCollider>();
    capsule->Radius = 0.3f;
    capsule->Height = 1.8f;
    capsule->Center = {0, 0.9f, 0};
    return o;
}

}  // namespace kit::test
