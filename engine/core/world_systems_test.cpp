// World systems run in the frame's phases in frame order, each phase's systems after the ones
// they name; an order that cannot hold fails with the systems named.

#include <gtest/gtest.h>

#include "engine/core/test_support/recorder.h"

using namespace engine;
using engine::testing::Recorder;

namespace {

// A system that notes each of its steps in a journal shared with the test.
template <int N>
class Probe final : public WorldSystem {
public:
    Probe(std::vector<std::string>& journal, FramePhase phase, std::vector<std::type_index> after = {})
        : m_Journal(journal), m_Phase(phase), m_After(std::move(after)) {}
    SystemOrder Order() const override { return {m_Phase, m_After}; }
    void Run(World&, float) override { m_Journal.push_back("P" + std::to_string(N)); }

private:
    std::vector<std::string>& m_Journal;
    FramePhase m_Phase;
    std::vector<std::type_index> m_After;
};

std::type_index P(int n) {
    switch (n) {
        case 1: return typeid(Probe<1>);
        case 2: return typeid(Probe<2>);
        default: return typeid(Probe<3>);
    }
}

// Probe n, the phase it runs in and the probes it runs after.
struct Declared {
    int n;
    FramePhase phase;
    std::vector<int> after;
};

void Add(World& world, std::vector<std::string>& journal, const Declared& s) {
    std::vector<std::type_index> after;
    for (int a : s.after) after.push_back(P(a));
    switch (s.n) {
        case 1: world.AddSystem<Probe<1>>(journal, s.phase, after); break;
        case 2: world.AddSystem<Probe<2>>(journal, s.phase, after); break;
        default: world.AddSystem<Probe<3>>(journal, s.phase, after); break;
    }
}

std::string Joined(const std::vector<std::string>& journal) {
    std::string out;
    for (const std::string& e : journal) out += (out.empty() ? "" : " ") + e;
    return out;
}

// A system that notes its step in the same journal as the components' callbacks.
class Phased final : public WorldSystem {
public:
    Phased(std::vector<std::string>& journal, std::vector<float>& dts, FramePhase phase, std::string name)
        : m_Journal(journal), m_Dts(dts), m_Phase(phase), m_Name(std::move(name)) {}
    SystemOrder Order() const override { return {m_Phase, {}}; }
    void Run(World&, float dt) override {
        m_Journal.push_back(m_Name);
        m_Dts.push_back(dt);
    }

private:
    std::vector<std::string>& m_Journal;
    std::vector<float>& m_Dts;
    FramePhase m_Phase;
    std::string m_Name;
};

// One system per phase, added last phase first, around a component that notes its callbacks.
TEST(FramePhases, RunInFrameOrderWhateverTheAddOrder) {
    World world;
    std::vector<std::string> journal;
    std::vector<float> dts;
    const std::pair<FramePhase, const char*> phases[] = {
        {FramePhase::Render, "render"},   {FramePhase::EndOfFrame, "end of frame"},
        {FramePhase::Audio, "audio"},     {FramePhase::LateUpdate, "late update"},
        {FramePhase::Animate, "animate"}, {FramePhase::Navigate, "navigate"},
        {FramePhase::Update, "update"},   {FramePhase::FixedStep, "fixed step"},
        {FramePhase::FrameBegin, "frame begin"},
    };
    // One type added nine times: the place in the frame comes from each one's phase alone.
    for (const auto& [phase, name] : phases) world.AddSystem<Phased>(journal, dts, phase, name);
    auto* r = world.CreateObject("R")->AddComponent<Recorder>();
    r->Journal = &journal;
    // Frames of 0.04 s at half speed: deltaTime 0.02 and one fixed step of 0.015 each. The first
    // frame starts the component; the second is the one looked at.
    world.SetTimeScale(0.5f);
    world.Time().fixedDeltaTime = 0.015f;
    world.Tick(0.04f);
    journal.clear();
    dts.clear();
    world.Tick(0.04f);

    EXPECT_EQ(journal, (std::vector<std::string>{"frame begin", "r:FixedUpdate", "fixed step", "r:Update",
                                                 "update", "navigate", "animate", "audio", "r:LateUpdate",
                                                 "late update", "render", "end of frame"}));
    ASSERT_EQ(dts.size(), 9u);
    EXPECT_FLOAT_EQ(dts[0], 0.04f) << "frame begin takes the capped real frame time";
    EXPECT_FLOAT_EQ(dts[1], 0.015f) << "the fixed step takes fixedDeltaTime";
    for (std::size_t i = 2; i < dts.size(); ++i) EXPECT_FLOAT_EQ(dts[i], 0.02f) << "the rest take deltaTime";
}

// Within a phase a system runs after the ones it names, otherwise in the order it was added.
TEST(FramePhases, SystemsOfAPhaseRunAfterTheOnesTheyName) {
    constexpr auto A = FramePhase::Animate, N = FramePhase::Navigate;
    const struct {
        const char* name;
        std::vector<Declared> adds;
        const char* runs;
    } cases[] = {
        {"unconstrained: add order", {{1, A, {}}, {2, A, {}}, {3, A, {}}}, "P1 P2 P3"},
        {"one waits for the last", {{1, A, {3}}, {2, A, {}}, {3, A, {}}}, "P2 P3 P1"},
        {"a chain against add order", {{1, A, {2}}, {2, A, {3}}, {3, A, {}}}, "P3 P2 P1"},
        {"two wait for one", {{1, A, {3}}, {2, A, {3}}, {3, A, {}}}, "P3 P1 P2"},
        {"an earlier phase has run already", {{1, A, {2}}, {2, N, {}}, {3, A, {}}}, "P2 P1 P3"},
    };
    for (const auto& c : cases) {
        World world;
        std::vector<std::string> journal;
        for (const Declared& s : c.adds) Add(world, journal, s);
        world.Tick(1.0f / 60.0f);
        EXPECT_EQ(Joined(journal), c.runs) << c.name;
    }
}

// An order that cannot hold fails with the systems named; a refused system is not added.
TEST(FramePhases, AnImpossibleOrderFailsNamingTheSystems) {
    constexpr auto A = FramePhase::Animate, N = FramePhase::Navigate;
    const struct {
        const char* name;
        std::vector<Declared> adds;
        const char* fault;
    } cases[] = {
        {"a cycle", {{1, A, {2}}, {2, A, {1}}}, "wait for each other"},
        {"a cycle of three", {{1, A, {2}}, {2, A, {3}}, {3, A, {1}}}, "wait for each other"},
        {"a system waiting for itself", {{1, A, {1}}}, "wait for each other"},
        {"after a later phase", {{1, N, {2}}, {2, A, {}}}, "runs later, in the animate phase"},
        {"after a later phase, added first", {{2, A, {}}, {1, N, {2}}}, "runs later, in the animate phase"},
    };
    for (const auto& c : cases) {
        World world;
        std::vector<std::string> journal;
        std::string message;
        int refused = 0;
        for (const Declared& s : c.adds) {
            try {
                Add(world, journal, s);
            } catch (const SystemOrderError& e) {
                message = e.what();
                refused = s.n;
            }
        }
        ASSERT_NE(refused, 0) << c.name;
        EXPECT_NE(message.find(c.fault), std::string::npos) << c.name << ": " << message;
        for (const Declared& s : c.adds) {
            const std::string name = "Probe<" + std::to_string(s.n) + ">";
            EXPECT_NE(message.find(name), std::string::npos) << c.name << ": " << name << " in " << message;
        }
        std::size_t kept = 0;
        for (int p = 0; p < kFramePhaseCount; ++p) kept += world.SystemsIn(static_cast<FramePhase>(p)).size();
        EXPECT_EQ(kept, c.adds.size() - 1) << c.name << ": the refused system is left out";
    }
}

// A system named to run before another but never added fails the first frame, naming both.
TEST(FramePhases, AMissingSystemFailsTheNextFrame) {
    World world;
    std::vector<std::string> journal;
    Add(world, journal, {1, FramePhase::Animate, {2}});
    try {
        world.Tick(1.0f / 60.0f);
        FAIL() << "a frame ran without Probe<2>";
    } catch (const SystemOrderError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("Probe<1>"), std::string::npos) << message;
        EXPECT_NE(message.find("Probe<2>"), std::string::npos) << message;
        EXPECT_NE(message.find("does not have"), std::string::npos) << message;
    }
    EXPECT_TRUE(journal.empty());
    Add(world, journal, {2, FramePhase::Animate, {}});
    world.Tick(1.0f / 60.0f);
    EXPECT_EQ(Joined(journal), "P2 P1");
}

// A look-up answered "none" before a system came, in this world or another, finds it once it is added;
// each world keeps its own.
TEST(FramePhases, ASystemAskedForBeforeItIsAddedIsFoundAfter) {
    World first, second;
    std::vector<std::string> journal;
    EXPECT_EQ(first.GetSystem<Probe<1>>(), nullptr);
    EXPECT_EQ(second.GetSystem<Probe<1>>(), nullptr);
    auto& mine = first.AddSystem<Probe<1>>(journal, FramePhase::Animate);
    EXPECT_EQ(first.GetSystem<Probe<1>>(), &mine);
    EXPECT_EQ(second.GetSystem<Probe<1>>(), nullptr);
    EXPECT_EQ(first.GetSystem<Probe<2>>(), nullptr);
    auto& theirs = second.AddSystem<Probe<1>>(journal, FramePhase::Animate);
    EXPECT_EQ(second.GetSystem<Probe<1>>(), &theirs);
    EXPECT_EQ(first.GetSystem<Probe<1>>(), &mine);

    struct Tally {
        int n = 0;
    };
    EXPECT_EQ(first.FindState<Tally>(), nullptr);
    first.State<Tally>().n = 3;
    EXPECT_EQ(first.FindState<Tally>()->n, 3);
    EXPECT_EQ(second.FindState<Tally>(), nullptr);
    EXPECT_EQ(second.State<Tally>().n, 0);
}

}  // namespace
