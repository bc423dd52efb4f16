// The web powers in the real city level, played by scripted timelines after Start: climbing a wall
// onto its roof or dropping off it, a swing from one arena towards the next, a pull, and webs that
// stick a fighter to a wall or kill him in the open. The high hero camera never turns, so scripts
// aim by placing the hero, and targets are spawned where the camera's ray will meet them.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "app/session.h"
#include "engine/core/test_support/temp_dir.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_components.h"
#include "engine/render/camera.h"
#include "engine/render/renderable.h"
#include "game/combat/health_manager.h"
#include "game/hero/actions.h"
#include "game/npc/ai_character_control.h"

namespace fs = std::filesystem;
using engine::Vector3;
using nlohmann::json;

namespace {

// Takes the event by value and hands back the stamped copy, so braced literals can be written
// straight into a timeline.
json At(double t, json e) {
    e["at"] = t;
    return e;
}
// Yaw is in degrees: 0 looks along +z and 90 along +x, towards the wall at x = 67.04.
json Place(double t, Vector3 p, float yaw) {
    return At(t, {{"type", "place"}, {"path", "Hero"}, {"position", {p.x, p.y, p.z}}, {"yaw", yaw}});
}
json Press(double t, const char* button) { return At(t, {{"type", "press"}, {"button", button}}); }
// The object is named "Target" whatever the template, and the tests look it up by that name, so a
// timeline should spawn only one.
json Spawn(double t, const char* tmpl, Vector3 p, float yaw) {
    return At(t, {{"type", "spawn"}, {"template", tmpl}, {"name", "Target"}, {"position", {p.x, p.y, p.z}}, {"yaw", yaw}});
}
// Reads a position or vector that the report stores as an array in x, y, z order.
Vector3 V(const json& j) { return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()}; }

// The west wall of "City/Rooftop 13"'s building, 11 m high, and the street in front of it.
constexpr float kWall = 67.04f, kRoof = 11.15f, kStreet = 0.15f;

// Writes a timeline to disk, runs the city level on it in steps of 1/60 s and judges the outcome
// mostly from the session's report. The seed and scene are fixed, so a test may measure something
// in one session and rely on it in another.
class WebRun : public ::testing::Test {
protected:
    // The name picks both the timeline file and the data directory. Sessions with different names
    // share no saved state, while reusing a name, as the probe does, overwrites the earlier
    // timeline.
    tether::SessionSettings Settings(const std::string& name, const json& events) {
        fs::path file = dir / (name + ".json");
        std::ofstream(file) << json{{"events", events}}.dump(1);
        tether::SessionSettings s;
        s.contentDir = fs::path(TETHER_SOURCE_DIR) / "content";
        s.dataDir = dir / name;
        s.seed = 5;
        s.scene = "2";
        s.inputFile = file.string();
        return s;
    }
    // Takes a point in session time, not a duration. The 1e-6 slack prevents an extra tick when
    // the summed steps round to just below the target.
    static void RunUntil(tether::Session& s, double unscaled) {
        while (s.Elapsed() < unscaled - 1e-6) s.Tick(1.0f / 60.0f);
    }
    /// Where the main camera's ray is at height y at `when` [s] once the hero stands at `at` facing yaw,
    /// moved on by `beyond` along the ray's heading (so that a capsule of that radius meets it there).
    Vector3 OnCameraRay(Vector3 at, float yaw, float y, float beyond, double when) {
        // The target's position has to be in the timeline before the real session starts, so a
        // throwaway session with the same seed and hero placement finds it first. The placement
        // must match the real run's, or the ray will point elsewhere.
        tether::Session probe(Settings("probe", {At(2.5, {{"type", "click"}, {"label", "START"}}), Place(3.0, at, yaw)}));
        RunUntil(probe, when);
        const engine::Transform& cam = engine::Camera::Main(probe.World())->GetTransform();
        const Vector3 o = cam.Position(), d = cam.Forward();
        // Solves o.y + d.y * t = y for the distance along the ray. With the camera at height 9,
        // d.y = -0.5 and y = 1, t is -8 / -0.5 = 16. The ray must not be level.
        const float t = (y - o.y) / d.y;
        // Normalised without its height part, so that beyond counts in metres along the ground.
        const Vector3 flat = Vector3{d.x, 0, d.z}.Normalized();
        const Vector3 p = o + d * t + flat * beyond;
        // Only x and z come from the ray. The height is the street's, because the target is
        // spawned standing there while the ray meets its body further up.
        return {p.x, kStreet, p.z};
    }
    // Searches from the newest entry back, so a repeated action yields its latest result. The
    // reference points into the report passed in, which must therefore outlive it and stay
    // unassigned; with no match it is the shared null value.
    static const json& LastAction(const json& report, const std::string& kind) {
        static const json none;
        const json& all = report["web"]["actions"];
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if ((*it)["kind"] == kind) return *it;
        return none;
    }
    // The report must have been taken from the session at its present time, since the buttons are
    // read from the live world. They are looked up with inactive objects included because Drop is
    // expected to be switched off.
    static void ExpectHandedBack(tether::Session& s, const json& r) {
        EXPECT_TRUE(r["web"]["kitOn"].get<bool>());
        EXPECT_FALSE(r["web"]["heroKinematic"].get<bool>());
        EXPECT_EQ(r["web"]["running"], "");
        EXPECT_TRUE(s.World().FindIncludingInactive("Controls/Punch")->ActiveSelf());
        EXPECT_FALSE(s.World().FindIncludingInactive("Controls/Drop")->ActiveSelf());
        EXPECT_EQ(r["componentFaults"], 0);
    }
    engine::test::TempDir temp;
    const fs::path& dir = temp.Path();
};

TEST_F(WebRun, AGrabOntoTheWallAndAClimbEndOnTheRoofThroughTheCommandLine) {
    // The hero starts 1.44 m from the wall, facing it. Holding Vertical from 4.5 to 11.8 allows
    // 7.3 s for the 11 m wall, and the quit at 14 leaves him time to settle on the roof before the
    // report.
    const json events = {At(2.5, {{"type", "click"}, {"label", "START"}}), Place(3.0, {65.6f, kStreet, 96.5f}, 90),
                         Press(3.5, "Grab"), At(4.5, {{"type", "axis"}, {"axis", "Vertical"}, {"value", 1}, {"until", 11.8}}),
                         At(14.0, {{"type", "quit"}})};
    tether::SessionSettings s = Settings("climb", events);
    const fs::path report = dir / "climb_report.json";
    // The executable sees none of the settings but what is passed here, so scene and seed are
    // repeated by hand and must agree with Settings.
    const std::string cmd = std::string(TETHER_BINARY) + " --headless --scene 2 --seed 5 --input " + *s.inputFile +
                            " --data-dir " + s.dataDir.string() + " --report " + report.string() + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    // Waits for the process to end; only then is the report complete.
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    const json r = json::parse(std::ifstream(report));
    EXPECT_EQ(LastAction(r, "grab")["result"], "self");
    EXPECT_NEAR(V(LastAction(r, "grab")["arrived"]).x, kWall, 0.01f);
    EXPECT_EQ(LastAction(r, "crawl")["result"], "edge");
    const Vector3 hero = V(r["hero"]["position"]);
    EXPECT_NEAR(hero.y, kRoof, 0.1f) << "standing on the roof";
    // These four bounds are the roof's footprint. Its middle in z is (89.08 + 103.92) / 2 = 96.5,
    // the z the hero starts from, so he climbs the centre of the face.
    EXPECT_GT(hero.x, kWall);
    EXPECT_LT(hero.x, 83.96f);
    EXPECT_GT(hero.z, 89.08f);
    EXPECT_LT(hero.z, 103.92f);
    EXPECT_TRUE(r["web"]["kitOn"].get<bool>());
    EXPECT_FALSE(r["web"]["heroKinematic"].get<bool>());
    EXPECT_EQ(r["componentFaults"], 0);
}

TEST_F(WebRun, DropOffTheWallLandsOnThePavementWithEverythingHandedBack) {
    // Climbing for 2 s, against 7.3 s in the full climb, leaves him still on the wall when Drop is
    // pressed at 6.5.
    tether::Session s(Settings("drop", {At(2.5, {{"type", "click"}, {"label", "START"}}), Place(3.0, {65.6f, kStreet, 96.5f}, 90),
                                        Press(3.5, "Grab"),
                                        At(4.5, {{"type", "axis"}, {"axis", "Vertical"}, {"value", 1}, {"until", 6.5}}),
                                        Press(6.5, "Drop")}));
    // Gives the fall 2.5 s to finish before the landing is checked.
    RunUntil(s, 9.0);
    const json r = s.Report();
    EXPECT_EQ(LastAction(r, "crawl")["result"], "drop");
    const Vector3 hero = V(r["hero"]["position"]);
    EXPECT_NEAR(hero.y, kStreet, 0.05f);
    EXPECT_LT(hero.x, kWall) << "outside the wall";
    ExpectHandedBack(s, r);
}

TEST_F(WebRun, ASwingFromArenaOneLandsInArenaTwoWhereItsVelocitySays) {
    tether::Session s(Settings("swing", {At(2.5, {{"type", "click"}, {"label", "START"}}), Place(3.0, {127.5f, kStreet, 84}, 0),
                                         Press(3.5, "Swing")}));
    // Counted here from the camera and the hero's bounds after each tick, independently of the
    // report's own framesWithoutHero.
    int hiddenFrames = 0;
    engine::Object* hero = s.World().FindWithTag("Player");
    while (s.Elapsed() < 10.0) {
        s.Tick(1.0f / 60.0f);
        // Counting starts 0.1 s after the hero is placed at 3.0, so the jump to his starting spot
        // is not held against the camera.
        if (s.Elapsed() > 3.1 && !engine::Camera::Main(s.World())->IsVisible(
                                     hero->GetComponent<engine::Renderable>()->WorldBounds()))
            ++hiddenFrames;
    }
    const json r = s.Report();
    const json& swing = LastAction(r, "swing");
    ASSERT_EQ(swing["result"], "released");
    // Measured from the hanging point, so the expected arc does not depend on where the web
    // caught. The x part is nearly zero because the swing runs along z.
    const Vector3 rise = V(swing["release"]) - V(swing["hang"]);
    EXPECT_NEAR(rise.x, 0.0f, 0.05f);
    EXPECT_NEAR(rise.y, 17.30f, 0.05f);
    EXPECT_NEAR(rise.z, 23.88f, 0.05f);
    EXPECT_NEAR(V(swing["impulse"]).Magnitude(), 1414.2f, 0.2f);
    // Ballistic from where the impulse was given.
    const Vector3 from = V(swing["from"]), v = V(swing["velocity"]);
    const Vector3 landing = V(swing["landing"]);
    const float drop = from.y - landing.y;
    // The later root of drop = g * t * t / 2 - v.y * t, the moment he comes down past the landing
    // height. With v.y = 10 and drop = 20 it gives (10 + 22.19) / 9.81 = 3.28 s. A landing level
    // with the start gives 2 * v.y / g.
    const float t = (v.y + std::sqrt(v.y * v.y + 2 * 9.81f * drop)) / 9.81f;
    EXPECT_NEAR(landing.x, from.x + v.x * t, 1.0f);
    EXPECT_NEAR(landing.z, from.z + v.z * t, 1.0f);
    EXPECT_GT(landing.z, 118.0f) << "in Arena 2";
    EXPECT_LT(landing.z, 162.0f);
    EXPECT_NEAR(hero->GetTransform().Up().y, 1.0f, 1e-3f) << "on his feet";
    EXPECT_EQ(hiddenFrames, 0);
    EXPECT_EQ(r["camera"]["framesWithoutHero"], 0);
    EXPECT_LT(r["camera"]["largestStep"].get<double>(), 0.5) << "no camera jump";
    ExpectHandedBack(s, r);
}

TEST_F(WebRun, APulledPedestrianArrivesTwoMetresAwayGoesLimpAndIsGoneTenSecondsLater) {
    // On the road, with the pavement in front (a pedestrian keeps to the pavement's navigation area).
    const Vector3 at{62.6f, kStreet, 90};
    // Aims at a body height of 1 m, and goes 0.2 m further so that the ray meets the front of the
    // capsule, not its axis.
    const Vector3 target = OnCameraRay(at, 45, 1.0f, 0.2f, 5.0);
    // The pedestrian appears only at 4.6, as one spawned earlier would have longer to walk off the
    // computed spot. Its yaw of 225 is the hero's 45 turned about, so it faces him.
    tether::Session s(Settings("pull", {At(2.5, {{"type", "click"}, {"label", "START"}}), Place(3.0, at, 45), Press(4.5, "Grab"),
                                        Spawn(4.6, "pedestrian", target, 225)}));
    RunUntil(s, 6.0);
    json r = s.Report();
    const json& grab = LastAction(r, "grab");
    ASSERT_EQ(grab["result"], "pulled") << r["web"].dump();
    EXPECT_EQ(grab["target"], "Target");
    const Vector3 hero = V(r["hero"]["position"]);
    const Vector3 arrived = V(grab["arrived"]);
    // Distance over the ground only; a difference in height does not count.
    EXPECT_NEAR(std::hypot(arrived.x - hero.x, arrived.z - hero.z), 2.0f, 0.02f);
    engine::Object* ped = s.World().Find("Target");
    ASSERT_NE(ped, nullptr);
    // Gone limp: its AI and agent are gone and its capsule no longer holds it up.
    EXPECT_EQ(ped->GetComponent<game::AICharacterControl>(), nullptr);
    EXPECT_TRUE(ped->GetComponent<engine::Collider>()->IsTrigger);
    // The pull was over by 6.0, so at 16.5 more than ten seconds have passed since the pedestrian
    // went limp.
    RunUntil(s, 16.5);
    // Reassigning r leaves grab referring to the old report, so grab must not be read from here
    // on. The ped pointer is not used again either: whether the object still exists is asked of
    // the report.
    r = s.Report();
    EXPECT_FALSE(r["web"]["targets"][0]["exists"].get<bool>());
    ExpectHandedBack(s, r);
}

TEST_F(WebRun, AWebSticksAFighterToTheWallBehindHimKillsOneInTheOpenAndLeavesNoClones) {
    // One throw and its expected outcome. The height is where the camera's ray should meet the
    // fighter's body, and the name also keeps the two sessions' files apart.
    struct Case {
        const char* name;
        Vector3 at;
        float yaw, height;
        const char* result;
    };
    // Both throws start from the same spot, 3.84 m from the wall. Yaw 90 has the wall behind the
    // target, yaw 270 points away from it into the open.
    for (Case c : {Case{"stuck", {63.2f, kStreet, 96.5f}, 90, 1.5f, "stuck"}, Case{"killed", {63.2f, kStreet, 96.5f}, 270, 0.5f, "killed"}}) {
        SCOPED_TRACE(c.name);
        // Probed at 5.25, just after the fighter appears at 5.2, so the spot matches the camera's
        // view at about the time he is there.
        const Vector3 target = OnCameraRay(c.at, c.yaw, c.height, 0.2f, 5.25);
        json events = {At(2.5, {{"type", "click"}, {"label", "START"}}), Place(3.0, c.at, c.yaw), Press(4.5, "WebThrow"),
                       Spawn(5.2, "street_fighter", target, c.yaw + 180)};
        tether::Session s(Settings(c.name, events));
        RunUntil(s, 7.5);
        const json r = s.Report();
        const json& web = LastAction(r, "throw");
        ASSERT_EQ(web["result"], c.result) << r["web"].dump();
        engine::Object* fighter = s.World().Find("Target");
        ASSERT_NE(fighter, nullptr);
        const json& state = r["web"]["targets"][0];
        EXPECT_TRUE(state["kinematic"].get<bool>());
        // Wrapped in std::string so that the characters are compared and not the addresses of two
        // literals.
        if (std::string(c.result) == "stuck") {
            EXPECT_NEAR(V(state["position"]).x, kWall, 0.02f) << "on the wall's plane";
            EXPECT_FALSE(fighter->GetComponent<game::HealthManager>()->CallDead()) << "alive";
        } else {
            EXPECT_TRUE(fighter->GetComponent<game::HealthManager>()->CallDead());
        }
        // The wrap is still there at 7.5 in both cases; the long run below checks that wraps do go
        // away in the end.
        EXPECT_EQ(r["web"]["live"]["wraps"], 1);
        EXPECT_EQ(r["componentFaults"], 0);
    }

    // A hundred throws at the wall and the sky, some restarted mid-flight.
    json events = {At(2.5, {{"type", "click"}, {"label", "START"}})};
    double t = 3.0;
    // Odd rounds face the wall and even ones the open. A round takes 1.05 s, and the 15 rounds
    // with i divisible by 7 (0, 7, ... 98) take 0.8 s more, so t ends at 3 + 105 + 12 = 120.
    for (int i = 0; i < 100; ++i) {
        events.push_back(Place(t, {63.2f, kStreet, 96.5f}, i % 2 ? 90.0f : 270.0f));
        events.push_back(Press(t + 0.05, "WebThrow"));
        t += 1.05;
        // t has already moved on by 1.05, so t - 0.2 falls 0.8 s after the round's first press.
        // The added 0.8 s then leaves a full second before the hero is placed again.
        if (i % 7 == 0) {
            // Pressed again while the web flies.
            events.push_back(Press(t - 0.2, "WebThrow"));
            t += 0.8;
        }
    }
    tether::Session s(Settings("hundred", events));
    // Runs 16 s past the last round, so that webs and wraps still alive by then can expire before
    // they are counted.
    RunUntil(s, t + 16.0);
    const json r = s.Report();
    // 115 presses went in, yet 100 actions are expected: the 15 repeats do not add entries of
    // their own.
    EXPECT_EQ(r["web"]["actions"].size(), 100u);
    EXPECT_EQ(r["web"]["live"]["webs"], 0);
    EXPECT_EQ(r["web"]["live"]["wraps"], 0) << r["web"]["targets"].dump();
    EXPECT_EQ(r["componentFaults"], 0);
}

}  // namespace
