/*
 * Exercises the population controller inside a small simulated city, from spawn rules and caps to
 * counting and crowd detail. Each test builds its own CityWorld, sets the controller's public
 * fields, spawns through the controller or lets time pass with Run, and then reads the counts or
 * agents back. Live recounts the PopulationMember components in the world, and ExpectCounts holds
 * the controller's counters against that recount, so a counter that drifts from the objects shows
 * up. Colliders, deferred destruction and the controller's own rounds take effect only while time
 * runs, so the order of changes, runs and checks matters.
 */
#include "kit/city/population_controller.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/render/camera.h"
#include "kit/city/test_support/city_world.h"

namespace kit {
namespace {

using engine::Object;
using engine::Vector3;
using test::CityWorld;

// Stands in for the game's clean-up component: counts its object off at every "OnDeath" (on the
// pedestrians only, so the cars show the death message alone is enough).
class CountOffOnDeath final : public engine::Component {
    TETHER_COMPONENT(CountOffOnDeath)
public:
    // The controller is looked up when the message arrives rather than stored, and the call is
    // skipped when the world has none. The result is ignored because a repeated death message is
    // expected to count nothing.
    void OnDeath() {
        if (auto* pc = PopulationController::Instance(GetWorld())) pc->CountOff(*GetObject());
    }
    // Registers the handler under the message's name, which is how SendMessage("OnDeath") finds
    // it.
    static void DescribeMethods(engine::MethodTable& t) { t.Add("OnDeath", &CountOffOnDeath::OnDeath); }
};

// One tally per kind, filled from the objects themselves and so independent of the controller's
// counters.
struct Census {
    int Pedestrians = 0, Vehicles = 0, Police = 0;
};

// What the counts should be: live members not yet counted off.
Census Live(engine::World& world) {
    Census c;
    for (Object* o : world.Objects()) {
        auto* m = o->GetComponent<PopulationMember>();
        // Objects without a member were not counted to begin with, and a body left lying after a
        // count-off still has its member, so both have to be skipped.
        if (!m || m->CountedOff()) continue;
        // Each comparison adds 0 or 1, so a member raises exactly the tally of its own kind.
        c.Pedestrians += m->Kind() == PopulationKind::Pedestrian;
        c.Vehicles += m->Kind() == PopulationKind::Vehicle;
        c.Police += m->Kind() == PopulationKind::Police;
    }
    return c;
}

// Checks twice: the counters against the numbers the test expects, then the counters against a
// fresh recount. The second half still has force when a caller passes the controller's own count
// as the expected one, as the cap tests do.
void ExpectCounts(CityWorld& city, int pedestrians, int vehicles, int police) {
    PopulationController* pc = city.Population;
    EXPECT_EQ(pc->PedestrianCount(), pedestrians);
    EXPECT_EQ(pc->VehicleCount(), vehicles);
    EXPECT_EQ(pc->PoliceCount(), police);
    const Census live = Live(city.World);
    EXPECT_EQ(live.Pedestrians, pc->PedestrianCount());
    EXPECT_EQ(live.Vehicles, pc->VehicleCount());
    EXPECT_EQ(live.Police, pc->PoliceCount());
}

// Puts one person at a time beside a fixed point and asks the spawn rule about it. The layer
// decides first, then the distance.
TEST(PopulationController, APointWithAPersonWithin25MetresIsRefused) {
    CityWorld city(test::SmallCity());
    city.Population->MaxPedestrians = 0;  // nothing of its own in the way
    const Vector3 point = city.Layout.Blocks.back().Center;
    // Keep the hero out of the test's way.
    city.Hero->GetTransform().SetPosition(point + Vector3{300, 0, 300});
    struct Case {
        const char* layer;
        float distance;
        bool clear;
    };
    // The distances 24 and 27 lie on either side of the 25 m clearance. The last three layers are
    // not among HumanLayers, so even 3 m away they must not block the point.
    const Case cases[] = {
        {"Player", 24.0f, false},   {"Enemy", 20.0f, false},   {"Pedestrian", 10.0f, false},
        {"Police", 24.0f, false},   {"Pedestrian", 27.0f, true}, {"Vehicle", 3.0f, true},
        {"Default", 3.0f, true},    {"Building", 3.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layer) + " at " + std::to_string(c.distance) + " m");
        Object* person = city.AddPerson(point + Vector3{c.distance, 0, 0}, c.layer);
        // Two fixed steps let the new collider enter the physics world before the query; asked at
        // once, the rule could miss the person.
        city.Run(2 * city.World.Time().fixedDeltaTime);
        EXPECT_EQ(city.Population->IsClearForPedestrian(point), c.clear);
        city.World.DestroyImmediate(person);
        city.Run(2 * city.World.Time().fixedDeltaTime);
        // With the person gone the point must be clear again, which shows that the refusal came
        // from that person and that nothing carries over into the next case.
        EXPECT_TRUE(city.Population->IsClearForPedestrian(point));
    }
}

// Calls the single tries directly and checks where each clone lands, then hands the spawning back
// to the controller.
TEST(PopulationController, SpawnsOnPedGroundInTheRingUpToTheCapsAndNeverBesideSomebody) {
    CityWorld city(test::SmallCity());
    PopulationController& pc = *city.Population;
    pc.MaxPedestrians = 6;
    pc.MaxVehicles = 5;
    pc.SpawnClearance = 12.0f;  // a small city: leave room for a few
    pc.PedestrianMinRadius = 15.0f;
    pc.PedestrianMaxRadius = 70.0f;
    pc.VehicleMinRadius = 25.0f;
    pc.VehicleMaxRadius = 90.0f;
    pc.SpawnInterval = 1e9f;  // only the tries below
    const int ped = engine::Navigation::GetAreaFromName(city.World, "Ped");
    // The area index becomes a bit shift below, and a negative shift is undefined, so an unknown
    // area has to stop the test here.
    ASSERT_GE(ped, 0);
    const Vector3 hero = city.Hero->GetTransform().Position();

    int pedestrians = 0, vehicles = 0;
    // A try may fail for lack of a suitable spot, so the loop allows many and ends early once both
    // caps are met.
    for (int attempt = 0; attempt < 2000 && (pedestrians < 6 || vehicles < 5); ++attempt) {
        // Taken before the try, so that a new pedestrian is compared with those already there and
        // not with itself at distance zero.
        std::vector<Vector3> people;
        for (Object* o : city.World.Objects()) {
            // Templates are objects of the world too, but nobody stands at their position.
            if (o->IsTemplate()) continue;
            auto* m = o->GetComponent<PopulationMember>();
            if (o->CompareTag("Player") || (m && m->Kind() == PopulationKind::Pedestrian))
                people.push_back(o->GetTransform().Position());
        }
        if (Object* p = pc.TrySpawnPedestrian()) {
            ++pedestrians;
            const Vector3 at = p->GetTransform().Position();
            engine::Navigation::NavHit hit;
            // Only the "Ped" bit is in the mask, so a point on road ground fails unless pedestrian
            // ground lies within half a metre.
            ASSERT_TRUE(engine::Navigation::SamplePosition(city.World, at, hit, 0.5f, 1 << ped));
            // The ring is measured on the ground plane, so height is dropped from both points.
            const float d = Vector3::Distance({at.x, 0, at.z}, {hero.x, 0, hero.z});
            // The ring limits carry some tolerance: with radii of 15 and 70 m, a distance from
            // 14.5 to 78.5 m passes.
            EXPECT_GE(d, pc.PedestrianMinRadius - 0.5f);
            EXPECT_LE(d, pc.PedestrianMaxRadius + 8.5f);
            // The bound is the full SpawnClearance, not the clearance in use, so a pedestrian
            // placed under a narrowed clearance would fail here.
            for (const Vector3& other : people) EXPECT_GT(Vector3::Distance(at, other), pc.SpawnClearance);
        }
        if (Object* v = pc.TrySpawnVehicle()) {
            ++vehicles;
            EXPECT_TRUE(v->CompareTag("Vehicle"));
            const Vector3 at = v->GetTransform().Position();
            // The vehicle must stand on a lane to within a centimetre, not merely near the road.
            EXPECT_LT(pc.Lanes().Nearest(at).Distance, 0.01f);
            const float d = Vector3::Distance({at.x, 0, at.z}, {hero.x, 0, hero.z});
            EXPECT_GE(d, pc.VehicleMinRadius - 0.01f);
            EXPECT_LE(d, pc.VehicleMaxRadius + 0.01f);
        }
        city.Run(city.World.Time().fixedDeltaTime);  // new colliders join the physics world
    }
    EXPECT_EQ(pedestrians, 6);
    EXPECT_EQ(vehicles, 5);
    EXPECT_EQ(pc.TrySpawnPedestrian(), nullptr) << "over the cap";
    EXPECT_EQ(pc.TrySpawnVehicle(), nullptr) << "over the cap";
    ExpectCounts(city, 6, 5, 0);

    // Left to itself the controller keeps the caps filled.
    pc.SpawnInterval = 0.1f;
    city.World.Destroy(city.World.FindWithTag("Vehicle"));
    // Long enough for the destruction at the end of the frame, yet only half the new 0.1 s
    // interval, so the gap can be seen before it is filled.
    city.Run(0.05f);
    ExpectCounts(city, 6, 4, 0);
    // Twenty seconds leave room for about 200 rounds, enough for the random tries to find a free
    // stretch of lane.
    city.Run(20.0f);
    ExpectCounts(city, 6, 5, 0);
}

// MaxPedestrians governs the live count: a cap above what the ring holds at the full clearance
// still fills, the clearance in use narrowing (never below MinSpawnClearance) until the pavement's
// capacity; left at the full clearance the count stalls far below the cap, as it once did.
TEST(PopulationController, ACapAboveTheRoomAtFullClearanceStillFills) {
    struct Case {
        const char* name;
        int cap;
        float minClearance;
        bool fills;
    };
    // The second case sets the minimum equal to the full 25 m, which leaves nothing to narrow.
    // Both cases ask for 60 pedestrians, so the clearance alone explains the different outcome.
    for (const Case c : {Case{"narrowing", 60, 2.0f, true}, Case{"held at full clearance", 60, 25.0f, false}}) {
        SCOPED_TRACE(c.name);
        CityWorld city(test::SmallCity());
        PopulationController& pc = *city.Population;
        pc.MaxPedestrians = c.cap;
        pc.MaxVehicles = 0;
        pc.SpawnClearance = 25.0f;
        pc.MinSpawnClearance = c.minClearance;
        int reachedAt = -1;
        // Stops in the second the cap is reached. The clearance widens back after that, so running
        // on could spoil the check below that it is still narrowed.
        for (int second = 0; second < 60 && reachedAt < 0; ++second) {
            city.Run(1.0f);
            if (pc.PedestrianCount() == c.cap) reachedAt = second;
        }
        // The expected number is the controller's own count here, since the stalled case has no
        // exact figure; what is tested is the agreement with the recount.
        ExpectCounts(city, pc.PedestrianCount(), 0, 0);
        EXPECT_GE(pc.CurrentSpawnClearance(), c.minClearance);
        if (c.fills) {
            EXPECT_EQ(pc.PedestrianCount(), c.cap);
            EXPECT_LT(pc.CurrentSpawnClearance(), pc.SpawnClearance);
        } else {
            // Stalling means fewer than 30 of the 60 after a full minute.
            EXPECT_LT(pc.PedestrianCount(), c.cap / 2);
        }
    }
}

// MaxVehicles governs the live count too: a cap of a dozen fills the small city's lanes (which hold
// about 16 at this clearance), more tries a round coming while many are missing, and the count stays.
TEST(PopulationController, ARaisedVehicleCapFills) {
    CityWorld city(test::SmallCity());
    PopulationController& pc = *city.Population;
    pc.MaxPedestrians = 0;
    pc.MaxVehicles = 12;
    pc.VehicleMinRadius = 20.0f;
    pc.VehicleMaxRadius = 80.0f;
    pc.VehicleClearance = 6.0f;
    // One attempt a round and one round a second keep the base rate low, so filling the cap leans
    // on the extra tries made while many vehicles are missing.
    pc.SpawnAttempts = 1;
    pc.SpawnInterval = 1.0f;
    int reachedAt = -1;
    // Seconds count from 1, so a reachedAt above zero means success and the initial -1 means the
    // cap was not reached within a minute.
    for (int second = 1; second <= 60 && reachedAt < 0; ++second) {
        city.Run(1.0f);
        if (pc.VehicleCount() == 12) reachedAt = second;
    }
    ExpectCounts(city, 0, pc.VehicleCount(), 0);
    ASSERT_GT(reachedAt, 0) << "stalled at " << pc.VehicleCount();
    // Three more rounds show that a full cap is neither exceeded nor left short.
    city.Run(3.0f);
    ExpectCounts(city, 0, 12, 0);
}

// Removes spawned objects in many different ways and expects each removal to lower one count by
// exactly one, then checks objects the controller did not spawn and a scene change.
TEST(PopulationController, CountsEqualTheLiveObjectsHoweverTheyGo) {
    CityWorld city(test::SmallCity());
    PopulationController& pc = *city.Population;
    pc.MaxPedestrians = 100;
    pc.MaxVehicles = 100;
    pc.SetPlayer(nullptr);  // only the test's own spawns
    // Added to the template before the spawns below, so the clones made from it carry the
    // component.
    city.PedestrianTemplate->AddComponent<CountOffOnDeath>();

    std::vector<Object*> peds, cars;
    const Vector3 base = city.Layout.Blocks[0].Center;
    // The pedestrians stand one metre apart, far inside the clearance, which works because
    // SpawnPedestrian skips that rule.
    for (int i = 0; i < 10; ++i) peds.push_back(pc.SpawnPedestrian(base + Vector3{float(i), 0, 0}));
    // The lane index wraps round: with four lanes, cars 0, 4 and 8 would share lane 0.
    for (int i = 0; i < 10; ++i) cars.push_back(pc.SpawnVehicle(i % pc.Lanes().LaneCount(), 20.0f));
    for (Object* o : peds) ASSERT_NE(o, nullptr);
    for (Object* o : cars) ASSERT_NE(o, nullptr);
    ExpectCounts(city, 10, 10, 0);

    // Each way an object can go, applied to a pedestrian and to a car.
    struct Way {
        // A way gets the city as well as the object, since some ways need the world to destroy
        // things or time to pass before the count is read.
        const char* name;
        std::function<void(CityWorld&, Object*)> apply;
    };
    const Way ways[] = {
        {"destroyed at the end of the frame",
         [](CityWorld& c, Object* o) {
             c.World.Destroy(o);
             c.Run(0.05f);
         }},
        {"destroyed at once", [](CityWorld& c, Object* o) { c.World.DestroyImmediate(o); }},
        {"destroyed after a delay",
         [](CityWorld& c, Object* o) {
             // The delay is half a second and the run a full one, so the object is gone before the
             // counts are compared.
             c.World.Destroy(o, 0.5f);
             c.Run(1.0f);
         }},
        {"a death message, repeated, then removal",
         [](CityWorld& c, Object* o) {
             // The cars lack CountOffOnDeath, so for them the member itself has to react to the
             // message. On a pedestrian both may react, and the count must still fall only once.
             o->SendMessage("OnDeath");
             o->SendMessage("OnDeath");
             o->SendMessage("OnDeath");
             c.World.Destroy(o, 0.2f);
             c.Run(0.5f);
         }},
        {"the kit's death message, the body left lying",
         [](CityWorld&, Object* o) {
             // Both message names reach the same object, which stays in the world, so the count
             // has to follow the death and not the removal.
             o->SendMessage("OnDead");
             o->SendMessage("OnDeath");
             EXPECT_FALSE(PopulationController::IsCounted(*o));
         }},
        {"counted off twice, the body left lying",
         [](CityWorld& c, Object* o) {
             EXPECT_TRUE(c.Population->CountOff(*o));
             EXPECT_FALSE(c.Population->CountOff(*o));
             EXPECT_FALSE(PopulationController::IsCounted(*o));
         }},
        {"counted off through a child, then destroyed",
         [](CityWorld& c, Object* o) {
             // The child has no member of its own, so CountOff must climb to the parent that holds
             // one. Destroying the parent afterwards must not count a second time.
             Object* child = c.World.CreateObject("Limb");
             child->GetTransform().SetParent(&o->GetTransform());
             EXPECT_TRUE(c.Population->CountOff(*child));
             c.World.DestroyImmediate(o);
         }},
        {"its counter removed", [](CityWorld& c, Object* o) {
             // Only the member component goes and the object lives on; without its member it can
             // no longer be tracked, so it has to leave the count now.
             c.World.Destroy(o->GetComponent<PopulationMember>());
             c.Run(0.05f);
         }},
    };
    int p = 10, v = 10;
    // Each way uses up one pedestrian and one car, so there must be at least as many objects as
    // ways.
    ASSERT_LE(std::size(ways), peds.size());
    for (std::size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(ways[i].name);
        ways[i].apply(city, peds[i]);
        // Checked after each single removal, with the other kind's number unchanged, so a mistake
        // is pinned to one way and one kind.
        ExpectCounts(city, --p, v, 0);
        ways[i].apply(city, cars[i]);
        ExpectCounts(city, p, --v, 0);
    }
    // A template kept switched off gives clones that never wake: they still count off when they go.
    city.PedestrianTemplate->SetActive(false);
    Object* sleeper = pc.SpawnPedestrian(base);
    ASSERT_NE(sleeper, nullptr);
    ExpectCounts(city, p + 1, v, 0);
    city.World.DestroyImmediate(sleeper);
    ExpectCounts(city, p, v, 0);
    city.PedestrianTemplate->SetActive(true);

    // Objects the controller never spawned are not counted.
    Object* stranger = city.World.CreateObject("Stranger");
    // Without a member on it or above it there is nothing to take off, so the call returns false
    // and leaves the counts alone.
    EXPECT_FALSE(pc.CountOff(*stranger));
    ExpectCounts(city, p, v, 0);

    // A scene unload takes the rest and the controller with it; the next scene starts afresh.
    city.World.SetBuildList({{"Next", ""}});
    city.World.SetSceneBuilder([](engine::World& w, const engine::SceneInfo&) {
        Object* o = w.CreateObjectUnderConstruction("Population", nullptr);
        o->AddComponent<PopulationController>();
        return std::vector<Object*>{o};
    });
    EXPECT_EQ(PopulationController::Instance(city.World), &pc);
    // From here on pc refers to a controller of the unloaded scene, so the checks below go through
    // the newly found instance.
    city.World.LoadSceneImmediately(0);
    PopulationController* next = PopulationController::Instance(city.World);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->PedestrianCount(), 0);
    EXPECT_EQ(next->VehicleCount(), 0);
    EXPECT_EQ(Live(city.World).Pedestrians + Live(city.World).Vehicles, 0);
    // A scene built with no objects has no controller, so Instance must return null and not the
    // one just unloaded.
    city.World.SetSceneBuilder([](engine::World&, const engine::SceneInfo&) { return std::vector<Object*>{}; });
    city.World.LoadSceneImmediately(0);
    EXPECT_EQ(PopulationController::Instance(city.World), nullptr);
    EXPECT_EQ(city.World.ComponentFaults(), 0);
}

TEST(PopulationController, LivePoliceCountAgainstTheCap) {
    CityWorld city(test::SmallCity());
    PopulationController& pc = *city.Population;
    pc.MaxPolice = 2;
    std::vector<Object*> police;
    for (int i = 0; i < 3; ++i) police.push_back(city.World.CreateObject("Police"));
    EXPECT_TRUE(pc.CanSpawnPolice());
    // Two different units are registered in three calls. The count of 2 equals the cap, and since
    // room means strictly below the cap, no further unit may spawn.
    pc.RegisterPolice(*police[0]);
    pc.RegisterPolice(*police[0]);  // the same unit twice counts once
    pc.RegisterPolice(*police[1]);
    ExpectCounts(city, 0, 0, 2);
    EXPECT_FALSE(pc.CanSpawnPolice());
    // Both the kit's and the melee death message may reach a unit: one count-off.
    police[0]->SendMessage("OnDead");
    police[0]->SendMessage("OnDeath");
    EXPECT_FALSE(pc.CountOff(*police[0]));
    ExpectCounts(city, 0, 0, 1);
    EXPECT_TRUE(pc.CanSpawnPolice());
    // The count goes from 1 to 2 here, back to 1 when the uncounted-off police[1] is destroyed,
    // and stays at 1 when police[0] goes, because its death already took it off.
    pc.RegisterPolice(*police[2]);
    city.World.DestroyImmediate(police[1]);  // gone without a message
    city.World.DestroyImmediate(police[0]);  // already counted off
    ExpectCounts(city, 0, 0, 1);
    // Lowering the cap to the live count closes it at once, without removing anybody.
    pc.MaxPolice = 1;
    EXPECT_FALSE(pc.CanSpawnPolice());
}

// The pedestrian fighters and the police fighters come as a share of their kind, set in content,
// and count as that kind: a share of 0 never draws them, 1 always does, and in between about the share.
TEST(PopulationController, FightersComeAsTheirShareOfPedestriansAndPolice) {
    struct Case {
        float share;
        int lowest, highest;  // fighters among 200 of each kind
    };
    // At a share of 0.25 about 50 of 200 are expected, with a standard deviation near 6, so the
    // bounds of 30 and 70 leave more than three deviations on each side. The shares 0 and 1 allow
    // no spread at all.
    for (const Case c : {Case{0.0f, 0, 0}, Case{0.25f, 30, 70}, Case{1.0f, 200, 200}}) {
        SCOPED_TRACE(testing::Message() << "share " << c.share);
        CityWorld city(test::SmallCity());
        PopulationController& pc = *city.Population;
        pc.MaxPedestrians = 200;
        pc.MaxPolice = 200;
        // The name given here is how a clone's origin is recognised below, as clones are compared
        // with it by name.
        auto makeTemplate = [&](const char* name) {
            Object* t = city.World.CreateObject(name);
            city.World.MakeTemplate(t);
            return t;
        };
        Object* pedFighter = makeTemplate("Pedestrian Fighter");
        Object* armed = makeTemplate("Armed Police");
        Object* policeFighter = makeTemplate("Police Fighter");
        pc.PedestrianFighterTemplates = {pedFighter};
        pc.PedestrianFighterShare = c.share;
        pc.PoliceFighterTemplates = {policeFighter};
        pc.PoliceFighterShare = c.share;
        int pedFighters = 0, policeFighters = 0;
        const Vector3 base = city.Hero->GetTransform().Position() + Vector3{60, 0, 0};
        for (int i = 0; i < 200; ++i) {
            Object* p = pc.SpawnPedestrian(base + Vector3{0, 0, float(i)});
            ASSERT_NE(p, nullptr);
            pedFighters += p->Name() == "Pedestrian Fighter";
            // The armed unit is passed with each call, while the fighters come from the
            // controller's own list; the share decides between them.
            Object* u = pc.SpawnPolice(armed, base + Vector3{5, 0, float(i)});
            ASSERT_NE(u, nullptr);
            EXPECT_TRUE(u->Name() == "Police Fighter" || u->Name() == "Armed Police") << u->Name();
            policeFighters += u->Name() == "Police Fighter";
        }
        EXPECT_GE(pedFighters, c.lowest);
        EXPECT_LE(pedFighters, c.highest);
        EXPECT_GE(policeFighters, c.lowest);
        EXPECT_LE(policeFighters, c.highest);
        ExpectCounts(city, 200, 0, 200);
        // The loop has filled the cap of 200, so one more request must be refused whichever
        // template would have been drawn.
        EXPECT_EQ(pc.SpawnPolice(armed, base), nullptr) << "at the police cap";
    }
}

// The navigation crowd's care follows what the player sees: close walkers, runners and police in full,
// ordinary pedestrians in the camera's view reduced, the rest far; agents it does not count are left be.
TEST(PopulationController, WalkersGetTheCrowdsCareByDistanceAndSight) {
    enum class Who { Stroller, Runner, Police, Uncounted };
    using engine::NavDetail;
    struct Case {
        const char* name;
        Who who;
        Vector3 offset;  // from the hero; the camera stands 5 m behind him looking along +x
        NavDetail start;
        bool camera;
        NavDetail expected;
    };
    const NavDetail full = NavDetail::Full, reduced = NavDetail::Reduced, far = NavDetail::Far;
    // The angles follow from the camera's place: a walker 30 m to the side is about 80 degrees off
    // its line of sight. The cases at 16 and 48 m sit just past the limits of 15 and 45 m, where
    // the starting tier decides: 16 m stays full from full but reduced from reduced, which keeps a
    // walker on the border from flickering between tiers.
    const Case cases[] = {
        {"close to the hero", Who::Stroller, {8, 0, 0}, far, true, full},
        {"in view further out", Who::Stroller, {30, 0, 0}, full, true, reduced},
        {"behind the camera", Who::Stroller, {-30, 0, 0}, full, true, far},
        {"beside the view", Who::Stroller, {0, 0, 30}, reduced, true, far},
        {"without a camera nothing is out of sight", Who::Stroller, {-30, 0, 0}, far, false, reduced},
        {"beyond the near distance", Who::Stroller, {100, 0, 0}, reduced, true, far},
        {"just past the close distance, full until its band ends", Who::Stroller, {16, 0, 0}, full, true, full},
        {"just past the close distance from reduced", Who::Stroller, {16, 0, 0}, reduced, true, reduced},
        {"just past the near distance from far", Who::Stroller, {48, 0, 0}, far, true, far},
        {"a runner behind the camera", Who::Runner, {-30, 0, 0}, far, true, full},
        {"police behind the camera", Who::Police, {-30, 0, 0}, far, true, full},
        {"police beyond the near distance", Who::Police, {100, 0, 0}, full, true, far},
        {"a street fighter it does not count", Who::Uncounted, {-30, 0, 0}, full, true, full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CityWorld city(test::SmallCity());
        PopulationController& pc = *city.Population;
        // A tested pedestrian fills this cap by itself, so the controller adds no others around
        // it.
        pc.MaxPedestrians = 1;
        pc.MaxVehicles = 0;
        Object* tmpl = city.World.CreateObject("Walker");
        auto* templateAgent = tmpl->AddComponent<engine::NavMeshAgent>();
        templateAgent->UpdatePosition = false;  // stays where it is put
        // Speed is the only difference set between a runner and a stroller here, so it alone must
        // make the controller treat them differently.
        templateAgent->Speed = c.who == Who::Runner ? 3.5f : 1.4f;
        city.World.MakeTemplate(tmpl);
        pc.PedestrianTemplates = {tmpl};
        const Vector3 hero = city.Hero->GetTransform().Position();
        if (c.camera) {
            Object* camera = city.World.CreateObject("Camera");
            camera->GetTransform().SetPositionAndRotation(hero + Vector3{-5, 2, 0},
                                                          engine::Quaternion::LookRotation({1, 0, 0}));
            camera->AddComponent<engine::Camera>();
            pc.Camera = camera;
        }
        const Vector3 at = hero + c.offset;
        Object* walker = nullptr;
        switch (c.who) {
            case Who::Stroller:
            case Who::Runner: walker = pc.SpawnPedestrian(at); break;
            case Who::Police: walker = pc.SpawnPolice(tmpl, at); break;
            // Cloned through the world and not through the controller, so it gets no member and
            // its detail must stay as it was set.
            case Who::Uncounted: walker = city.World.Instantiate(*tmpl, at, engine::Quaternion::Identity()); break;
        }
        ASSERT_NE(walker, nullptr);
        auto* agent = walker->GetComponent<engine::NavMeshAgent>();
        // Set after the spawn, so that the case's starting tier is the one in force when the
        // controller next weighs the agent.
        agent->SetDetail(c.start);
        city.Run(0.2f);
        EXPECT_EQ(agent->Detail(), c.expected);
        // The walker must not have drifted, or the tier would have been chosen for another
        // distance than the case's.
        EXPECT_LT((walker->GetTransform().Position() - at).Magnitude(), 0.5f);
    }
}

// Covers the lookup of the controller by world, including what happens with a second controller
// and after the first is gone.
TEST(PopulationController, OneInstancePerWorldReachedWithoutASearch) {
    CityWorld city(test::SmallCity());
    EXPECT_EQ(PopulationController::Instance(city.World), city.Population);
    EXPECT_EQ(city.Population->Player(), &city.Hero->GetTransform());
    Object* camera = city.World.CreateObject("Camera");
    city.Population->Camera = camera;
    EXPECT_EQ(city.Population->FollowCamera(), camera);
    // A second controller does not take over.
    Object* other = city.World.CreateObject("Other");
    other->AddComponent<PopulationController>();
    EXPECT_EQ(PopulationController::Instance(city.World), city.Population);
    // A second world without a controller must give null, so the instance belongs to a world and
    // not to the whole process.
    engine::World elsewhere;
    EXPECT_EQ(PopulationController::Instance(elsewhere), nullptr);
    // The second controller is still in the world at this point, but it is not promoted when the
    // first one goes.
    city.World.DestroyImmediate(city.Population->GetObject());
    EXPECT_EQ(PopulationController::Instance(city.World), nullptr);
}

}  // namespace
}  // namespace kit
