#pragma once
// Street scenes drawn straight into a DrawList: a small hand-placed one for the demo picture
// and a generated city of any size for the benchmarks.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/car_figure.h"
#include "engine/render/character_figure.h"
#include "engine/render/draw_list.h"
#include "engine/render/render_camera.h"
#include "engine/render/static_geometry.h"

namespace engine::bench {

struct SceneBuilding {
    Vector3 Center;
    Vector3 Size;
    Color Tint;
};

struct SceneFigure {
    CharacterFigure Figure;
    Vector3 Position;
    float Heading = 0;  ///< [deg]
    PoseCategory Category = PoseCategory::Idle;
    float Time = 0;     ///< Normalized time of the pose
    PoseParams Params;
    std::string Look;   ///< The look's registered name
};

struct SceneCar {
    CarStyle Style;
    Vector3 Position;
    float Heading = 0;  ///< [deg]
    CarState State;
    std::string Look;   ///< The look's registered name
};

class StreetScene {
public:
    /// The demo street: one avenue, a cross street, a fight, a shoot-out and a web-swinging hero.
    static StreetScene Demo();
    /// Every kind of figure in a row of poses, seen up close (for judging the figures).
    static StreetScene Lineup();
    /// A square city of blocks holding about `buildings` buildings, with figures on the
    /// sidewalks and cars on the roads.
    static StreetScene City(int buildings, int figures, int cars, std::uint32_t seed = 7);
    /// The benchmarks' city (400 buildings, 300 figures, 60 cars) seen at 1280 x 720, built once.
    static const StreetScene& BenchCity();

    /// Adds everything at animation time [s] (figures advance their poses, particles age), each
    /// shape on its own.
    void Draw(DrawList& list, float time) const;
    /// What never moves: the ground, roads, kerbs and buildings.
    void DrawStill(DrawList& list) const;
    /// What moves: figures, cars and the demo's effects.
    void DrawMoving(DrawList& list, float time) const;
    /// The still part merged, as the game draws its static city.
    void MergeStill(StaticGeometry& geometry) const;

    RenderCamera Camera;
    std::vector<SceneBuilding> Buildings;
    std::vector<SceneFigure> Figures;
    std::vector<SceneCar> Cars;
    bool Effects = false;  ///< The demo's web line and particles
    float Extent = 100;    ///< Half size of the ground [m]

private:
    void DrawGround(DrawList& list) const;
    void DrawEffects(DrawList& list, float time) const;
    std::vector<Vector3> m_RoadsX;  ///< Roads along z: (x centre, width, length)
    std::vector<Vector3> m_RoadsZ;  ///< Roads along x: (z centre, width, length)
};

}  // namespace engine::bench
