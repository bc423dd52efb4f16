// Every operation a named message, a scheduled call or an editor event can reach is safe in any
// state. The table is the component registry itself: each registered method of every component type,
// with edge arguments, is called on the real level just loaded, on bare components of every type in
// an emptied level, and on the level played to its success panel. None may fault or crash; a new
// component or method is covered without touching this file.

#include <any>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/session.h"
#include "engine/core/component.h"
#include "engine/core/test_support/temp_dir.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace fs = std::filesystem;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

/// The arguments each method is called with: out of range, zero, in range, and none at all.
std::vector<std::any> ArgumentsFor(engine::ArgKind kind) {
    switch (kind) {
        case engine::ArgKind::Bool: return {true, false};
        case engine::ArgKind::Int: return {-1, 0, 1, 1000000};
        case engine::ArgKind::Float: return {-1.0f, 0.0f, 3.0f};
        case engine::ArgKind::String: return {std::string(), std::string("Nothing Here")};
        default: return {};
    }
}

std::vector<const engine::ComponentType*> TypesWithMethods() {
    std::vector<const engine::ComponentType*> out;
    for (const engine::ComponentType* t : engine::ComponentRegistry::Instance().All())
        if (!t->methods.Entries().empty()) out.push_back(t);
    return out;
}

class MethodTableRun : public ::testing::Test {
protected:
    using Build = std::function<std::unique_ptr<tether::Session>()>;

    tether::SessionSettings Settings(const std::string& subdir, const std::optional<std::string>& timeline = {}) {
        tether::SessionSettings s;
        s.contentDir = fs::path(TETHER_SOURCE_DIR) / "content";
        s.dataDir = dir / subdir;
        s.seed = 5;
        s.scene = "2";
        s.inputFile = timeline;
        return s;
    }
    static void RunFor(tether::Session& s, double seconds) {
        const double until = s.Elapsed() + seconds;
        while (s.Elapsed() < until - 1e-6) s.Tick(kFrame);
    }

    /// Calls every method of every type on each live, non-template component of that type in the
    /// session that build makes, one frame after each (method, argument). Each type starts from a
    /// state built anew (a death or a removal by one type's calls must not leave the next type nothing
    /// to call), and so does a call that loads another scene. Returns the names of the types reached.
    std::set<std::string> CallEverything(const Build& build, int& faults, int& calls) {
        std::unique_ptr<tether::Session> s = build();
        const std::string scene = s->World().ActiveSceneName();
        int faultsBefore = s->World().ComponentFaults();
        std::set<std::string> reached;
        bool fresh = true;
        for (const engine::ComponentType* type : TypesWithMethods()) {
            if (!fresh) {
                faults += s->World().ComponentFaults() - faultsBefore;
                s = build();
                faultsBefore = s->World().ComponentFaults();
            }
            fresh = false;
            for (const engine::MethodEntry& method : type->methods.Entries()) {
                std::vector<std::any> args = ArgumentsFor(method.argKind);
                std::vector<const std::any*> each;
                for (const std::any& a : args) each.push_back(&a);
                each.push_back(nullptr);  // with no argument: the parameter's default
                for (const std::any* arg : each) {
                    if (s->World().ActiveSceneName() != scene) {
                        faults += s->World().ComponentFaults() - faultsBefore;
                        s = build();
                        faultsBefore = s->World().ComponentFaults();
                    }
                    std::vector<engine::Handle<engine::Component>> targets;
                    for (engine::Object* o : s->World().Objects())
                        if (!o->IsTemplate())
                            for (const auto& c : o->Components())
                                if (&c->Type() == type) targets.emplace_back(c.get());
                    for (auto& h : targets) {
                        engine::Component* c = h.Get();
                        if (!c) continue;  // an earlier call took it away
                        SCOPED_TRACE(type->name + "." + method.name);
                        c->CallMethod(method.name, arg);
                        ++calls;
                        reached.insert(type->name);
                    }
                    s->Tick(kFrame);
                }
            }
        }
        RunFor(*s, 1.0);  // scheduled calls and sequences the calls started
        faults += s->World().ComponentFaults() - faultsBefore;
        return reached;
    }

    engine::test::TempDir temp;
    const fs::path& dir = temp.Path();
};

}  // namespace

TEST_F(MethodTableRun, EveryRegisteredMethodIsSafeOnTheLevelJustLoaded) {
    int faults = 0, calls = 0, builds = 0;
    std::set<std::string> reached = CallEverything(
        [&] {
            auto s = std::make_unique<tether::Session>(Settings("fresh" + std::to_string(builds++)));
            RunFor(*s, 0.5);
            return s;
        },
        faults, calls);
    EXPECT_EQ(faults, 0);
    for (const char* type : {"GameManager", "ObjectivesHandler", "AICharacterControl", "HealthManager",
                             "ReactionController", "PlayerFightingMech", "UIWeaponSwitch"})
        EXPECT_TRUE(reached.count(type)) << type << " is in the level but was not called";
    RecordProperty("calls", calls);
}

TEST_F(MethodTableRun, EveryRegisteredMethodIsSafeOnBareComponentsInAnEmptiedLevel) {
    int faults = 0, calls = 0, builds = 0;
    std::set<std::string> reached = CallEverything(
        [&] {
            auto s = std::make_unique<tether::Session>(Settings("empty" + std::to_string(builds++)));
            RunFor(*s, 0.2);
            for (engine::Object* root : s->World().RootObjects()) s->World().DestroyImmediate(root);
            // One bare object per type: nothing set, no singleton, no scene around it.
            for (const engine::ComponentType* type : TypesWithMethods()) {
                if (!type->create) continue;
                engine::Object* o = s->World().CreateObject("Bare " + type->name);
                o->AddComponent(*type);
            }
            RunFor(*s, 0.1);
            return s;
        },
        faults, calls);
    EXPECT_EQ(faults, 0);
    for (const engine::ComponentType* type : TypesWithMethods())
        if (type->create) {
            EXPECT_TRUE(reached.count(type->name)) << type->name;
        }
    RecordProperty("calls", calls);
}

TEST_F(MethodTableRun, EveryRegisteredMethodIsSafeOnTheLevelPlayedToItsEnd) {
    const fs::path timeline = dir / "win.json";
    // The first mission to its success panel: START, the checkpoint by message, the three kills.
    std::ofstream(timeline) << nlohmann::json{
        {"events",
         {{{"at", 2.5}, {"type", "click"}, {"path", "UI/Mission/Card/Start"}},
          {{"at", 3.0}, {"type", "message"}, {"path", "Level"}, {"message", "Progressed"}},
          {{"at", 3.5}, {"type", "message"}, {"path", "Enemies/Market Gang/Market 1"}, {"message", "KillIt"}},
          {{"at", 3.6}, {"type", "message"}, {"path", "Enemies/Market Gang/Market 2"}, {"message", "KillIt"}},
          {{"at", 3.7}, {"type", "message"}, {"path", "Enemies/Market Gang/Market 3"}, {"message", "KillIt"}}}}}
                                                        .dump();
    int faults = 0, calls = 0, builds = 0;
    bool finished = true;
    CallEverything(
        [&] {
            auto s = std::make_unique<tether::Session>(Settings("end" + std::to_string(builds++), timeline.string()));
            RunFor(*s, 8.0);
            engine::Object* success = s->World().FindIncludingInactive("UI/Success");
            finished = finished && success && success->ActiveInHierarchy();
            return s;
        },
        faults, calls);
    EXPECT_TRUE(finished) << "the mission did not reach its success panel before the calls";
    EXPECT_EQ(faults, 0);
    RecordProperty("calls", calls);
}
