// The first scene end to end against a real configuration service on 127.0.0.1: the settings
// fetched, cached for a later run, the networks started, the hand-over to the main menu, and the
// success panel's interstitial after a won level.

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
#include "kit/services/test_support/config_server.h"

namespace fs = std::filesystem;

namespace {

// The answer for tests that need adverts. With it the delay before the main menu reads 3.0 s in
// the report, against 0.1 s when "UseAds" is false.
const char* kAdvertsOn =
    R"({"UseAds": true, "UseAdmob": true, "UseZantra": true, "IsAdmobTest": true, "ZantraGameId": "5011997"})";

// Each test owns a temporary folder, and each run in it shares the same "data" subfolder. That is
// how a later run in one test finds what an earlier run cached, while separate tests start with
// nothing saved.
class AdsRun : public ::testing::Test {
protected:
    /// `tether --headless --scene 0 ARGS --report R`; the report, or null when it failed.
    nlohmann::json Tether(const std::string& args, const std::string& env = "") {
        // A new name per run (r1.json, r2.json, ...) keeps a run that wrote no report from being
        // judged by the report of the run before it.
        fs::path report = dir / ("r" + std::to_string(++m_Runs) + ".json");
        // `env` stands before the binary, so the shell takes a NAME=value there as a variable for
        // this one command. stderr is joined to the pipe so that a failed check below can print
        // it.
        std::string cmd = env + " " + std::string(TETHER_BINARY) + " --headless --scene 0 --seed 2 --data-dir " + (dir / "data").string() +
                          " " + args + " --report " + report.string() + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        // The output is drained to its end before pclose, so the child can finish writing and its
        // whole text is there for the failure message.
        char buf[4096];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        // pclose gives a wait status, not an exit code; WIFEXITED comes first because a child
        // killed by a signal has no exit code to read.
        int status = pclose(p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
        if (!fs::exists(report)) return nullptr;
        return nlohmann::json::parse(std::ifstream(report));
    }
    static bool Has(const nlohmann::json& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    }
    engine::test::TempDir temp;
    // Refers to the path held by `temp`, so it has to be declared after it: members are
    // initialised in the order of their declaration.
    const fs::path& dir = temp.Path();
    int m_Runs = 0;
};

}  // namespace

TEST_F(AdsRun, AdvertsOffFromTheServiceReachTheMainMenuAfterAboutOnePointOneSeconds) {
    kit::test::ConfigServer server;
    server.Answer(200, R"({"UseAds": false})");
    const std::string url = " --remote-config " + server.Url("/v1/config");
    // The load is due at about 1.0 + 0.1 = 1.1 s. This run stops just before that at 1.05 s, and
    // the later one at 1.25 s is just past it.
    nlohmann::json before = Tether("--seconds 1.05" + url);
    EXPECT_EQ(before["scene"]["index"], 0) << "the bar fills to half over 1 s, then 0.1 s more";
    // Across these tests the origin reads 2 when the service answered, 1 when it is stopped but an
    // earlier answer was cached, and 0 when no answer was ever received.
    EXPECT_EQ(before["ads"]["remote"]["origin"], 2);
    // The f suffix matters: the reported number is a float widened to double, about 0.1000000015,
    // and would not equal the double 0.1. The 3.0 checked elsewhere is exact in both types.
    EXPECT_EQ(before["ads"]["loadIn"]["seconds"], 0.1f);
    EXPECT_EQ(before["ads"]["loadIn"]["index"], 1);
    EXPECT_LT(before["ads"]["loadIn"]["at"].get<double>(), 0.5) << "the fetch from 127.0.0.1 is quick";
    EXPECT_FALSE(before["ads"]["admob"]["initialized"]);
    EXPECT_FALSE(before["ads"]["zantra"]["initialized"]);

    // The service's address from the environment serves as well as the option.
    nlohmann::json after = Tether("--seconds 1.25", "TETHER_REMOTE_CONFIG=" + server.Url("/v1/config"));
    EXPECT_EQ(after["scene"]["index"], 1);
    EXPECT_EQ(after["scene"]["name"], "Main Menu");
    EXPECT_EQ(after["ads"]["admob"]["interstitialsShown"], 0) << "the main menu's trigger shows nothing";
    EXPECT_FALSE(after["ads"]["interstitialUp"]);
    EXPECT_EQ(after["componentFaults"], 0);
    // Two runs, two requests: each run asks once, and the second found the address through its
    // environment alone.
    EXPECT_EQ(server.Requests(), 2);

    // The service turns adverts on, which is cached; with the service gone the cached values are not
    // applied: the asset (adverts off) rules.
    server.Answer(200, kAdvertsOn);
    // This run also leaves the adverts-on answer in the shared data folder, which the run after
    // the stop depends on.
    EXPECT_EQ(Tether("--seconds 1.05" + url)["ads"]["loadIn"]["seconds"], 3.0);
    // The address in `url` stays the same, but nothing answers there any more.
    server.Stop();
    nlohmann::json cached = Tether("--seconds 1.25" + url);
    EXPECT_EQ(cached["ads"]["remote"]["origin"], 1);
    EXPECT_EQ(cached["ads"]["loadIn"]["seconds"], 0.1f);
    EXPECT_EQ(cached["scene"]["index"], 1);
    EXPECT_TRUE(cached["prefs"].empty()) << "the remote values are kept apart from saved progress";
}

TEST_F(AdsRun, AdvertsOnStartBothNetworksAndLoadTheMainMenuAfterThreeMoreSeconds) {
    kit::test::ConfigServer server;
    server.Answer(200, kAdvertsOn);
    const std::string url = " --remote-config " + server.Url();
    // With adverts on the load is due at about 1 + 3 = 4 s, so 3.9 s looks at the first scene and
    // 4.3 s, below, at the main menu.
    nlohmann::json before = Tether("--seconds 3.9" + url);
    EXPECT_EQ(before["scene"]["index"], 0);
    EXPECT_EQ(before["ads"]["remote"]["origin"], 2);
    EXPECT_EQ(before["ads"]["loadIn"]["seconds"], 3.0);
    EXPECT_TRUE(before["ads"]["admob"]["initialized"]);
    EXPECT_TRUE(before["ads"]["admob"]["interReady"]);
    EXPECT_TRUE(before["ads"]["zantra"]["initialized"]);
    EXPECT_TRUE(before["ads"]["zantra"]["interReady"]);
    EXPECT_EQ(before["ads"]["admob"]["banner"], "shown");

    // A new process that plays from the start again; it does not continue the run above.
    nlohmann::json after = Tether("--seconds 4.3" + url);
    EXPECT_EQ(after["scene"]["index"], 1);
    EXPECT_TRUE(after["ads"]["manager"]) << "the manager's object came along";
    EXPECT_EQ(after["ads"]["admob"]["interstitialsShown"], 1) << "the main menu asked for one";
    // Zantra had an interstitial ready as well, as the 3.9 s run shows, so zero here means that
    // AdMob alone served the request.
    EXPECT_EQ(after["ads"]["zantra"]["interstitialsShown"], 0) << "at most one per request";
    EXPECT_TRUE(Has(after["panels"], "House Ads/Interstitial"));
    EXPECT_TRUE(Has(after["panels"], "House Ads/Banner AdMob"));
}

TEST_F(AdsRun, AServiceThatNeverAnswersStillLetsTheGameGoOn) {
    kit::test::ConfigServer server;
    server.NeverAnswer();
    // The content's timeouts, shortened for the test through a copy of the content.
    fs::path content = dir / "content";
    // The timeouts are edited in a copy, so the content in the source tree, which other tests
    // read, stays as it is.
    fs::copy(fs::path(TETHER_SOURCE_DIR) / "content", content, fs::copy_options::recursive);
    nlohmann::json remote = nlohmann::json::parse(std::ifstream(content / "services" / "remote_config.json"));
    remote["ReadTimeout"] = 0.5;
    remote["TotalTimeout"] = 1;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the program starts.
    std::ofstream(content / "services" / "remote_config.json") << remote.dump();
    nlohmann::json r = Tether("--seconds 6 --content " + content.string() +
                              " --remote-config " + server.Url());
    // No earlier run in this test's data folder received an answer, so there is no cache to report
    // either.
    EXPECT_EQ(r["ads"]["remote"]["origin"], 0);
    EXPECT_EQ(r["ads"]["loadIn"]["seconds"], 0.1f) << "the asset's values (adverts off)";
    EXPECT_EQ(r["scene"]["index"], 1) << "the main menu is reached all the same";
    server.Stop();
}

namespace {

// Ticks at 60 frames a second up to an absolute time on the unscaled clock, so it also advances
// while the game is frozen. The 1e-6 absorbs rounding that would otherwise cost an extra frame; a
// time already passed does nothing.
void RunUntil(tether::Session& s, double unscaled) {
    while (s.Elapsed() < unscaled - 1e-6) s.Tick(1.0f / 60.0f);
}
bool Shown(tether::Session& s, const std::string& path) {
    // The search has to include inactive objects, as a closed panel is one. A path that does not
    // exist counts as not shown.
    engine::Object* o = s.World().FindIncludingInactive(path);
    return o && o->ActiveInHierarchy();
}

}  // namespace

TEST_F(AdsRun, AfterAWonLevelTheSuccessPanelShowsOneInterstitial) {
    kit::test::ConfigServer server;
    server.Answer(200, kAdvertsOn);
    tether::SessionSettings settings;
    settings.contentDir = fs::path(TETHER_SOURCE_DIR) / "content";
    settings.dataDir = dir / "data";
    settings.seed = 11;
    settings.remoteConfig = server.Url();
    // The session runs inside the test instead of through the binary, because the steps below
    // press buttons, move the hero and send messages between ticks.
    tether::Session s(settings);
    double t = 0;
    for (; t < 8 && s.World().ActiveSceneBuildIndex() != 1; t += 1.0 / 60) RunUntil(s, t);
    ASSERT_EQ(s.World().ActiveSceneBuildIndex(), 1);
    ASSERT_TRUE(Shown(s, "House Ads/Interstitial")) << "the main menu's interstitial";
    ASSERT_TRUE(s.ClickHandler("House Ads/Interstitial/Card/Close", "")) << "closed by its button";
    EXPECT_FALSE(Shown(s, "House Ads/Interstitial"));

    // The play button of the menus (not here yet) loads the level.
    s.World().LoadScene(2);
    // A few ticks let the requested load take effect before the scene index is checked.
    RunUntil(s, s.Elapsed() + 0.1);
    ASSERT_EQ(s.World().ActiveSceneBuildIndex(), 2);
    const double start = s.Elapsed();
    RunUntil(s, start + 2.5);
    ASSERT_TRUE(s.ClickHandler("UI/Mission/Card/Start", ""));
    RunUntil(s, start + 2.6);
    engine::Object* square = s.World().Find("Checkpoints/Market Square");
    ASSERT_NE(square, nullptr);
    engine::Object* hero = s.World().Find("Hero");
    engine::Vector3 p = square->GetTransform().Position();
    // The hero is put at the checkpoint directly instead of playing his way there. OnPlaced
    // follows the move, so whatever handles it sees the new position.
    hero->GetTransform().SetPosition({p.x, p.y + 0.05f, p.z});
    hero->SendMessage("OnPlaced");
    RunUntil(s, start + 4.0);
    for (const char* enemy : {"Market 1", "Market 2", "Market 3"})
        if (engine::Object* o = s.World().FindIncludingInactive(std::string("Enemies/Market Gang/") + enemy))
            o->SendMessage("KillIt");
    // The main menu has already shown one interstitial, so the panel's is measured as a difference
    // from this count.
    const int shownBefore = s.Report()["ads"]["admob"]["interstitialsShown"];
    // Polls every 0.1 s and gives up 12 s after the level's start, so a panel that never opens
    // fails the assertion below instead of looping forever.
    for (double until = start + 12; s.Elapsed() < until && !Shown(s, "UI/Success");) RunUntil(s, s.Elapsed() + 0.1);
    ASSERT_TRUE(Shown(s, "UI/Success"));
    RunUntil(s, s.Elapsed() + 0.2);
    nlohmann::json r = s.Report();
    EXPECT_EQ(r["ads"]["admob"]["interstitialsShown"].get<int>(), shownBefore + 1) << r["ads"].dump();
    EXPECT_EQ(r["ads"]["zantra"]["interstitialsShown"], 0);
    EXPECT_TRUE(Shown(s, "House Ads/Interstitial"));
    EXPECT_EQ(s.World().TimeScale(), 0.0f) << "the panel froze the game...";
    RunUntil(s, s.Elapsed() + 5.1);
    EXPECT_FALSE(Shown(s, "House Ads/Interstitial")) << "...and the advert closes on the unscaled clock";
    EXPECT_TRUE(Shown(s, "UI/Success"));
    EXPECT_EQ(s.Report()["ads"]["admob"]["interstitialsShown"].get<int>(), shownBefore + 1) << "once";
    EXPECT_EQ(s.World().ComponentFaults(), 0);
}

TEST_F(AdsRun, AMalformedAdvertSettingsFileStopsStartUpInOneLine) {
    const struct {
        const char* file;
        const char* text;
        const char* expected;
    } cases[] = {
        {"resources/AdsData.json", R"({"type": "AdsData", "UseAds": 1})", "resources/AdsData.json: field 'UseAds'"},
        {"services/ad_networks.json", R"({"CloseDelay": 0})", "ad_networks.json: field 'CloseDelay'"},
        {"services/remote_config.json", R"({"Url": "gopher://x"})", "remote_config.json: field 'Url'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fs::path content = dir / "content";
        // The content is copied anew for each case, or the broken file of one case would still be
        // there to stop the next.
        fs::remove_all(content);
        fs::copy(fs::path(TETHER_SOURCE_DIR) / "content", content, fs::copy_options::recursive);
        std::ofstream(content / c.file) << c.text;
        // Tether() cannot serve here: it expects exit 0 and a report, while these runs must end
        // with exit 2 and a single line.
        std::string cmd = std::string(TETHER_BINARY) + " --headless --frames 1 --content " + content.string() +
                          " --data-dir " + (dir / "data").string() + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        char buf[4096];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        int status = pclose(p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << out;
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
}
