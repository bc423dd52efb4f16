// The police spawner: which kinds the stars allow, the cap drawn apart from the unit, the timer at
// the cap, lost attempts, the clones it makes (named, counted, hunting from their first frame),
// their count-off, and where a unit may appear.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "game/police/police_death.h"
#include "game/police/test_support/police_scene.h"
#include "kit/character/character_health.h"

namespace game {
namespace {

using engine::Object;
using engine::Vector3;

// Each test gets its own PoliceScene, and TearDown fails it if a component faulted while that
// scene ran. Tests that build further scenes inside a loop are not covered by this check, which
// looks at the fixture's world alone.
class Spawner : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(scene.World.ComponentFaults(), 0); }
    // Finds units by their PoliceDeath, so bodies still lying in the world are included. That
    // makes it differ from PoliceCount(), which drops at the death: after one kill out of two,
    // this still returns 2 while the count reads 1.
    std::vector<Object*> Units() {
        std::vector<Object*> out;
        for (PoliceDeath* p : scene.World.FindObjectsOfType<PoliceDeath>()) out.push_back(p->GetObject());
        return out;
    }
    test::PoliceScene scene;
};

TEST_F(Spawner, TheFullStarsChooseTheKindsForCapAndUnitApart) {
    struct Row {
        const char* name;
        float stars;
        int kinds;
        std::set<int> eligible;  // empty: nothing is tried
    } const rows[] = {
        {"half a star: the first kind", 0.5f, 5, {0}},
        {"five stars and five kinds: nobody", 5.0f, 5, {}},
        {"2.7 stars and four kinds: the first two", 2.7f, 4, {0, 1}},
        {"four stars and five kinds: the first four", 4.0f, 5, {0, 1, 2, 3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        test::PoliceScene s;
        // Caps large enough never to stop the row; each kind's cap tells the kind drawn.
        std::vector<int> caps;
        for (int k = 0; k < r.kinds; ++k) caps.push_back(100 + k);
        s.SetKinds(caps);
        // With an interval of 0 the timer is back at 0 after each attempt, so no frame is spent
        // counting down and 40 frames make 40 attempts.
        s.Spawner->InstantiateTime = 0;  // an attempt every frame
        s.SetStars(r.stars);
        std::set<int> capKinds, unitKinds;
        bool apart = false;
        for (int i = 0; i < 40; ++i) {
            s.Frame();
            // Stays at -1 when no attempt is made, which leaves both sets empty to match the row
            // that expects nobody.
            if (s.Spawner->LastCapKind() < 0) continue;
            capKinds.insert(s.Spawner->LastCapKind());
            unitKinds.insert(s.Spawner->LastUnitKind());
            apart = apart || s.Spawner->LastCapKind() != s.Spawner->LastUnitKind();
            // Caps are 100 + kind, so the cap now on the controller shows which entry the cap draw
            // really used.
            EXPECT_EQ(s.Population->MaxPolice, 100 + s.Spawner->LastCapKind());
        }
        EXPECT_EQ(capKinds, r.eligible);
        EXPECT_EQ(unitKinds, r.eligible);
        if (r.eligible.size() > 1) {
            EXPECT_TRUE(apart) << "cap and unit are two draws";
        }
        // No camera and a clearance of 0 leave Ped ground as the one condition on a point, so each
        // of the 40 attempts is expected to place its unit.
        EXPECT_EQ(s.Population->PoliceCount(), r.eligible.empty() ? 0 : 40);
        if (r.eligible.empty()) {
            // The spawner writes MaxPolice only once the wanted check has passed, so a refused row
            // keeps the value the controller came with.
            EXPECT_EQ(s.Population->MaxPolice, 4) << "the cap is left alone";
        }
        EXPECT_EQ(s.World.ComponentFaults(), 0);
    }
}

// The timer is touched only while there is room under the cap. The second unit fills the cap of 2
// and resets the timer to 1 s, and Update then returns before counting it down. After the kill
// that whole second still has to pass: nobody at 0.9 s, the third unit by 1.1 s. The third kind's
// cap of 9 would need three full stars to be drawn.
TEST_F(Spawner, OneAUnitASecondUpToTheCapThenFrozenUntilADeath) {
    // One full star, two once the unit's death has raised the level: a cap of 2 either way.
    scene.SetKinds({2, 2, 9});
    scene.SetStars(1.0f);
    scene.Frame();
    EXPECT_EQ(scene.Population->PoliceCount(), 1) << "the timer starts at 0: the first unit at once";
    scene.Run(0.9f);
    EXPECT_EQ(scene.Population->PoliceCount(), 1);
    scene.Run(0.2f);
    EXPECT_EQ(scene.Population->PoliceCount(), 2);
    const float left = scene.Spawner->TimeToNextAttempt();
    scene.Run(3.0f);
    EXPECT_EQ(scene.Population->PoliceCount(), 2) << "at the cap";
    EXPECT_FLOAT_EQ(scene.Spawner->TimeToNextAttempt(), left) << "the timer stands still at the cap";

    // No frame runs between the kill and the next check, so the count-off has to happen inside the
    // death notice itself.
    Units().front()->GetComponent<kit::CharacterHealth>()->Kill();
    EXPECT_EQ(scene.Population->PoliceCount(), 1) << "counted off at once";
    EXPECT_FLOAT_EQ(scene.Stars->StarValue, 2.0f) << "a police death raises the level";
    scene.Run(0.9f);
    EXPECT_EQ(Units().size(), 2u);
    scene.Run(0.2f);
    EXPECT_EQ(Units().size(), 3u) << "the next unit a second later";
    EXPECT_EQ(scene.Population->PoliceCount(), 2);
}

// Each row gets past the wanted check and then fails at a different place: the second cap check in
// Update, the search for a point, and the missing template in CeateAIHuman.
TEST_F(Spawner, AttemptsThatPlaceNobodyCountNobody) {
    struct Row {
        const char* name;
        std::vector<int> caps;
        bool withTemplate;
        Vector3 at;  // the spawner
        int alreadyCounted;
    } const rows[] = {
        {"the cap just drawn is already reached", {1}, true, {-10, 0, 0}, 1},
        {"no Ped ground within range", {5}, true, {15, 0, 0}, 0},
        {"a kind without a template", {5}, false, {-10, 0, 0}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        test::PoliceScene s;
        engine::LogCapture log;
        s.SetKinds(r.caps);
        if (!r.withTemplate) s.Spawner->polices[0].PoliceAI = nullptr;
        s.Spawner->GetTransform().SetPosition(r.at);
        // Bounds the reach: a candidate lies within 3 m of the spawner and its ground within 3 m
        // of the candidate, so from x = 15 nothing below x = 9 can be found.
        s.Spawner->HumanInstantiateRange = 3;
        // Must be above the one officer already counted, or the first CanSpawnPolice() would stop
        // the row before any cap is drawn.
        s.Population->MaxPolice = 4;
        // This officer takes a place in the count but has no PoliceDeath, so the search for clones
        // below still comes back empty.
        for (int i = 0; i < r.alreadyCounted; ++i) s.Population->RegisterPolice(*s.World.CreateObject("Officer on foot"));
        s.SetStars(0.5f);
        s.Spawner->InstantiateTime = 0.5f;
        s.Run(2.0f);
        EXPECT_EQ(s.Spawner->LastCapKind(), 0) << "attempts were made";
        EXPECT_EQ(s.Population->PoliceCount(), r.alreadyCounted);
        EXPECT_TRUE(s.World.FindObjectsOfType<PoliceDeath>().empty()) << "nothing cloned";
        int missing = 0;
        // Adds 1 for each line that holds the text. Several attempts fail in 2 s at one every 0.5
        // s, yet a kind is reported only the first time.
        for (const std::string& line : log.Lines()) missing += line.find("has no PoliceAI") != std::string::npos;
        EXPECT_EQ(missing, r.withTemplate ? 0 : 1) << "logged once";
    }
}

TEST_F(Spawner, ACloneIsNamedCountedAndHuntsFromItsFirstFrame) {
    scene.SetKinds({3});
    scene.SetStars(0.5f);
    scene.Frame();
    Object* first = scene.World.Find("Police 1");
    ASSERT_NE(first, nullptr);
    EXPECT_LT(first->GetTransform().Position().x, 0.1f) << "on the sidewalk";
    EXPECT_EQ(scene.Population->PoliceCount(), 1);
    auto* ai = first->GetComponent<AIController>();
    EXPECT_TRUE(ai->IsAware()) << "told it is police before its first frame";
    EXPECT_EQ(ai->State(), AIState::none);
    scene.Frame();
    EXPECT_EQ(ai->Enemy(), scene.Hero->GetObject());
    EXPECT_NE(ai->State(), AIState::none) << "acting in its first frame, no reaction delay";
    EXPECT_FALSE(ai->IsGettingAware());
    scene.Run(1.2f);
    EXPECT_NE(scene.World.Find("Police 2"), nullptr);
    EXPECT_EQ(scene.Spawner->KindOf(*first), 0);
}

// Calls CeateAIHuman directly, past the timer and the wanted check. No kinds are set, so Update
// itself can send nobody and a drop of exactly one must come from the unit under test.
TEST_F(Spawner, AUnitIsCountedOffOnceWhateverEndsIt) {
    struct Row {
        const char* name;
        std::vector<std::string> messages;
        bool destroy;
    } const rows[] = {
        {"OnDead", {"OnDead"}, false},
        {"OnDeath", {"OnDeath"}, false},
        {"both, repeated", {"OnDead", "OnDeath", "OnDead"}, false},
        {"destroyed without a word", {}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Object* unit = scene.Spawner->CeateAIHuman(scene.Template);
        ASSERT_NE(unit, nullptr);
        // Read after the spawn, so it includes this unit; bodies left by earlier rows are already
        // off the count.
        const int before = scene.Population->PoliceCount();
        for (const std::string& m : r.messages) unit->SendMessage(m);
        if (r.destroy) scene.World.Destroy(unit);
        scene.Frame();
        EXPECT_EQ(scene.Population->PoliceCount(), before - 1);
    }
}

// The spawn timer starts at 0, so only the check for running time holds the unit back. Once the
// scale is 1 again, the first frame sends one without a further wait.
TEST_F(Spawner, FrozenTimeSendsNobody) {
    scene.SetKinds({5, 5, 5});
    scene.World.SetTimeScale(0);
    scene.SetStars(2.0f);
    scene.Run(3.0f);
    EXPECT_EQ(scene.Population->PoliceCount(), 0);
    EXPECT_FALSE(scene.Spawner->SirenOn());
    scene.World.SetTimeScale(1);
    scene.Frame();
    EXPECT_EQ(scene.Population->PoliceCount(), 1);
    EXPECT_TRUE(scene.Spawner->SirenOn());
}

TEST_F(Spawner, UnitsComeFromOutOfTheHerosSight) {
    // The scene sets the clearance to 0, so the distance rule has to be switched back on here.
    scene.Spawner->HeroClearance = 25;
    const Vector3 hero = scene.Hero->GetTransform().Position();  // (10, 0, 0)
    EXPECT_FALSE(scene.Spawner->IsOutOfSight(hero + Vector3{-20, 0, 0})) << "too near";
    // The flat distance is the root of 20² + 18², about 26.9 m, just past the 25 m clearance.
    EXPECT_TRUE(scene.Spawner->IsOutOfSight(hero + Vector3{-20, 0, 18})) << "far enough, and no camera";

    // A camera behind the hero looking west sees the far sidewalk, unless a building stands between.
    Object* cam = scene.World.CreateObject("Main Camera");
    cam->GetTransform().SetPosition(hero + Vector3{4, 2, 0});
    cam->GetTransform().SetRotation(engine::Quaternion::Euler(0, -90, 0));
    cam->AddComponent<engine::Camera>();
    // Both points lie beyond the clearance (about 28.1 m and 30 m), so the camera alone decides
    // between them.
    const Vector3 ahead = hero + Vector3{-28, 0, 2}, behind = hero + Vector3{30, 0, 0};
    EXPECT_FALSE(scene.Spawner->IsOutOfSight(ahead)) << "in view";
    EXPECT_TRUE(scene.Spawner->IsOutOfSight(behind)) << "behind the camera";
    // Stands across the line from the camera at (14, 2, 0) to the unit's head at (-18, 1.7, 2),
    // which passes x = -10 at a height of about 1.8 and z = 1.5.
    scene.AddBox(hero + Vector3{-20, 3, 2}, {1, 6, 6});
    // No frame runs between placing the box and the raycast, so the physics poses are brought up
    // to date by hand.
    scene.Physics->SyncTransforms();
    EXPECT_TRUE(scene.Spawner->IsOutOfSight(ahead)) << "hidden by a building";
}

}  // namespace
}  // namespace game
