// The city level with another process on the same saved progress: the prefs command line writing
// during play, and a writer holding the file for ten seconds while the level is won.

#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/session.h"
#include "engine/core/test_support/temp_dir.h"
#include "engine/storage/database.h"
#include "engine/storage/prefs_store.h"
#include "game/level/game_manager.h"

namespace fs = std::filesystem;

namespace {

class SharedStore : public ::testing::Test {
protected:
    tether::SessionSettings Settings() {
        tether::SessionSettings s;
        s.contentDir = fs::path(TETHER_SOURCE_DIR) / "content";
        s.dataDir = dir;
        s.seed = 5;
        s.scene = "2";
        return s;
    }
    static void RunFor(tether::Session& s, double seconds) {
        const double end = s.Elapsed() + seconds;
        while (s.Elapsed() < end - 1e-6) s.Tick(1.0f / 60.0f);
    }
    // The level past its mission statement, time running.
    static game::GameManager& Manager(tether::Session& s) {
        game::GameManager* gm = game::GameManager::instance(s.World()).Get();
        if (!gm) throw std::runtime_error("no GameManager in the level");
        gm->StartGamePlay();
        return *gm;
    }
    // What a fresh process reads from the file.
    std::int32_t Stored(const std::string& key, std::int32_t fallback = -999) {
        engine::Database db(dir);
        return engine::PrefsStore(db).GetInt(key, fallback);
    }
    engine::test::TempDir temp;
    const fs::path& dir = temp.Path();
};

}  // namespace

TEST_F(SharedStore, PrefsSetDuringPlaySurvivesTheNextWin) {
    tether::Session session(Settings());
    RunFor(session, 2.0);
    session.Storage().Prefs().SetInt("TotalCoins", 20);
    const std::string cmd = std::string(TETHER_BINARY) + " prefs set TotalCoins 1000 --data-dir " + dir.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    RunFor(session, 0.1);
    EXPECT_EQ(session.Storage().Prefs().GetInt("TotalCoins"), 1000) << "the game sees the other writer's value";

    Manager(session).OnSucessAfter(3.0f);
    RunFor(session, 3.5);
    EXPECT_EQ(session.Storage().Prefs().GetInt("TotalCoins"), 1350);
    EXPECT_EQ(Stored("TotalCoins"), 1350) << "the reward is added to the value on file, not to a stale copy";
    EXPECT_EQ(Stored("Unlocked"), 1);
    EXPECT_EQ(Stored("LevelOpen"), 2);
    EXPECT_EQ(session.World().ComponentFaults(), 0);
}

// Another process holds the write lock for 10 s; the level is won meanwhile. Nothing waits for
// seconds, the success panel opens, and every write lands once the file is free.
TEST_F(SharedStore, AStoreHeldByAnotherProcessForTenSecondsLosesNoWrite) {
    tether::Session session(Settings());
    RunFor(session, 2.0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        engine::Database db(dir);
        db.TryWrite([&] {
            char one = 1;
            (void)!write(ready[1], &one, 1);
            std::this_thread::sleep_for(std::chrono::seconds(10));
        });
        _exit(0);
    }
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    close(ready[0]);
    close(ready[1]);
    const auto lockedAt = std::chrono::steady_clock::now();

    // A scripted stretch of play during the lock: the win, its panel, and the next level chosen.
    game::GameManager& gm = Manager(session);
    gm.OnSucessAfter(3.0f);
    double longest = 0;
    int frames = 0;
    while (std::chrono::steady_clock::now() - lockedAt < std::chrono::seconds(8)) {
        const auto start = std::chrono::steady_clock::now();
        session.Tick(1.0f / 60.0f);
        longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ++frames;
    }
    EXPECT_TRUE(gm.Sucesspanel.Get() && gm.Sucesspanel.Get()->ActiveInHierarchy()) << "the success path completes";
    EXPECT_EQ(session.Storage().Prefs().GetInt("TotalCoins"), 350) << "the game shows what it will write";
    EXPECT_GT(session.Storage().Prefs().PendingWrites(), 0u);
    std::cout << "longest frame during the lock: " << longest << " ms over " << frames << " frames" << std::endl;
    RecordProperty("LongestFrameDuringLockMs", std::to_string(longest));

    int status = 0;
    waitpid(holder, &status, 0);
    RunFor(session, 0.5);
    EXPECT_EQ(session.Storage().Prefs().PendingWrites(), 0u);
    EXPECT_EQ(Stored("TotalCoins"), 350);
    EXPECT_EQ(Stored("Unlocked"), 1);
    EXPECT_EQ(Stored("LevelOpen"), 2);
    EXPECT_EQ(session.Storage().Analytics().Count("LevelComplete0"), 1);
    EXPECT_EQ(session.World().ComponentFaults(), 0);
}
