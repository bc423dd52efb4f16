#pragma once
// A floor under the world: a body that falls far below the lowest ground of the scene (through a
// gap, off the edge of the city) would otherwise fall for ever. The hero is put back on the
// nearest street, as a player expects; anything else is removed, and a spawned pedestrian or car
// is counted off its population.

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/world.h"

namespace game {

class WorldFloor final : public engine::WorldSystem {
public:
    /// How far under the lowest ground a body is taken as fallen [m].
    static constexpr float kDepth = 100.0f;
    /// How far around the hero a street is looked for [m].
    static constexpr float kSearchRadius = 1000.0f;

    engine::SystemOrder Order() const override { return {engine::FramePhase::EndOfFrame, {}}; }
    void Run(engine::World& world, float dt) override;
    void OnSceneUnloading(engine::World&) override { m_Floor.reset(); }

    /// The height under which a body counts as fallen [m]; empty in a scene without ground.
    std::optional<float> Floor() const { return m_Floor; }
    int HeroReturns() const { return m_HeroReturns; }
    int Removed() const { return m_Removed; }
    /// {"heroReturns": n, "removed": n} for the run report.
    engine::Json Report() const;

private:
    void FindFloor(engine::World& world);
    std::optional<float> m_Floor;
    int m_HeroReturns = 0;
    int m_Removed = 0;
};

}  // namespace game
