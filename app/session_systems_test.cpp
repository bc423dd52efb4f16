// The session's engine systems each sit in their own phase of the frame: physics in the fixed
// step, then navigation, animation and audio in that order, rendering last.

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/session.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/test_support/temp_dir.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/physics_system.h"
#include "engine/render/render_system.h"
#include "kit/services/ad_networks.h"
#include "kit/services/remote_config_client.h"
#include "game/level/world_floor.h"

namespace {

// Builds a real session from the source tree's content and checks the phase lists both ways: each
// expected system is where it belongs, and no stranger appears in the phases walked. Adding a
// system with per-frame work means extending these tables.
TEST(SessionSystems, EachEngineSystemRunsInItsPhase) {
    engine::test::TempDir dir;
    tether::SessionSettings settings;
    settings.contentDir = std::filesystem::path(TETHER_SOURCE_DIR) / "content";
    // A temporary folder keeps saved progress from other runs out of this one.
    settings.dataDir = dir.Path();
    settings.seed = 1;
    tether::Session session(settings);
    engine::World& world = session.World();

    const struct {
        engine::FramePhase phase;
        engine::WorldSystem* system;
        const char* name;
    } cases[] = {
        {engine::FramePhase::FrameBegin, world.GetSystem<engine::StorageSystem>(), "storage"},
        {engine::FramePhase::FixedStep, world.GetSystem<engine::PhysicsSystem>(), "physics"},
        {engine::FramePhase::Navigate, world.GetSystem<engine::NavigationSystem>(), "navigation"},
        {engine::FramePhase::Animate, world.GetSystem<engine::AnimationSystem>(), "animation"},
        {engine::FramePhase::Audio, world.GetSystem<engine::AudioModule>(), "audio"},
        {engine::FramePhase::Render, world.GetSystem<engine::RenderSystem>(), "render"},
        {engine::FramePhase::EndOfFrame, world.GetSystem<game::WorldFloor>(), "floor"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.system, nullptr) << c.name;
        // Comparing the whole list means the system must be alone in its phase; a second one there
        // fails the check too.
        EXPECT_EQ(world.SystemsIn(c.phase), std::vector<engine::WorldSystem*>{c.system}) << c.name;
    }
    // The platform services deliver their answers on the main thread, after Update.
    const std::vector<engine::WorldSystem*> services{world.GetSystem<kit::RemoteConfigClient>(),
                                                     world.GetSystem<kit::AdNetworks>()};
    // Order counts in this comparison: the remote configuration client must come before the ad
    // networks.
    EXPECT_EQ(world.SystemsIn(engine::FramePhase::Update), services);
    // Every other system of the session has no per-frame work.
    for (int p = 1; p < engine::kFramePhaseCount; ++p) {
        // The walk starts at phase 1, so phase 0 is not examined. This asks only whether a system
        // is known, not whether it is in the right phase; a known system turning up in another
        // listed phase is caught by the exact comparisons above.
        for (engine::WorldSystem* s : world.SystemsIn(static_cast<engine::FramePhase>(p))) {
            const bool expected =
                std::any_of(std::begin(cases), std::end(cases), [&](const auto& c) { return c.system == s; }) ||
                std::find(services.begin(), services.end(), s) != services.end();
            EXPECT_TRUE(expected) << "an unexpected system in phase " << p;
        }
    }
    // One ordinary frame shows that the systems also run together without a component fault.
    session.Tick(1.0f / 60.0f);
    EXPECT_EQ(world.ComponentFaults(), 0);
}

}  // namespace
