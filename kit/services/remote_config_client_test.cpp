// The remote configuration client against a real HTTP server on 127.0.0.1.

#include "kit/services/remote_config_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/test_support/temp_dir.h"
#include "engine/storage/database.h"
#include "engine/storage/remote_config_cache.h"
#include "kit/services/service_address.h"
#include "kit/services/test_support/config_server.h"

using kit::ConfigOrigin;
using kit::ConfigResponse;
using kit::RemoteConfigClient;

namespace {

// One run of the game as the client sees it: a world, the data file, the client.
struct GameRun {
    // Opens the data directory and adds a client with short limits, so a test can build a second
    // run on the same directory to see what the first one kept. The handler captures this object,
    // so a GameRun must stay where it was built.
    GameRun(const std::filesystem::path& dataDir, const std::string& url, float readTimeout = 2)
        : db(dataDir), cache(db) {
        kit::RemoteConfigSettings s;
        s.Url = url;
        s.ConnectTimeout = 2;
        s.ReadTimeout = readTimeout;
        s.TotalTimeout = 4;
        s.MaxBodyBytes = 1024;
        client = &world.AddSystem<RemoteConfigClient>(world, s, &cache);
        client->AddFetchCompleted([this](const ConfigResponse& r) {
            responses.push_back(r);
            completedInFrame = world.Time().frameCount;
            onMainThread = std::this_thread::get_id() == mainThread;
        });
    }
    /// Fetches and steps frames until the completion comes (or 10 s of real time pass).
    ConfigResponse Fetch() {
        askedInFrame = world.Time().frameCount;
        client->FetchConfigs({}, {});
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Each tick adds about 16.7 ms of game time against a 2 ms sleep, so game time tends to
        // run ahead and the client's own wait comes into play while a request is out. The 10 s is
        // above the 4.5 s at which the client gives up.
        while (responses.empty() && std::chrono::steady_clock::now() < give_up) {
            world.Tick(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // An origin of -1 equals no real one, so a fetch that never completes fails the caller's
        // comparison and shows this text.
        return responses.empty() ? ConfigResponse{static_cast<ConfigOrigin>(-1), "never completed"} : responses.back();
    }
    // Destruction runs backwards through this order: the world goes first, then the cache, then
    // the database under it.
    engine::Database db;
    engine::RemoteConfigCache cache;
    engine::World world;
    RemoteConfigClient* client = nullptr;
    std::vector<ConfigResponse> responses;
    std::int64_t askedInFrame = -1, completedInFrame = -1;
    // Taken when the run is constructed, so build it on the thread that will step the world.
    std::thread::id mainThread = std::this_thread::get_id();
    bool onMainThread = false;
};

}  // namespace

// Two runs share one directory: the first stores what it fetched, the second finds the server
// stopped and must answer from storage. The block around the first run destroys its database
// object before the second opens the same directory.
TEST(RemoteConfigClient, FreshValuesThenTheSameValuesCachedWhenTheServiceIsDown) {
    engine::test::TempDir dir;
    kit::test::ConfigServer server;
    server.Answer(200, R"({"UseAds": true, "ZantraGameId": "5011", "Tries": 3, "Ratio": 0.5})");
    {
        GameRun run(dir.Path(), server.Url());
        ConfigResponse r = run.Fetch();
        EXPECT_EQ(r.requestOrigin, ConfigOrigin::Remote) << r.failure;
        EXPECT_GT(run.completedInFrame, run.askedInFrame) << "completion comes in a later frame";
        EXPECT_TRUE(run.onMainThread);
        EXPECT_TRUE(run.client->GetBool("UseAds"));
        EXPECT_EQ(run.client->GetString("ZantraGameId"), "5011");
        EXPECT_EQ(run.client->GetInt("Tries"), 3);
        EXPECT_FLOAT_EQ(run.client->GetFloat("Ratio"), 0.5f);
        EXPECT_EQ(run.client->GetString("AdmobInterId", "given"), "given") << "absent: the caller's default";
        EXPECT_FALSE(run.client->GetBool("ZantraGameId")) << "another type: the default";
        EXPECT_EQ(server.Requests(), 1);
    }
    server.Stop();
    GameRun later(dir.Path(), server.Url());
    ConfigResponse r = later.Fetch();
    EXPECT_EQ(r.requestOrigin, ConfigOrigin::Cached);
    EXPECT_FALSE(r.failure.empty());
    EXPECT_TRUE(later.client->GetBool("UseAds"));
    EXPECT_EQ(later.client->GetString("ZantraGameId"), "5011");
}

// Runs each case twice, with and without a stored document. The stored one says UseAds is true, so
// the expected value equals the cached flag: true from the cache, the false default otherwise.
TEST(RemoteConfigClient, EveryFailedFetchEndsCachedOrDefaultWithNoNewValue) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool hang;
    };
    const Case cases[] = {
        {"server error", 500, R"({"UseAds": false, "New": true})", false},
        {"invalid JSON", 200, R"({"UseAds": false, "New": tru)", false},
        {"body over the cap", 200, R"({"New": ")" + std::string(4096, 'x') + R"("})", false},
        {"not an object", 200, R"([true, false])", false},
        {"a value of the wrong type", 200, R"({"New": true, "UseAds": [false]})", false},
        {"never answers", 200, "{}", true},
    };
    for (const Case& c : cases) {
        for (bool cached : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (cached ? ", values cached" : ", nothing cached"));
            engine::test::TempDir dir;
            // Scoped so the seeding database object is gone before the run opens the same
            // directory.
            if (cached) {
                engine::Database db(dir.Path());
                engine::RemoteConfigCache(db).Store(R"({"UseAds": true})", 1);
            }
            kit::test::ConfigServer server;
            if (c.hang) server.NeverAnswer();
            else server.Answer(c.status, c.body);
            auto start = std::chrono::steady_clock::now();
            // The 0.3 s read timeout makes the silent server fail quickly instead of using up the
            // 4 s total.
            GameRun run(dir.Path(), server.Url(), 0.3f);
            ConfigResponse r = run.Fetch();
            double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_EQ(r.requestOrigin, cached ? ConfigOrigin::Cached : ConfigOrigin::Default) << r.failure;
            EXPECT_FALSE(r.failure.empty());
            EXPECT_EQ(run.client->GetBool("UseAds"), cached);
            EXPECT_FALSE(run.client->GetBool("New")) << "nothing of a failed answer is used";
            EXPECT_LT(took, 6.0) << "bounded by the timeouts";
            server.Stop();
            // A failure keeps what an earlier run cached.
            if (cached) {
                // The stored text is compared with what was seeded, so a failed body written over
                // it would show.
                EXPECT_EQ(run.cache.Load()->Body, R"({"UseAds": true})");
            }
        }
    }
}

// An empty address starts no request, so completion waits only for the frame count to pass the
// asking frame, which takes exactly one tick. The first run then stores a document by hand for the
// second to find.
TEST(RemoteConfigClient, WithoutAServiceItCompletesNextFrameFromTheCacheOrDefaults) {
    engine::test::TempDir dir;
    {
        GameRun run(dir.Path(), "");
        EXPECT_EQ(run.Fetch().requestOrigin, ConfigOrigin::Default);
        EXPECT_EQ(run.completedInFrame, run.askedInFrame + 1);
        EXPECT_TRUE(run.Fetch().failure.empty());
        run.cache.Store(R"({"UseAds": true})", 5);
    }
    GameRun run(dir.Path(), "");
    EXPECT_EQ(run.Fetch().requestOrigin, ConfigOrigin::Cached);
    EXPECT_TRUE(run.client->GetBool("UseAds"));
}

// Accepted addresses come back with an explicit port, 80 or 443 by default, and a path that starts
// with '/', so '?x=1' becomes '/?x=1'. Refused are a foreign scheme or none, an empty host, ports
// 0 and 99999, and a user part.
TEST(ServiceAddress, ReadsHttpAndHttpsAddressesAndRefusesOthers) {
    struct Case {
        const char* text;
        bool ok;
        const char* origin;
        const char* path;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/config", true, "http://127.0.0.1:8080", "/config"},
        {"http://localhost", true, "http://localhost:80", "/"},
        {"https://config.example.com/v1/app?env=prod", true, "https://config.example.com:443", "/v1/app?env=prod"},
        {"http://[::1]:9000?x=1", true, "http://[::1]:9000", "/?x=1"},
        {"ftp://host/x", false, "", ""},
        {"http://:80/", false, "", ""},
        {"http://host:0/", false, "", ""},
        {"http://host:99999/", false, "", ""},
        {"http://user@host/", false, "", ""},
        {"127.0.0.1:8080", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        auto a = kit::ParseServiceAddress(c.text, &why);
        ASSERT_EQ(a.has_value(), c.ok) << why;
        if (!a) {
            // A refusal must also give its reason, which the client puts in its warning.
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(a->Origin(), c.origin);
        EXPECT_EQ(a->Path, c.path);
    }
}
