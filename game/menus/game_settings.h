#pragma once
// The player's settings: volumes, graphics quality and the on-screen controls. Kept in the
// storage's settings table (never among the saved progress) and applied to the running scene.

namespace engine {
class World;
}

namespace game {

enum class GraphicsQuality { Low = 0, Medium = 1, High = 2 };

struct GameSettings {
    /// Every sound [0..1].
    float MasterVolume = 1.0f;
    /// The game's sound effects (today every sound is one) [0..1].
    float EffectsVolume = 1.0f;
    /// Draw distance and city detail (people and traffic around the hero).
    GraphicsQuality Quality = GraphicsQuality::High;
    bool ShowControls = true;

    /// The stored settings of world's storage; the defaults without one.
    static GameSettings Load(engine::World& world);
    /// Writes them to world's storage (nothing without one).
    void Save(engine::World& world) const;
    /// Applies them to world's running scene and services at once.
    void Apply(engine::World& world) const;

    /// Draw distance of a quality [m].
    static float DrawDistance(GraphicsQuality quality);
    /// Share of the scene's people and traffic kept at a quality [0..1].
    static float Detail(GraphicsQuality quality);
};

}  // namespace game
