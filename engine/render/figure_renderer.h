#pragma once
// A procedural character on its object: the look comes from a named style, the movement from
// the Animator on the same object (walk and run cycles, punches, kicks, crouching, aiming,
// swinging, crawling, hit reactions, death). In ragdoll mode the bones come from elsewhere.

#include <functional>
#include <string>

#include "engine/render/character_figure.h"
#include "engine/render/figure_animation.h"
#include "engine/render/renderable.h"

namespace engine {

class FigureRenderer final : public Renderable {
    TETHER_COMPONENT(FigureRenderer)
public:
    /// A look registered with FigureStyle::Register (the game's are "Hero", "Pedestrian", ...); an
    /// unknown one draws the plain FigureStyle with a warning.
    std::string Style;
    /// Standing height, soles to the top of the head [m].
    float Height = 1.8f;
    /// Replaces the style's shirt or suit colour when its alpha is above 0.
    engine::Color Color = engine::Color::Clear();
    /// Picks colours and build within the style; -1 = a different one for each figure.
    int Variation = -1;
    void Describe(FieldVisitor& v) override {
        v.Field("Style", Style);
        v.Field("Height", Height);
        v.Field("Color", Color);
        v.Field("Variation", Variation);
    }

    /// Ragdoll mode: while set and returning true, the figure is drawn from these bones, with its
    /// shadow at groundHeight [m], instead of from the animator.
    std::function<bool(FigureBones& bones, float& groundHeight)> BoneSource;

    /// What the figure shows now, from the Animator on the same object, or from how fast the
    /// object moves when it has none.
    FigureAnimation CurrentAnimation();
    /// The figure as styled now (rebuilt when Style, Height, Color or Variation change).
    const CharacterFigure& Figure();

    FigureRenderer() { m_Advances = true; }
    /// The outfit is chosen here, when the figure appears, not when it is first drawn.
    void OnEnable() override;
    /// Poses the figure every frame it was seen in last, and keeps the walk cycle of an unseen one
    /// going; a figure drawn unposed is posed then, so a picture taken at any time (a window's frame
    /// or a screenshot run's only drawn frame) shows the pose of that time [s, scaled].
    void Advance(float deltaTime) override;
    Bounds WorldBounds() const override;
    void Draw(DrawList& list, const RenderContext& context) override;

private:
    void Refresh();
    float MeasuredSpeed(double time);
    /// Walk cycles per second at this forward speed [1/s].
    float CyclesPerSecond(float speed) const;

    CharacterFigure m_Figure;
    bool m_Built = false;
    std::string m_BuiltStyle;
    float m_BuiltHeight = 0.0f;
    engine::Color m_BuiltColor;
    int m_BuiltVariation = -1;
    std::uint32_t m_AutoVariation = 0;
    bool m_HasAutoVariation = false;
    bool m_WarnedStyle = false;
    StatePoseTable m_Table;

    // Walk cycle and cross-fades between what is shown.
    float m_Phase = 0.0f;
    Vector3 m_LastPosition;
    double m_LastTime = -1.0;
    float m_Speed = 0.0f;
    PoseCategory m_Shown = PoseCategory::Idle;
    bool m_ShownUpper = false;
    FigurePose m_LastPose;
    bool m_Posed = false;      // m_LastPose is this frame's
    bool m_EverPosed = false;
    FigurePose m_FadeFrom;
    float m_Fade = 1.0f;  // 0..1 through the current cross-fade
};

}  // namespace engine
