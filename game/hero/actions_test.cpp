// The action table, its set-up checks and the rope updaters.

#include "engine/log/log.h"
#include "game/combat/player_fighting_mech.h"
#include "game/level/objectives_handler.h"
#include "engine/render/line_renderer.h"
#include "game/hero/test_support/hero_web_scene.h"

using namespace engine;

namespace {

class ActionsTest : public game::testing::HeroWebTest {};

// The throw and the grab are pressed in a single frame, so one press must not swallow the other.
// The aim is at nothing, which lets the throw be judged by its web alone.
TEST_F(ActionsTest, TwoPressesInOneFrameBothFireInTableOrder) {
    Aim({0, 3, -4}, {3, 1, 6});  // heading to the north-east, at nothing
    Frame("WebThrow", "Grab");
    // Both jumped on layer 1 in table order (the throw's state last), both sequences run.
    EXPECT_TRUE(HeroAnimator()->GetCurrentAnimatorStateInfo(1).IsName("WebThrow"));
    EXPECT_EQ(Log().Webs.size(), 1u) << "the throw made its web";
    EXPECT_NEAR(Hero().EulerAngles().y, camera->GetTransform().EulerAngles().y, 0.5f) << "the grab turned him";
    EXPECT_FALSE(world.FindIncludingInactive("Punch")->ActiveSelf()) << "the grab hid the controls";
}

// Both a throw and a swing are tried at time scale 0, then the throw again at 1. The last press
// shows that the earlier ones failed because of the frozen time and not because of the scene.
TEST_F(ActionsTest, PressesAreIgnoredWhileTimeIsFrozen) {
    world.SetTimeScale(0);
    Frame("WebThrow");
    Frame("Swing");
    EXPECT_TRUE(Log().Webs.empty());
    EXPECT_TRUE(HeroAnimator()->GetCurrentAnimatorStateInfo(6).IsName("None"));
    world.SetTimeScale(1);
    Frame("WebThrow");
    EXPECT_EQ(Log().Webs.size(), 1u);
}

TEST_F(ActionsTest, TheTableIsCheckedWhenLoaded) {
    struct Case {
        const char* what;
        // Damages the table of a fresh hero in one place, so the expected message can come only
        // from that edit.
        std::function<void(game::Actions&)> spoil;
        const char* message;
    };
    // The misspelt button differs from the working "WebThrow" only in the case of one letter, so
    // the name lookup has to be case-sensitive.
    const Case cases[] = {
        {"two records", [](game::Actions& a) { a.AllActions.resize(2); }, "at least three records"},
        {"unknown button", [](game::Actions& a) { a.AllActions[1].ButtonName = "Webthrow"; }, "no input button \"Webthrow\""},
        {"unknown sequence", [](game::Actions& a) { a.AllActions[0].SequenceName = "Grabb"; }, "no sequence \"Grabb\""},
    };
    // The untouched table must pass first, otherwise the rejections below would prove nothing
    // about the edits.
    EXPECT_NO_THROW(actions->OnValidate());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new hero for each case keeps one edit from leaking into the next and leaves the
        // fixture's own hero intact.
        Object* o = world.Instantiate(*loader.Template(world, "hero"), Vector3{50, 0, 0}, Quaternion::Identity());
        auto* a = o->GetComponent<game::Actions>();
        c.spoil(*a);
        try {
            a->OnValidate();
            ADD_FAILURE() << "accepted";
        } catch (const FieldError& e) {
            // Only a part of the message is compared, so the wording around it may change. An
            // exception of another type is not caught here and fails the test.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        world.DestroyImmediate(o);
    }
}

TEST_F(ActionsTest, AVanishedRopeEndRaisesTheFlagAndEndsEveryUpdater) {
    Object* marker = world.CreateObject("Marker");
    marker->GetTransform().SetPosition({0, 1, 5});
    Transform* hand = actions->ShootPoint.Get();
    // The hero may already have sequences running, so the test compares against this count and not
    // against zero.
    const int before = actions->RunningSequences();
    actions->StartSequence(actions->UpdateRope(hand, &marker->GetTransform()));
    // This updater has a fixed end that cannot vanish. If it stops as well, the shared flag
    // stopped it.
    actions->StartSequence(actions->UpdateRope(hand, Vector3{3, 3, 3}));
    Frames(2);
    EXPECT_EQ(actions->RunningSequences(), before + 2);
    EXPECT_FALSE(actions->RopeFinished());
    world.Destroy(marker);
    Frames(3);
    EXPECT_TRUE(actions->RopeFinished());
    EXPECT_EQ(actions->RunningSequences(), before) << "the fixed-point updater ended at its next pass too";
}

}  // namespace

namespace {

TEST_F(ActionsTest, TheMeleeHookLeavesAHeroAWebActionHoldsAlone) {
    Fighter("Foe", {1.5f, 0, 0.3f});
    auto* mech = hero->GetComponent<game::PlayerFightingMech>();
    struct Case {
        const char* what;
        std::function<void()> hold;
        // Whether the punch starts a strike, and whether the hero turns to face the foe.
        bool strikes, turns;
    };
    const Case cases[] = {
        {"on his feet", [] {}, true, true},
        {"motor off, as while swinging", [&] { actions->DeActivatePlayerOnSwing(); }, true, false},
        {"melee off, as while crawling", [&] { mech->SetEnabled(false); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Facing +z gives a forward x of 0. Turned to the foe at (1.5, 0.3) it would be about
        // 0.98, so the 0.5 threshold below separates the two clearly.
        Hero().SetPositionAndRotation({0, 0, 0}, Quaternion::Identity());
        c.hold();
        Frames(40);
        Frame("Punch");
        EXPECT_EQ(mech->hit >= 0, c.strikes);
        EXPECT_EQ(Hero().Forward().x > 0.5f, c.turns);
        // Lets the strike run out. The last case expects a negative hit right after a case that
        // struck, so the value must have fallen back by then.
        Frames(60);
        // Undoes whatever the case switched off, whichever case it was, so the next one starts
        // from a hero with motor and melee on.
        actions->ActivatePlayerOnSwing();
        mech->SetEnabled(true);
        HeroBody()->SetKinematic(false);
    }
}

TEST_F(ActionsTest, AStuckStreetFighterIsFrozenWholeAndCountsOnceForTheObjectiveButPoliceDoNot) {
    Object* level = world.CreateObject("Level");
    auto* objectives = level->AddComponent<game::ObjectivesHandler>();
    // The wall is 2 m deep and centred at z 10, so its near face is at z 9, about 3 m behind the
    // fighter and well within sticking reach.
    Wall("Wall", {0, 5, 10}, {30, 10, 2});
    struct Case {
        const char* tmpl;
        int counted;
    };
    for (Case c : {Case{"street_fighter", 1}, Case{"police_fighter", 0}}) {
        SCOPED_TRACE(c.tmpl);
        Object* fighter = world.Instantiate(*loader.Template(world, c.tmpl), Vector3{0, 0, 6}, Quaternion::Euler(0, 180, 0));
        Aim({0, 1.45f, -2}, {0, 1.45f, 6});
        const int before = objectives->Enemies();
        Frame("WebThrow");
        // At 60 frames a second this is 1.5 s, enough for the throw to finish and its result to be
        // logged.
        Frames(90);
        ASSERT_EQ(Last("throw")->Result, "stuck");
        EXPECT_EQ(before - objectives->Enemies(), c.counted);
        // The first throw disabled the fighter's capsule, so the aim ray no longer stops at him.
        Frame("WebThrow");  // through the frozen figure onto the wall
        Frames(90);
        EXPECT_EQ(before - objectives->Enemies(), c.counted) << "counted once";
        for (const char* type : {"AICharacterControl_NonPedFighter", "ThirdPersonCharacterTwo", "PlayerFightingMech",
                                 "NavMeshAgent", "Animator"}) {
            Component* component = fighter->GetComponentByTypeName(type);
            // A component the template lacks passes too, which lets one list serve both fighters.
            EXPECT_TRUE(!component || !component->Enabled()) << type;
        }
        EXPECT_TRUE(fighter->GetComponent<Rigidbody>()->IsKinematicNow());
        world.DestroyImmediate(fighter);
    }
}

}  // namespace
