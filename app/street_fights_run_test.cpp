// Fights and streets as a player meets them, through the real level scene: fighters that reach a
// hero backed against a wall, a struck pedestrian running faster than a calm one but slower than the
// hero, a pedestrian fighter of the population that turns on the hero once struck, a police fighter
// among the police units counted as police; and the level's own check that keeps checkpoints off the
// spawn points.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "app/session.h"
#include "app/test_support/run_tether.h"
#include "engine/core/test_support/temp_dir.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/input/input_module.h"
#include "engine/render/figure_renderer.h"
#include "game/combat/health_manager.h"
#include "game/level/objectives_handler.h"
#include "game/npc/ai_character_control.h"
#include "game/npc/ai_character_control_ped_fighter.h"
#include "kit/city/population_controller.h"
#include "kit/city/population_member.h"

namespace fs = std::filesystem;
using engine::Vector3;

namespace {

const fs::path kContent = fs::path(TETHER_SOURCE_DIR) / "content";

using Outcome = tether::test::TetherRun;
tether::test::TetherRun Tether(const std::string& args) { return tether::test::RunTether(args); }

nlohmann::json At(double t, nlohmann::json e) {
    e["at"] = t;
    return e;
}

nlohmann::json* Child(nlohmann::json& list, const std::string& name) {
    for (auto& o : list)
        if (o.value("name", "") == name) return &o;
    return nullptr;
}

class StreetFights : public ::testing::Test {
protected:
    engine::test::TempDir temp;
    const fs::path& dir = temp.Path();

    std::string WriteTimeline(const std::string& name, const nlohmann::json& events) {
        fs::path file = dir / name;
        std::ofstream(file) << nlohmann::json{{"events", events}}.dump(1);
        return file.string();
    }
    nlohmann::json Run(const std::string& args, const std::string& name) {
        const fs::path report = dir / (name + ".json");
        Outcome r = Tether("--headless --scene 2 --data-dir " + (dir / ("data_" + name)).string() + " --report " +
                           report.string() + " " + args);
        EXPECT_EQ(r.exit, 0) << r.out;
        if (r.exit != 0) return {};
        return nlohmann::json::parse(std::ifstream(report));
    }

    // In process, for what a fixed timeline cannot know beforehand: where a walker will be.
    std::unique_ptr<tether::Session> Level(const std::string& name, unsigned long long seed = 5) {
        tether::SessionSettings s;
        s.contentDir = kContent;
        s.dataDir = dir / (name + std::to_string(seed));
        s.seed = seed;
        s.scene = "2";
        s.inputFile = WriteTimeline(name + ".json", nlohmann::json::array({At(2.5, {{"type", "click"}, {"label", "START"}})}));
        return std::make_unique<tether::Session>(s);
    }
    static void RunFor(tether::Session& s, double seconds) {
        const double until = s.Elapsed() + seconds;
        while (s.Elapsed() < until - 1e-6) s.Tick(1.0f / 60.0f);
    }
    static engine::Object* ById(tether::Session& s, std::uint64_t id) {
        for (engine::Object* o : s.World().Objects())
            if (o->Id() == id) return o;
        return nullptr;
    }
    /// The nearest walker of a kind in the report's "pedestrians" section.
    static engine::Object* NearestInReport(tether::Session& s, const std::string& kind) {
        const nlohmann::json report = s.Report();
        for (const auto& p : report["pedestrians"]["nearest"])
            if (p["kind"] == kind) return ById(s, p["id"].get<std::uint64_t>());
        return nullptr;
    }
    static engine::Object* Hero(tether::Session& s) { return s.World().FindWithTag("Player"); }
    static double HeroHealth(tether::Session& s) { return s.Report()["hero"].value("health", -1.0); }
    /// The hero steps up behind the walker, facing its way, and punches; true once struck says so.
    template <class Struck>
    static bool PunchFromBehind(tether::Session& s, engine::Object& walker, Struck struck) {
        for (int attempt = 0; attempt < 12 && !struck(); ++attempt) {
            engine::Transform& w = walker.GetTransform();
            Vector3 ahead = w.Forward();
            ahead.y = 0;
            ahead = ahead.Normalized();
            Hero(s)->GetTransform().SetPosition(w.Position() - ahead * 1.0f + Vector3{0, 0.05f, 0});
            Hero(s)->GetTransform().SetRotation(engine::Quaternion::LookRotation(ahead));
            s.Tick(1.0f / 60.0f);
            s.Input().Input().TapButton(s.Input().TouchSource(), "Punch");
            for (int i = 0; i < 30 && !struck(); ++i) s.Tick(1.0f / 60.0f);
        }
        return struck();
    }
};

float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

constexpr float kHeroRun = 5.5f;  // the hero's motor RunSpeed in content [m/s]

}  // namespace

TEST_F(StreetFights, TheLevelRefusesACheckpointWithinTenMetresOfASpawnPoint) {
    fs::path copy = dir / "content";
    fs::copy(kContent, copy, fs::copy_options::recursive);
    nlohmann::json scene = nlohmann::json::parse(std::ifstream(copy / "scenes/city.json"));
    nlohmann::json* checkpoints = Child(scene["objects"], "Checkpoints");
    ASSERT_NE(checkpoints, nullptr);
    nlohmann::json* crossing = Child((*checkpoints)["children"], "Crossing");
    ASSERT_NE(crossing, nullptr);
    // 3 m in from the arena's start, which is a spawn point.
    (*crossing)["components"][0]["Offset"] = {0, 0, 3};
    std::ofstream(copy / "scenes/city.json") << scene.dump(1);

    Outcome refused = Tether("--validate --content " + copy.string());
    EXPECT_EQ(refused.exit, 2) << refused.out;
    EXPECT_NE(refused.out.find("object 'Level', component 'GameManager', field 'SpawnPositions[2]': "
                               "'City/Arena 2/Start' is 3 m from checkpoint 'Checkpoints/Crossing'; they "
                               "must be at least 10 m apart"),
              std::string::npos)
        << refused.out;

    Outcome shipped = Tether("--validate --content " + kContent.string());
    EXPECT_EQ(shipped.exit, 0) << shipped.out;
}

// A hero who backs against the low wall of the market square and does nothing: the gang's fists
// and feet must land although he stands off the navigation mesh, on every seed.
TEST_F(StreetFights, AGangBeatsAHeroBackedAgainstTheMarketWall) {
    const std::string timeline = WriteTimeline(
        "wall.json", {At(2.5, {{"type", "click"}, {"label", "START"}}),
                      At(3.0, {{"type", "place"}, {"path", "Hero"}, {"position", {86, 0.2, 30}}, {"yaw", 0}}),
                      At(6.0, {{"type", "axis"}, {"axis", "Vertical"}, {"value", -1}, {"until", 12.0}}),
                      At(70.0, {{"type", "quit"}})});
    for (int seed : {3, 11, 29}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        nlohmann::json r = Run("--seed " + std::to_string(seed) + " --input " + timeline, "wall" + std::to_string(seed));
        ASSERT_TRUE(r.contains("hero"));
        const double health = r["hero"].value("health", 500.0);
        RecordProperty("health_seed_" + std::to_string(seed), std::to_string(health));
        std::printf("wall hug, seed %d: hero health %.0f of 500, alive %d\n", seed, health,
                    r["hero"].value("alive", true) ? 1 : 0);
        EXPECT_LT(health, 250.0) << "the fighters stopped within their stopping distance but their blows missed";
        EXPECT_EQ(r["componentFaults"], 0);
    }
}

// A struck pedestrian runs for its 3 s of fright: visibly faster than it walked, slower than the
// hero runs, and its figure's stride shows the speed it covers. The report's trail of the fright
// gives the same speed from outside.
TEST_F(StreetFights, AStruckPedestrianRunsFasterThanItWalkedButSlowerThanTheHero) {
    auto s = Level("fright");
    RunFor(*s, 6.0);
    engine::Object* walker = NearestInReport(*s, "pedestrian");
    ASSERT_NE(walker, nullptr) << s->Report()["pedestrians"].dump();
    auto* ai = walker->GetComponent<game::AICharacterControl>();
    ASSERT_NE(ai, nullptr);

    // Calm: its ground speed over 4 s.
    float calmWalked = 0;
    Vector3 last = walker->GetTransform().Position();
    for (int i = 0; i < 240; ++i) {
        s->Tick(1.0f / 60.0f);
        calmWalked += Flat(walker->GetTransform().Position(), last);
        last = walker->GetTransform().Position();
    }
    const float calm = calmWalked / 4.0f;

    ASSERT_TRUE(PunchFromBehind(*s, *walker, [&] { return ai->IsScared(); })) << "the hero never struck it";
    const Vector3 hero = Hero(*s)->GetTransform().Position();
    // Frightened: its ground speed until the fright ends, and what its figure shows meanwhile.
    float scaredWalked = 0, shown = 0;
    int frames = 0;
    last = walker->GetTransform().Position();
    auto* figure = walker->GetComponent<engine::FigureRenderer>();
    ASSERT_NE(figure, nullptr);
    while (ai->IsScared() && frames < 400) {
        s->Tick(1.0f / 60.0f);
        ++frames;
        scaredWalked += Flat(walker->GetTransform().Position(), last);
        last = walker->GetTransform().Position();
        shown += figure->CurrentAnimation().Params.ForwardSpeed;
    }
    const float seconds = static_cast<float>(frames) / 60.0f;
    const float scared = scaredWalked / seconds;
    shown /= static_cast<float>(frames);
    std::printf("pedestrian %llu: calm %.2f m/s, frightened %.2f m/s over %.2f s (figure shows %.2f), hero runs %.1f\n",
                static_cast<unsigned long long>(walker->Id()), calm, scared, seconds, shown, kHeroRun);
    EXPECT_NEAR(seconds, 3.0f, 0.1f);
    EXPECT_GT(calm, 0.8f);
    EXPECT_GT(scared, calm * 1.5f) << "visibly faster than calm";
    EXPECT_LT(scared, kHeroRun * 0.8f) << "the hero must be able to catch it";
    EXPECT_NEAR(shown, scared, scared * 0.2f) << "the stride shown matches the ground covered";
    EXPECT_GT(Flat(walker->GetTransform().Position(), hero), 4.0f) << "it ran";

    // The same fright, from the report alone.
    nlohmann::json frights = s->Report()["pedestrians"]["frights"];
    ASSERT_FALSE(frights.empty());
    const nlohmann::json& f = frights.back();
    EXPECT_EQ(f["id"], walker->Id());
    EXPECT_TRUE(f["ended"].get<bool>());
    const auto& trail = f["trail"];
    ASSERT_GE(trail.size(), 10u);
    float along = 0;
    for (std::size_t i = 1; i < trail.size(); ++i)
        along += std::hypot(trail[i][1].get<float>() - trail[i - 1][1].get<float>(),
                            trail[i][3].get<float>() - trail[i - 1][3].get<float>());
    const float reported = along / (trail.back()[0].get<float>() - trail.front()[0].get<float>());
    EXPECT_NEAR(reported, scared, 0.3f);
    EXPECT_EQ(s->World().ComponentFaults(), 0);
}

// A pedestrian fighter of the population strolls like any walker; struck once by the hero it turns
// on him, follows him when he steps away, and strikes him.
TEST_F(StreetFights, APedestrianFighterStruckOnceChasesAndStrikesTheHero) {
    std::unique_ptr<tether::Session> s;
    engine::Object* fighter = nullptr;
    // One walker in seven fights back: the nearest one within 40 m of the hero (the market's
    // bystanders may fill the report's five nearest walkers). Where none strolls by within half a
    // minute, the next seed's city is tried.
    auto nearestFighter = [&]() -> engine::Object* {
        engine::Object* best = nullptr;
        float bestDistance = 40.0f;
        const Vector3 hero = Hero(*s)->GetTransform().Position();
        for (auto* ai : s->World().FindObjectsOfType<game::AICharacterControl_PedFighter>()) {
            const float d = Flat(ai->GetTransform().Position(), hero);
            if (ai->GetObject()->ActiveInHierarchy() && d < bestDistance) best = ai->GetObject(), bestDistance = d;
        }
        return best;
    };
    for (unsigned long long seed : {5ull, 6ull, 7ull, 8ull}) {
        s = Level("ped_fighter", seed);
        RunFor(*s, 6.0);
        for (int tries = 0; tries < 30 && !fighter; ++tries) {
            fighter = nearestFighter();
            if (!fighter) RunFor(*s, 1.0);
        }
        if (fighter) break;
    }
    ASSERT_NE(fighter, nullptr) << "no pedestrian fighter near the hero";
    auto* ai = fighter->GetComponent<game::AICharacterControl_PedFighter>();
    ASSERT_FALSE(ai->IsAware());
    const double before = HeroHealth(*s);

    ASSERT_TRUE(PunchFromBehind(*s, *fighter, [&] { return ai->IsAware(); })) << "the hero never struck it";
    // The hero steps 6 m away; it must come after him.
    const Vector3 at = fighter->GetTransform().Position();
    Vector3 away = Hero(*s)->GetTransform().Position() - at;
    away.y = 0;
    away = away.SqrMagnitude() > 0 ? away.Normalized() : Vector3{1, 0, 0};
    Hero(*s)->GetTransform().SetPosition(at + away * 6.0f + Vector3{0, 0.05f, 0});
    RunFor(*s, 0.2);
    const Vector3 heroAt = Hero(*s)->GetTransform().Position();
    double struckAt = -1;
    float closest = 1e9f;
    for (int i = 0; i < 60 * 12 && struckAt < 0; ++i) {
        s->Tick(1.0f / 60.0f);
        closest = std::min(closest, Flat(fighter->GetTransform().Position(), Hero(*s)->GetTransform().Position()));
        if (HeroHealth(*s) < before) struckAt = s->Elapsed();
    }
    std::printf("pedestrian fighter %llu: came within %.2f m of the hero 6 m away; hero health %.0f -> %.0f\n",
                static_cast<unsigned long long>(fighter->Id()), closest, before, HeroHealth(*s));
    EXPECT_LT(closest, 1.5f) << "it did not chase";
    EXPECT_GT(struckAt, 0) << "it never struck the hero";
    EXPECT_LT(Flat(Hero(*s)->GetTransform().Position(), heroAt), 1.0f) << "the hero stood still; the fighter came";
    nlohmann::json nearest = s->Report()["pedestrians"]["nearest"];
    ASSERT_FALSE(nearest.empty());
    EXPECT_EQ(nearest[0]["id"], fighter->Id());
    EXPECT_TRUE(nearest[0]["fighter"].get<bool>());
    EXPECT_EQ(s->World().ComponentFaults(), 0);
}

// A police fighter among the police units the population spawns: counted as police while it lives,
// it chases the hero from its range and strikes him; its death frees its place in the police count
// and is not counted for the mission's objectives.
TEST_F(StreetFights, APoliceFighterFromThePopulationChasesStrikesAndCountsAsPolice) {
    auto s = Level("police");
    RunFor(*s, 4.0);
    kit::PopulationController* population = kit::PopulationController::Instance(s->World());
    ASSERT_NE(population, nullptr);
    EXPECT_FLOAT_EQ(population->PoliceFighterShare, 0.4f) << "the level's content share";
    ASSERT_FALSE(population->PoliceFighterTemplates.empty());
    // Every unit from the fighters' share for this test; the armed unit is not this test's business.
    population->PoliceFighterShare = 1.0f;
    const Vector3 hero = Hero(*s)->GetTransform().Position();
    engine::Object* police = population->SpawnPolice(nullptr, hero + Vector3{8, 0, 0});
    ASSERT_NE(police, nullptr);
    EXPECT_EQ(population->PoliceCount(), 1);
    EXPECT_EQ(s->Report()["population"]["police"], 1);

    game::ObjectivesHandler* objectives = game::ObjectivesHandler::instance(s->World()).Get();
    ASSERT_NE(objectives, nullptr);
    const int enemiesBefore = objectives->Enemies();
    const double before = HeroHealth(*s);
    double struckAt = -1;
    for (int i = 0; i < 60 * 10 && struckAt < 0; ++i) {
        s->Tick(1.0f / 60.0f);
        if (HeroHealth(*s) < before) struckAt = s->Elapsed();
    }
    std::printf("police fighter: struck the hero %.2f s after it appeared 8 m away\n", struckAt - 4.0);
    EXPECT_GT(struckAt, 0) << "it never struck the hero";

    const float starsBefore = s->Report()["wanted"]["stars"].get<float>();
    engine::Handle<engine::Object> killed(police);
    police->SendMessage("KillIt");
    RunFor(*s, 2.0 / 60.0);
    // Its death frees its place at once; the raised stars may already have sent the next unit.
    int others = 0;
    for (auto* m : s->World().FindObjectsOfType<kit::PopulationMember>())
        others += m->Kind() == kit::PopulationKind::Police && !m->CountedOff() && m->GetObject() != killed.Get();
    EXPECT_TRUE(!killed || killed->GetComponent<kit::PopulationMember>()->CountedOff()) << "its death frees its place";
    EXPECT_EQ(population->PoliceCount(), others);
    // Killing police raises the wanted level by a star, hand-to-hand units as much as armed ones.
    EXPECT_FLOAT_EQ(s->Report()["wanted"]["stars"].get<float>(), starsBefore + 1.0f);
    RunFor(*s, 0.5);
    EXPECT_EQ(objectives->Enemies(), enemiesBefore) << "police deaths do not count for the objectives";
    EXPECT_EQ(s->World().ComponentFaults(), 0);
}
