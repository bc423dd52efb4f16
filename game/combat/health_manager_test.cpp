/*
 * Drives a HealthManager by its own methods, by the kit's gun and projectile reports and by way of
 * a cloned floating bar. Most tests let Fighter build the object and then read three things after
 * each blow: health, the bar's fill and the deaths its listener has heard. The journal adds the
 * order in which messages arrived. A frame has to run before the first blow, since Start sets
 * health to Health and would undo earlier damage.
 */
#include "game/combat/health_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/combat/character_health_bar_ui.h"
#include "game/combat/test_support/health_scene.h"
#include "game/npc/ai_character_control_ped_fighter.h"
#include "kit/character/gun.h"
#include "kit/character/projectile.h"

namespace game {
namespace {

using engine::Object;
using testing::DeathListener;
using testing::HealthTest;

class HealthManagerTest : public HealthTest {
protected:
    // A fighter with a bar image of its own (no floating template) and a listener for its death.
    Object* Fighter(float fullHealth) {
        Object* o = world.CreateObject("Thug");
        health = o->AddComponent<HealthManager>();
        health->Health = fullHealth;
        bar = world.CreateObject("Bar")->AddComponent<engine::Image>();
        // Set by hand, and it stays: without a HealthBarTemplate Start leaves HealthBar alone.
        health->HealthBar = bar;
        listener = o->AddComponent<DeathListener>();
        listener->Journal = &journal;
        Frames(1);  // starts: health = Health
        return o;
    }
    kit::HitRecord Bullet(float damage) {
        kit::HitRecord r;
        r.Damage = damage;
        return r;
    }

    // Each call of Fighter replaces these three, so they belong to the fighter made last. The
    // journal is shared and not cleared in between.
    HealthManager* health = nullptr;
    engine::Image* bar = nullptr;
    DeathListener* listener = nullptr;
    std::vector<std::string> journal;
};

TEST_F(HealthManagerTest, BlowsFillTheBarAndEveryBlowAtOrBelowZeroAnnouncesDeath) {
    // fills and deaths need one entry per blow each, because the loop takes its length from fills
    // and indexes both.
    struct Case {
        float full;
        int damage;
        std::vector<float> fills;   // after each blow
        std::vector<int> deaths;    // "OnDeath" heard so far, after each blow
    };
    // In the first row health goes 15, 5, -5, -15, which over 25 gives the fills; the last two are
    // below zero, so the deaths rise to 1 and then 2. A blow of 0 still writes the bar, as 100 /
    // 100.
    const Case cases[] = {
        {25, 10, {0.6f, 0.2f, -0.2f, -0.6f}, {0, 0, 1, 2}},
        {30, 10, {2 / 3.f, 1 / 3.f, 0.0f}, {0, 0, 1}},  // exactly zero is dead
        {25, 30, {-0.2f}, {1}},
        {100, 0, {1.0f}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "health " << c.full << ", blows of " << c.damage);
        Object* o = Fighter(c.full);
        EXPECT_FLOAT_EQ(health->health, c.full);
        for (std::size_t i = 0; i < c.fills.size(); ++i) {
            HitPacket blow(c.damage);
            health->OnHit(blow);
            EXPECT_FLOAT_EQ(bar->FillAmount, c.fills[i]) << "blow " << i + 1;
            EXPECT_EQ(listener->Deaths, c.deaths[i]) << "blow " << i + 1;
            EXPECT_EQ(health->CallDead(), c.deaths[i] > 0);
        }
        world.Destroy(o);
        Frames(1);
    }
}

TEST_F(HealthManagerTest, BulletsTakeTenPointsAndLeaveTheBarAsItWas) {
    Object* o = Fighter(30);
    // A known value to start from: if a bullet wrote the bar, the first would set it to 20 / 30.
    bar->FillAmount = 1.0f;
    // The kit's gun reporting by direct calls: the damage it carries does not matter here.
    for (int shot = 1; shot <= 3; ++shot) {
        // The report reaches OnHit() through the BulletHitFighter hook, which is not given the
        // damage. If the 55 counted, the first shot would already kill.
        kit::Gun::ReportHit(*o, Bullet(55), false);
        EXPECT_FLOAT_EQ(health->health, 30.0f - 10.0f * shot);
        EXPECT_FLOAT_EQ(bar->FillAmount, 1.0f);
        EXPECT_EQ(listener->Deaths, shot == 3 ? 1 : 0);
    }
}

TEST_F(HealthManagerTest, ProjectilesAndAppliedDamageCountWholePoints) {
    Object* o = Fighter(100);
    // The projectile hook takes an int, so 12.9 arrives as 12 and 100 becomes 88.
    kit::Projectile::ReportHit(*o, Bullet(12.9f), false);
    EXPECT_FLOAT_EQ(health->health, 88.0f);
    EXPECT_FLOAT_EQ(bar->FillAmount, 0.88f);
    // Here the cast in ApplyDamage drops the fraction: 88 less 12 is 76.
    health->ApplyDamage(12.9f);
    EXPECT_FLOAT_EQ(health->health, 76.0f);
    // Rounding down instead would make -1 of it and raise health to 77.
    health->ApplyDamage(-0.9f);  // towards zero: nothing
    EXPECT_FLOAT_EQ(health->health, 76.0f);
}

// The object carries both kinds of health. Only the kit's may lose points, or one bullet would
// count twice.
TEST_F(HealthManagerTest, TheKitHealthWinsOverAFighterHealth) {
    Object* o = Fighter(100);
    auto* kitHealth = o->AddComponent<kit::CharacterHealth>();
    kit::Gun::ReportHit(*o, Bullet(25), false);
    kit::Projectile::ReportHit(*o, Bullet(25), false);
    EXPECT_FLOAT_EQ(kitHealth->Health(), 50.0f);
    EXPECT_FLOAT_EQ(health->health, 100.0f);
    // Asked directly, the game's hooks decline too.
    EXPECT_FALSE(kit::Hooks::Of(world).BulletHitFighter(*o));
    EXPECT_FALSE(kit::Hooks::Of(world).ProjectileHitFighter(*o, 25));
    EXPECT_FLOAT_EQ(health->health, 100.0f);
    // Nothing to damage at all.
    Object* wall = world.CreateObject("Wall");
    EXPECT_FALSE(kit::Hooks::Of(world).BulletHitFighter(*wall));
    EXPECT_FALSE(kit::Hooks::Of(world).ProjectileHitFighter(*wall, 25));
}

TEST_F(HealthManagerTest, AFireBallMakesTheFighterFollowBeforeItHurts) {
    Fighter(20);
    health->FireBallHit(5);
    EXPECT_FLOAT_EQ(health->health, 15.0f);
    EXPECT_FLOAT_EQ(bar->FillAmount, 0.75f);
    // 15 less 15 is exactly 0, so this one also kills, and "OnDeath" must come after its
    // "StartFollow".
    health->FireBallHit(15);
    EXPECT_EQ(journal, (std::vector<std::string>{"StartFollow", "StartFollow", "OnDeath"}));
}

TEST_F(HealthManagerTest, KillItOnADisabledManagerStillAnnouncesTheDeath) {
    Fighter(100);
    bar->FillAmount = 0.5f;
    // Switched off only after Fighter has run a frame, so Start has already set health to 100.
    health->SetEnabled(false);
    listener->SetEnabled(false);  // messages reach disabled receivers too
    health->KillIt();
    EXPECT_FLOAT_EQ(health->health, 0.0f);
    EXPECT_TRUE(health->CallDead());
    EXPECT_EQ(listener->Deaths, 1);
    EXPECT_FLOAT_EQ(bar->FillAmount, 0.5f) << "the bar is not updated";
}

// Sees, at the moment of death, whether the pedestrian had already turned into a fighter.
class PedStateAtDeath : public engine::Component {
    TETHER_COMPONENT(PedStateAtDeath)
public:
    // Stays -1 if "OnDeath" never arrives, so a missing message cannot pass for a state.
    int Seen = -1;
    void OnDeath() {
        if (auto* ped = GetComponent<AICharacterControl_PedFighter>()) Seen = static_cast<int>(ped->PedState);
    }
    static void DescribeMethods(engine::MethodTable& t) { t.Add("OnDeath", &PedStateAtDeath::OnDeath); }
};

TEST_F(HealthManagerTest, APedestrianTurnsFighterBeforeTheBlowCountsEvenAKillingOne) {
    Object* o = Fighter(10);
    auto* ped = o->AddComponent<AICharacterControl_PedFighter>();
    auto* probe = o->AddComponent<PedStateAtDeath>();
    Frames(1);
    ASSERT_EQ(ped->PedState, PedStates::Ped);
    // Exactly the full 10 points, so turning into a fighter and dying happen within one call.
    // TakeDamage calls GotHit before it subtracts, and the probe must therefore find Fighter.
    health->OnHit(HitPacket(10));
    EXPECT_EQ(ped->PedState, PedStates::Fighter);
    EXPECT_TRUE(ped->seen);
    EXPECT_EQ(probe->Seen, static_cast<int>(PedStates::Fighter));

    // One already fighting is not told again.
    Object* other = Fighter(100);
    auto* fighter = other->AddComponent<AICharacterControl_PedFighter>();
    fighter->PedState = PedStates::Fighter;
    Frames(1);
    // Cleared by hand, so it would be true again after the hit if GotHit were called.
    fighter->seen = false;
    health->OnHit();
    EXPECT_FALSE(fighter->seen);
}

// Builds a small bar template by hand and follows its clone: where it hangs, which image it uses,
// which way it faces and when it is drawn.
TEST_F(HealthManagerTest, TheFloatingBarIsClonedAboveTheFighterAndFacesTheCamera) {
    world.AddSystem<engine::RenderSystem>();
    Object* cam = world.CreateObject("Main Camera");
    cam->AddComponent<engine::Camera>();
    cam->GetTransform().SetPosition({0, 2, -10});

    Object* tmpl = world.CreateObject("Bar Template");
    tmpl->AddComponent<engine::Canvas>();
    tmpl->AddComponent<engine::RectTransform>();
    auto* ui = tmpl->AddComponent<CharacterHealthBarUI>();
    Object* fill = world.CreateObject("Fill");
    fill->GetTransform().SetParent(&tmpl->GetTransform(), false);
    // This reference points inside the template's own hierarchy. In the clone it has to lead to
    // the clone's Fill, or all fighters would share one image.
    ui->Bar = fill->AddComponent<engine::Image>();
    // Turned into a template only once the child and the reference are in place.
    world.MakeTemplate(tmpl);

    Object* o = world.CreateObject("Thug");
    o->GetTransform().SetPosition({3, 0, 5});
    auto* hm = o->AddComponent<HealthManager>();
    hm->Health = 40;
    hm->HealthBarTemplate = tmpl;
    Frames(2);

    ASSERT_EQ(o->GetTransform().ChildCount(), 1);
    Object* clone = o->GetTransform().GetChild(0)->GetObject();
    // The 2 is kBarHeight, measured from the fighter and not from the world's origin; the fighter
    // itself stands at {3, 0, 5}.
    EXPECT_EQ(clone->GetTransform().LocalPosition(), (engine::Vector3{0, 2, 0}));
    auto* cloneUi = clone->GetComponent<CharacterHealthBarUI>();
    ASSERT_NE(cloneUi, nullptr);
    ASSERT_NE(hm->HealthBar.Get(), nullptr);
    EXPECT_EQ(hm->HealthBar.Get(), cloneUi->Bar.Get()) << "the clone's own image, not the template's";
    EXPECT_EQ(cloneUi->Target.Get(), &cam->GetTransform());
    EXPECT_FLOAT_EQ(hm->health, 40.0f);

    // It faces the camera, and the interface draws it where its place appears on screen.
    const engine::Vector3 toCamera = (cam->GetTransform().Position() - clone->GetTransform().Position()).Normalized();
    // For two unit vectors the dot product is the cosine of the angle between them, so above 0.999
    // means within about 2.6 degrees.
    EXPECT_GT(engine::Vector3::Dot(clone->GetTransform().Forward(), toCamera), 0.999f);
    const engine::Vector3 vp = cam->GetComponent<engine::Camera>()->WorldToViewportPoint(clone->GetTransform().Position());
    auto* rect = clone->GetComponent<engine::RectTransform>();
    // Both anchors are compared with the camera's own projection of the clone's position, so the
    // check holds no screen numbers of its own.
    EXPECT_FLOAT_EQ(rect->AnchorMin.x, vp.x);
    EXPECT_FLOAT_EQ(rect->AnchorMin.y, vp.y);
    EXPECT_TRUE(cloneUi->IsOnScreen());

    hm->OnHit(HitPacket(10));
    // 40 less 10 leaves 30, and 30 / 40 is 0.75.
    EXPECT_FLOAT_EQ(cloneUi->Bar->FillAmount, 0.75f);

    // Behind the camera it is not drawn.
    o->GetTransform().SetPosition({0, 0, -20});
    Frames(1);
    EXPECT_FALSE(cloneUi->IsOnScreen());
    EXPECT_FALSE(clone->GetComponent<engine::Canvas>()->Enabled());
    o->GetTransform().SetPosition({0, 0, 5});
    Frames(1);
    EXPECT_TRUE(clone->GetComponent<engine::Canvas>()->Enabled());
}

// HealthBar stays empty here, so TakeDamage skips the bar but still subtracts: 20 less 20 is 0,
// which counts as dead.
TEST_F(HealthManagerTest, WithoutABarTemplateTheRulesAreTheSame) {
    Object* o = world.CreateObject("Thug");
    auto* hm = o->AddComponent<HealthManager>();
    hm->Health = 20;
    Frames(1);
    EXPECT_EQ(o->GetTransform().ChildCount(), 0);
    hm->OnHit(HitPacket(20));
    EXPECT_TRUE(hm->CallDead());
}

}  // namespace
}  // namespace game
