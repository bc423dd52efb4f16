/*
 * Runs small scenes frame by frame and checks which components hear about triggers and collisions,
 * how often, and with what data. The trigger tests share a scene in which a kinematic body carries
 * a ball on a child object through a fixed zone, while recorders on zone, body object and ball log
 * what they are told. Small helper components destroy objects or disable components from inside a
 * callback, to show that the remaining receivers are checked again before each call. The last test
 * drops a box on the ground and compares the two sides' views of one impact. Component order
 * matters in these scenes, because an object's components are called in list order.
 */
#include "engine/physics/physics_system.h"

#include <gtest/gtest.h>

#include "engine/physics/test_support/component_scene.h"

using namespace engine;
using engine::testing::ContactRecorder;
using engine::testing::PhysicsScene;

namespace {

using Names = std::vector<std::string>;

// A trigger at the origin and a kinematic ball (on a child of its body's object) moved through it.
struct TriggerScene : PhysicsScene {
    Object* Zone;
    Object* Runner;
    Object* Ball;
    ContactRecorder *ZoneLog, *RunnerLog, *BallLog;

    TriggerScene() {
        Zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
        Runner = world.CreateObject("Runner");
        Runner->GetTransform().SetPosition({-5, 0, 0});
        // A Rigidbody is needed on one side for any contact, and the zone has none. Kinematic is
        // enough, and it leaves the position to MoveTo.
        Runner->AddComponent<Rigidbody>()->SetKinematic(true);
        Ball = world.CreateObject("Ball");
        Ball->GetTransform().SetParent(&Runner->GetTransform(), false);
        // Ball has no Rigidbody of its own, so its collider belongs to Runner's body. That makes
        // Runner the separate body object that also has to be told.
        Ball->AddComponent<SphereCollider>()->Radius = 0.5f;
        ZoneLog = Zone->AddComponent<ContactRecorder>();
        RunnerLog = Runner->AddComponent<ContactRecorder>();
        BallLog = Ball->AddComponent<ContactRecorder>();
    }

    // Moves the body's object and not the ball; the child follows. The frames run afterwards are
    // what carry the new position into the physics world and deliver the events.
    void MoveTo(float x, int frames = 2) {
        Runner->GetTransform().SetPosition({x, 0, 0});
        Run(frames);
    }
};

// Destroys an object from inside OnTriggerEnter.
class Destroyer : public Component {
    TETHER_COMPONENT(Destroyer)
public:
    bool Immediate = false;
    bool Other = false;  // the other collider's object instead of this one
    int Calls = 0;
    void OnTriggerEnter(Collider& other) override {
        ++Calls;
        Object* target = Other ? other.GetObject() : GetObject();
        if (Immediate)
            GetWorld().DestroyImmediate(target);
        else
            GetWorld().Destroy(target);
    }
};

// Counts trigger entries into a counter that outlives it.
class EnterCounter : public Component {
    TETHER_COMPONENT(EnterCounter)
public:
    int* Count = nullptr;
    void OnTriggerEnter(Collider&) override { ++*Count; }
};

// Disables the component after it in OnTriggerEnter.
class Disabler : public Component {
    TETHER_COMPONENT(Disabler)
public:
    Component* Victim = nullptr;
    void OnTriggerEnter(Collider&) override { Victim->SetEnabled(false); }
};

}  // namespace

TEST(PhysicsSystemEvents, TriggerEnterFiresOncePerEntryOnBothObjectsAndTheBodyObject) {
    TriggerScene s;
    // The ball is still at x = -5, clear of the zone, so an entry logged here would be a false
    // one.
    s.Run(2);
    EXPECT_TRUE(s.ZoneLog->Entered.empty());
    s.MoveTo(0);
    s.MoveTo(0.3f);  // still inside: no new enter
    EXPECT_EQ(s.ZoneLog->Entered, Names{"Ball"});
    EXPECT_EQ(s.BallLog->Entered, Names{"Zone"});
    EXPECT_EQ(s.RunnerLog->Entered, Names{"Zone"}) << "the body's object hears about its child's collider";
    EXPECT_TRUE(s.ZoneLog->Exited.empty());

    s.MoveTo(5);
    EXPECT_EQ(s.ZoneLog->Exited, Names{"Ball"});
    EXPECT_EQ(s.BallLog->Exited, Names{"Zone"});
    EXPECT_EQ(s.RunnerLog->Exited, Names{"Zone"});

    s.MoveTo(0);
    EXPECT_EQ(s.ZoneLog->Entered, (Names{"Ball", "Ball"})) << "a new entry after leaving";
    EXPECT_EQ(s.BallLog->Entered, (Names{"Zone", "Zone"}));
    EXPECT_EQ(s.world.ComponentFaults(), 0);
}

TEST(PhysicsSystemEvents, DisabledComponentsAndLeftCollidersHearNothing) {
    TriggerScene s;
    s.BallLog->SetEnabled(false);
    s.MoveTo(0);
    EXPECT_TRUE(s.BallLog->Entered.empty()) << "disabled components are not called";
    // Only the receiver's own enabled state counts: the zone still hears of the ball although the
    // ball's recorder is off.
    EXPECT_EQ(s.ZoneLog->Entered, Names{"Ball"});

    // Leaving by deactivation sends no exit; coming back in is a new entry.
    s.Ball->SetActive(false);
    s.Run(2);
    EXPECT_TRUE(s.ZoneLog->Exited.empty());
    s.Ball->SetActive(true);
    s.Run(2);
    EXPECT_EQ(s.ZoneLog->Entered, (Names{"Ball", "Ball"}));

    // A component disabled by an earlier callback of the same event is skipped.
    TriggerScene t;
    // The Disabler has to be added before its victim, since Notify walks the components by index
    // and checks each one just before calling it.
    auto* disabler = t.Zone->AddComponent<Disabler>();
    auto* late = t.Zone->AddComponent<ContactRecorder>();
    disabler->Victim = late;
    t.MoveTo(0);
    EXPECT_TRUE(late->Entered.empty());
    EXPECT_EQ(t.BallLog->Entered, Names{"Zone"});
}

TEST(PhysicsSystemEvents, DestroyingAnObjectInsideOnTriggerEnterIsSafe) {
    struct Case {
        const char* name;
        bool immediate, other;
        int zoneLate, ballHears;  // calls expected: the zone's component after the destroyer, the ball's
    };
    // Destroyed components are not called, and nobody is handed a collider destroyed meanwhile.
    const Case cases[] = {
        {"destroy self at frame end", false, false, 1, 1},
        {"destroy other at frame end", false, true, 1, 1},
        {"destroy self now", true, false, 0, 0},
        {"destroy other now", true, true, 0, 0},
    };
    // With an immediate destroy of the zone, Notify finds its target gone before the zone's
    // counter, and the ball's turn ends because the collider to hand over is gone: 0 and 0.
    // Destroying the ball at once gives the same for the opposite reasons. With a destroy at frame
    // end both objects last through the event: 1 and 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerScene s;
        auto* destroyer = s.Zone->AddComponent<Destroyer>();
        destroyer->Immediate = c.immediate;
        destroyer->Other = c.other;
        int zoneLate = 0, ballHears = 0;
        s.Zone->AddComponent<EnterCounter>()->Count = &zoneLate;
        s.Ball->AddComponent<EnterCounter>()->Count = &ballHears;
        // A single frame delivers the entry. The counts are read before further frames run.
        s.MoveTo(0, 1);
        EXPECT_EQ(zoneLate, c.zoneLate);
        EXPECT_EQ(ballHears, c.ballHears);
        // Runner survives in all four cases, so it can still be moved. The extra frames let
        // delayed destroys finish and would show a fault from anything left behind.
        s.MoveTo(0.2f, 3);
        EXPECT_EQ(s.world.ComponentFaults(), 0);
        EXPECT_EQ(s.world.Find("Zone") == nullptr, !c.other);
        EXPECT_EQ(s.world.Find("Runner/Ball") == nullptr, c.other);
        // One of the two colliders remains in each case: the ball's when the zone was destroyed,
        // the zone's otherwise.
        EXPECT_EQ(s.physics->ColliderCount(), 1u);
    }
}

TEST(PhysicsSystemEvents, CollisionEnterCarriesTheOtherSideAndTheImpact) {
    PhysicsScene s;
    Object* ground = s.Ground();
    Object* box = s.Body("Box", {0, 2, 0});
    auto* groundLog = ground->AddComponent<ContactRecorder>();
    auto* boxLog = box->AddComponent<ContactRecorder>();
    // The fall of 1.5 m takes about 0.55 s. The remaining frames leave the box resting, where a
    // repeated enter would show up as a second record.
    s.Run(120);
    ASSERT_EQ(boxLog->Collisions.size(), 1u) << "once per contact, not while resting";
    ASSERT_EQ(groundLog->Collisions.size(), 1u);

    const Collision& hitBox = boxLog->Collisions[0];
    EXPECT_EQ(hitBox.collider, ground->GetComponent<BoxCollider>());
    // The ground is a static collider without a Rigidbody, so the box is told of no body, while
    // the ground is told of the box's below.
    EXPECT_EQ(hitBox.rigidbody, nullptr);
    EXPECT_EQ(hitBox.gameObject, ground);
    // Receiver minus other: the box was falling at about sqrt(2 g 1.5 m).
    EXPECT_NEAR(hitBox.relativeVelocity.y, -5.4f, 0.4f);
    EXPECT_GT(hitBox.normal.y, 0.9f) << "from the ground towards the box";
    EXPECT_NEAR(hitBox.point.y, 0.0f, 0.05f);

    const Collision& hitGround = groundLog->Collisions[0];
    EXPECT_EQ(hitGround.collider, box->GetComponent<BoxCollider>());
    EXPECT_EQ(hitGround.rigidbody, box->GetComponent<Rigidbody>());
    EXPECT_EQ(hitGround.gameObject, box);
    // The same impact from the ground's side: velocity and normal have the opposite sign to what
    // the box got.
    EXPECT_NEAR(hitGround.relativeVelocity.y, 5.4f, 0.4f);
    EXPECT_LT(hitGround.normal.y, -0.9f);
    EXPECT_EQ(s.world.ComponentFaults(), 0);
}
