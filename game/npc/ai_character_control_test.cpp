// The ordinary pedestrian on a small street built in code: wandering on sidewalk ground, the
// fright and its cool-down, being run over, and the ragdoll death with its sound, removal and
// population count.

#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/content/content_loader.h"
#include "engine/physics/physics_components.h"
#include "engine/render/render_components.h"
#include "game/combat/despawn_when_far.h"
#include "game/npc/pedestrian_setup.h"
#include "game/police/wanted_star_caller.h"
#include "kit/character/combat_components.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/collider.h"
#include "engine/physics/ragdoll_skeleton.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/figure_renderer.h"
#include "game/npc/ai_character_control.h"
#include "game/npc/test_support/pedestrian_scene.h"
#include "game/npc/third_person_character.h"
#include "kit/character/character_health.h"
#include "kit/city/population_controller.h"

using namespace engine;
using game::AICharacterControl;
using game::ThirdPersonCharacter;
using game::test::PedestrianScene;
using game::test::ContentDir;

namespace {

// Area of the mesh point nearest to p, searched within 1 m over all areas; -1 when no mesh lies
// that close, so a point off the mesh fails a comparison with a real area.
int AreaAt(World& world, const Vector3& p) {
    Navigation::NavHit hit;
    if (!Navigation::SamplePosition(world, p, hit, 1.0f, Navigation::AllAreas)) return -1;
    return hit.area;
}

float Flat(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

TEST(AICharacterControl, WandersFromPointToPointOnSidewalkGround) {
    PedestrianScene scene;
    const int ped = Navigation::GetAreaFromName(scene.World, "Ped");
    // A missing area must stop the test here: if its index came back as -1 it would equal AreaAt's
    // answer for a point off the mesh, and the destination check would pass for nothing.
    ASSERT_GE(ped, 0);
    const Vector3 start{-10, 0, 0};
    Object* o = scene.AddPedestrian(start);
    scene.Frame();
    auto* ai = o->GetComponent<AICharacterControl>();
    NavMeshAgent* agent = ai->agent();
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(ai->character(), o->GetComponent<ThirdPersonCharacter>());
    EXPECT_FALSE(agent->GetUpdateRotation()) << "the locomotion turns the body";
    EXPECT_FALSE(agent->GetUpdatePosition()) << "root motion carries the body; the agent follows it";
    EXPECT_FALSE(o->GetComponentInChildren<RagdollSkeleton>()->IsRagdoll());

    std::set<std::pair<int, int>> destinations;
    float walked = 0, farthest = 0;
    Vector3 last = o->GetTransform().Position();
    for (int i = 0; i < 60 * 40; ++i) {
        scene.Frame();
        const Vector3 p = o->GetTransform().Position();
        walked += Flat(p, last);
        last = p;
        farthest = std::max(farthest, Flat(p, start));
        const Vector3 d = agent->destination();
        // Destinations are keyed in tenths of a metre, so x = -10.04 becomes -100 and the same
        // goal seen over many frames counts once. insert reports true only for a new key, so the
        // area lookup runs once per goal.
        if (destinations.insert({static_cast<int>(std::lround(d.x * 10)), static_cast<int>(std::lround(d.z * 10))}).second) {
            EXPECT_EQ(AreaAt(scene.World, d), ped) << "destination " << d.x << ", " << d.z;
        }
        ASSERT_LT(p.x, 0.5f) << "walked onto the road at frame " << i;
        ASSERT_GT(p.y, -0.3f) << "fell through the ground";
    }
    // The mesh's box: 40 m by 40 m of ground, give or take the agent radius at the rim.
    EXPECT_NEAR(ai->BoundsSize(), std::sqrt(2.0f) * 40.0f, 3.0f);
    EXPECT_GE(destinations.size(), 4u) << "a new destination each time one is reached";
    EXPECT_GT(walked, 15.0f);
    // walked alone could come from pacing on the spot; the farthest point rules that out.
    EXPECT_GT(farthest, 4.0f);
    EXPECT_EQ(scene.World.ComponentFaults(), 0);

    // A webbed pedestrian's agent is switched off: the pedestrian step leaves the body alone.
    auto* locomotion = o->GetComponent<ThirdPersonCharacter>();
    // The body may be standing or turning at this moment, so up to 10 s are allowed for it to
    // walk. Starting from a forward amount near zero, the unchanged check below would prove
    // little.
    for (int i = 0; i < 600 && locomotion->ForwardAmount() < 0.2f; ++i) scene.Frame();
    ASSERT_GE(locomotion->ForwardAmount(), 0.2f) << "walking when the web strikes";
    agent->SetEnabled(false);
    const float forward = locomotion->ForwardAmount(), turn = locomotion->TurnAmount();
    scene.Run(3);
    // Exact equality is meant: the amounts must stay as they were, neither driven on nor eased to
    // zero.
    EXPECT_EQ(locomotion->ForwardAmount(), forward);
    EXPECT_EQ(locomotion->TurnAmount(), turn);
    EXPECT_EQ(scene.World.ComponentFaults(), 0);
}

TEST(AICharacterControl, FrightRunsAtScaredSpeedForThreeScaledSeconds) {
    PedestrianScene scene;
    Object* o = scene.AddPedestrian({-10, 0, 0});
    scene.Frame();
    auto* ai = o->GetComponent<AICharacterControl>();
    NavMeshAgent* agent = ai->agent();
    ASSERT_NE(agent, nullptr);
    const float normal = agent->GetSpeed();
    ASSERT_LT(normal, 3.0f);

    ai->ScareOff();
    EXPECT_FLOAT_EQ(agent->GetSpeed(), 3.5f);
    EXPECT_TRUE(ai->IsInvoking("CoolDown"));
    scene.Run(1.0f);
    // Frozen time does not count towards the fright.
    scene.World.SetTimeScale(0);
    scene.Run(5.0f);
    scene.World.SetTimeScale(1);
    // Scaled time now reaches 1.0 + 1.9 = 2.9 s, just short of three; the next 0.2 s takes it to
    // 3.1 and ends the fright.
    scene.Run(1.9f);
    EXPECT_FLOAT_EQ(agent->GetSpeed(), 3.5f);
    scene.Run(0.2f);
    EXPECT_FLOAT_EQ(agent->GetSpeed(), normal);
    EXPECT_FALSE(ai->IsScared());

    // A second blow during a fright runs the full time again from that blow, and the speed to
    // return to is still the one from before the first.
    ai->ScareOff();
    scene.Run(2.0f);
    ai->ScareOff();
    // Had the second blow stored the current speed, 3.5 would be kept as normal and the pedestrian
    // would run for ever.
    EXPECT_FLOAT_EQ(ai->NormalSpeed(), normal);
    scene.Run(2.0f);
    EXPECT_FLOAT_EQ(agent->GetSpeed(), 3.5f) << "4 s after the first blow, 2 s after the second";
    scene.Run(1.1f);
    EXPECT_FLOAT_EQ(agent->GetSpeed(), normal);

    // The named scheduled call is what ends it.
    ai->ScareOff();
    ai->CancelInvoke("CoolDown");
    scene.Run(4.0f);
    // Four seconds pass with the call cancelled and the speed still holds, so no other timer ends
    // a fright; sending the same name by hand does.
    EXPECT_FLOAT_EQ(agent->GetSpeed(), 3.5f);
    o->SendMessage("CoolDown");
    EXPECT_FLOAT_EQ(agent->GetSpeed(), normal);
    EXPECT_EQ(scene.World.ComponentFaults(), 0);
}

// One mover per body: root motion alone carries the pedestrian and its agent follows, so the ground
// it covers is what its walk shows ("Forward" x the walk's 3 m/s root speed) and the agent never
// drifts from it. Calm it walks; frightened it runs faster, still below the hero's 5.5 m/s run.
TEST(AICharacterControl, RootMotionAloneCarriesTheBodyAndTheAgentFollows) {
    // lowest and highest bound the average speed measured over two seconds. Near and far cases
    // share the same bounds, because stepping less often must not change the pace.
    struct Case {
        const char* name;
        bool scared;
        float lowest, highest;  // ground speed [m/s]
        bool far;               // far from the player: steers every other frame, its agent steps every fourth
    };
    for (const Case c : {Case{"calm", false, 1.0f, 1.6f, false}, Case{"frightened", true, 2.4f, 3.3f, false},
                         Case{"calm, far", false, 1.0f, 1.6f, true}, Case{"frightened, far", true, 2.4f, 3.3f, true}}) {
        SCOPED_TRACE(c.name);
        PedestrianScene scene;
        Object* o = scene.AddPedestrian({-10, 0, -15});
        scene.Frame();
        auto* ai = o->GetComponent<AICharacterControl>();
        NavMeshAgent* agent = ai->agent();
        ASSERT_NE(agent, nullptr);
        agent->SetFar(c.far);
        // A long straight walk up the sidewalk, with no wandering off on the way.
        scene.Run(0.5f);
        agent->SetDestination({-10, 0, 18});
        if (c.scared) ai->ScareOff();
        // Time to get up to pace before measuring. With the 120 frames below it makes 2.6 s, so
        // the whole measurement still falls within the 3 s fright.
        scene.Run(0.6f);
        auto* animator = o->GetComponent<Animator>();
        float walked = 0, shown = 0, drift = 0;
        Vector3 last = o->GetTransform().Position();
        const int frames = 120;
        for (int i = 0; i < frames; ++i) {
            scene.Frame();
            const Vector3 p = o->GetTransform().Position();
            walked += Flat(p, last);
            last = p;
            // Adds the speed that the animation shows, so a Forward of 0.45 counts as 1.35 m/s;
            // dividing by the frames gives the average to set against the ground covered.
            shown += animator->GetFloat("Forward") * 3.0f;
            // The worst frame counts, since an average could hide a brief jump. With its own
            // position updates off, the agent's simulated position can part from the body's.
            drift = std::max(drift, Flat(agent->nextPosition(), p));
        }
        const float speed = walked * 60.0f / frames;
        EXPECT_GT(speed, c.lowest);
        EXPECT_LT(speed, c.highest);
        EXPECT_NEAR(shown / frames, speed, 0.25f) << "the walk shown is the ground covered";
        // A far agent steps every fourth frame, in which time a body at 3.3 m/s covers 0.22 m,
        // hence the wider limit.
        EXPECT_LT(drift, c.far ? 0.4f : 0.3f) << "the agent stays with the body";
        // And it gets there, along the sidewalk.
        const Vector3 end{-10, 0, 18};
        // About 33 m in all; at the slowest accepted 1 m/s the 40 s allowed are enough even after
        // the fright has worn off.
        for (int i = 0; i < 60 * 40 && Flat(o->GetTransform().Position(), end) > 1.0f; ++i) {
            scene.Frame();
            ASSERT_LT(o->GetTransform().Position().x, 0.5f) << "walked onto the road at frame " << i;
        }
        EXPECT_LT(Flat(o->GetTransform().Position(), end), 1.0f);
        EXPECT_EQ(scene.World.ComponentFaults(), 0);
    }
}

struct VehicleCase {
    const char* name;
    float speed;
    const char* tag;
    bool killed;
};

// GoogleTest finds this by argument-dependent lookup and prints the name; without it a failure
// would show the struct's raw bytes. It must stay in the struct's own namespace.
void PrintTo(const VehicleCase& c, std::ostream* os) { *os << c.name; }

class RunOver : public ::testing::TestWithParam<VehicleCase> {};

TEST_P(RunOver, OnlyAVehicleFasterThanTenMetresASecondKills) {
    const VehicleCase& c = GetParam();
    PedestrianScene scene;
    Object* o = scene.AddPedestrian({-5, 0, 0});
    scene.Frame();
    ASSERT_NE(o->GetComponent<AICharacterControl>(), nullptr);
    Handle<Object> pedestrian(o);
    // The car comes along z, its front 1 m short of where the pedestrian stands.
    const Vector3 at = o->GetTransform().Position();
    // The centre is 3.5 m back, so the front reaches 2.5 m ahead of it. Even at 6 m/s the last
    // metre takes 10 frames, well inside the 30 below.
    scene.AddCar({at.x, 0, at.z - 3.5f}, {0, 0, c.speed}, c.tag);
    bool dead = false;
    for (int i = 0; i < 30 && !dead; ++i) {
        scene.Frame();
        // The AI component goes when the ragdoll takes over, while the object itself stays for
        // another 10 s; its absence therefore marks death.
        dead = !o->GetComponent<AICharacterControl>();
    }
    EXPECT_EQ(dead, c.killed);
    if (c.killed) {
        EXPECT_TRUE(o->GetComponentInChildren<RagdollSkeleton>()->IsRagdoll());
        scene.Run(9.5f);
        EXPECT_TRUE(pedestrian) << "the body lies for 10 s";
        scene.Run(0.6f);
        EXPECT_FALSE(pedestrian) << "and is then removed";
    } else {
        EXPECT_FALSE(o->GetComponentInChildren<RagdollSkeleton>()->IsRagdoll());
        // Longer than the 10 s removal delay, so a survivor wrongly scheduled for removal would be
        // gone by now.
        scene.Run(11);
        EXPECT_TRUE(pedestrian);
    }
    EXPECT_EQ(scene.World.ComponentFaults(), 0);
}

// 10 and 10.5 straddle the strict limit; the untagged case at 20 m/s shows that speed alone does
// not kill. The names become test name suffixes, so they hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Speeds, RunOver,
                         ::testing::Values(VehicleCase{"Slow", 6.0f, "Vehicle", false},
                                           VehicleCase{"ExactlyTen", 10.0f, "Vehicle", false},
                                           VehicleCase{"TenAndAHalf", 10.5f, "Vehicle", true},
                                           VehicleCase{"FastButNoVehicle", 20.0f, "Untagged", false}),
                         [](const auto& c) { return std::string(c.param.name); });

struct DeathCase {
    const char* name;
    void (*kill)(Object&);
};

void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.name; }

class RagdollDeath : public ::testing::TestWithParam<DeathCase> {};

TEST_P(RagdollDeath, GoesLimpScreamsOnceAndIsGoneTenSecondsLaterCountedOffOnce) {
    PedestrianScene scene;
    Object* tmpl = scene.MakePedestrianTemplate();
    Object* populationObject = scene.World.CreateObject("Population");
    auto* population = populationObject->AddComponent<kit::PopulationController>();
    population->PedestrianTemplates = {tmpl};
    // No traffic, which might run someone over and disturb the counts of pedestrians and voices.
    population->MaxVehicles = 0;
    Object* o = population->SpawnPedestrian({-5, 0, 0});
    // The second pedestrian makes the count go from 2 to 1 rather than to 0, and shows at the end
    // that one death leaves others alone.
    Object* other = population->SpawnPedestrian({-15, 0, 10});
    ASSERT_NE(o, nullptr);
    ASSERT_NE(other, nullptr);
    scene.Run(0.5f);
    ASSERT_EQ(population->PedestrianCount(), 2);
    ASSERT_EQ(scene.ActiveVoices(), 0);
    // After the body is removed only this handle may be asked about it; o, skeleton and figure
    // must not be used by then.
    Handle<Object> body(o);
    auto* skeleton = o->GetComponentInChildren<RagdollSkeleton>();
    auto* figure = o->GetComponent<FigureRenderer>();
    const int pelvis = skeleton->FindBone("Pelvis");
    const float standingPelvis = skeleton->BonePosition(pelvis).y;

    // Death asked for three times in one frame is one death.
    GetParam().kill(*o);
    GetParam().kill(*o);
    // The repeats come by the same way and by message. A second pass would show as two voices or
    // as a count of 0.
    o->SendMessage("OnDeath");

    EXPECT_TRUE(o->GetComponent<Rigidbody>()->IsKinematic);
    EXPECT_TRUE(o->GetComponent<Collider>()->IsTrigger);
    EXPECT_FALSE(o->GetComponent<Animator>()->Enabled());
    EXPECT_FALSE(o->GetComponent<ThirdPersonCharacter>()->Enabled());
    EXPECT_TRUE(skeleton->IsRagdoll());
    const std::string clip = o->GetComponent<AudioSource>()->Clip.Name;
    EXPECT_TRUE(clip == "scream_1" || clip == "scream_2") << clip;
    EXPECT_EQ(scene.ActiveVoices(), 1);
    EXPECT_EQ(population->PedestrianCount(), 1) << "counted off at death, once";

    scene.Frame();
    EXPECT_EQ(o->GetComponent<AICharacterControl>(), nullptr);
    EXPECT_EQ(o->GetComponentInChildren<NavMeshAgent>(), nullptr);

    // Drawn from the falling bones, not from the animator.
    ASSERT_TRUE(figure->BoneSource);
    scene.Run(2.0f);
    FigureBones bones;
    float ground = 0;
    ASSERT_TRUE(figure->BoneSource(bones, ground));
    EXPECT_NEAR((bones[FigureBone::Pelvis].Position - skeleton->BonePosition(pelvis)).Magnitude(), 0, 1e-4f);
    EXPECT_LT(skeleton->BonePosition(pelvis).y, standingPelvis - 0.4f) << "the body has collapsed";

    // One frame, 2.0 s and 7.4 s make about 9.4 s, still before the 10 s removal; 0.7 s more
    // passes it.
    scene.Run(7.4f);
    EXPECT_TRUE(body);
    scene.Run(0.7f);
    EXPECT_FALSE(body);
    EXPECT_EQ(population->PedestrianCount(), 1) << "its removal does not count it off again";
    EXPECT_NE(other->GetComponent<AICharacterControl>(), nullptr);
    EXPECT_EQ(scene.World.ComponentFaults(), 0);
}

// Three entrances to one death: the direct call, the message and the kit's health ended through
// Kill. Each must give the same result, so all run the same test.
INSTANTIATE_TEST_SUITE_P(
    Ways, RagdollDeath,
    ::testing::Values(DeathCase{"WebPull", [](Object& o) { o.GetComponent<AICharacterControl>()->StartRagdoll(); }},
                      DeathCase{"DeathMessage", [](Object& o) { o.SendMessage("OnDeath"); }},
                      DeathCase{"KitHealth", [](Object& o) {
                                    o.GetComponent<kit::CharacterHealth>()->Kill();
                                }}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(AICharacterControl, ContentTemplateIsAWorkingPedestrian) {
    // Component types are registered before any content is loaded, so that the template's
    // components can be created from it.
    auto& registry = ComponentRegistry::Instance();
    registry.Register<Animator>();
    registry.Register<AudioSource>();
    RegisterRenderComponents();
    RegisterPhysicsComponents();
    RegisterNavigationComponents();
    kit::RegisterCombatComponents();
    registry.Register<game::DespawnWhenFar>();
    registry.Register<game::WantedStarCaller>();
    game::InstallPedestrians();

    PedestrianScene scene;
    ContentLoader content(ContentDir());
    content.LoadBuildList();
    Object* tmpl = content.Template(scene.World, "pedestrian");
    ASSERT_NE(tmpl, nullptr);
    const Vector3 start{-10, 0, 0};
    Object* o = scene.World.Instantiate(*tmpl, start, Quaternion::Identity());
    Handle<Object> body(o);
    auto* ai = o->GetComponent<AICharacterControl>();
    ASSERT_NE(ai, nullptr);
    ASSERT_NE(ai->playerRoot.Get(), nullptr);
    // Instantiating must redirect the reference to the copy's own ragdoll; one still pointing into
    // the template would have another parent.
    EXPECT_EQ(ai->playerRoot->GetObject()->Parent(), o);
    EXPECT_EQ(ai->deathSoundClips.size(), 2u);
    // The mask has one bit per area: were Ped area 3, this would be 8, which shuts out all other
    // areas.
    EXPECT_EQ(o->GetComponent<NavMeshAgent>()->AreaMask, 1 << Navigation::GetAreaFromName(scene.World, "Ped"));

    scene.Run(15);
    EXPECT_TRUE(o->GetComponent<ThirdPersonCharacter>()->IsGrounded());
    EXPECT_GT(Flat(o->GetTransform().Position(), start), 3.0f);
    EXPECT_LT(o->GetTransform().Position().x, 0.5f) << "stays on the sidewalk";
    EXPECT_FALSE(o->GetComponentInChildren<RagdollSkeleton>(true)->IsRagdoll());

    o->SendMessage("OnDeath");
    EXPECT_TRUE(o->GetComponentInChildren<RagdollSkeleton>()->IsRagdoll());
    EXPECT_EQ(scene.ActiveVoices(), 1);
    scene.Run(10.1f);
    EXPECT_FALSE(body);
    EXPECT_EQ(scene.World.ComponentFaults(), 0);
}
