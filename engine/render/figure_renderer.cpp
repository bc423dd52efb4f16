#include "engine/render/figure_renderer.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/animation/animator.h"
#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/render/render_system.h"

namespace engine {

namespace {

constexpr float kFadeSeconds = 0.12f;  // cross-fade when the figure changes what it does

float Smooth(float t) {
    t = mathf::Clamp01(t);
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

void FigureRenderer::Refresh() {
    const int variationField = Variation;
    if (m_Built && m_BuiltStyle == Style && m_BuiltHeight == Height && m_BuiltColor == Color &&
        m_BuiltVariation == variationField)
        return;
    if (variationField < 0 && !m_HasAutoVariation) {
        auto* system = GetWorld().GetSystem<RenderSystem>();
        m_AutoVariation = system ? system->NextVariation()
                                 : static_cast<std::uint32_t>(std::hash<std::string>{}(GetObject()->Path()));
        m_HasAutoVariation = true;
    }
    const std::uint32_t variation = variationField >= 0 ? static_cast<std::uint32_t>(variationField) : m_AutoVariation;
    FigureStyle style;  // the plain figure when no look is named or the name is unknown
    if (!Style.empty() && !FigureStyle::ForName(Style, variation, style)) {
        if (!m_WarnedStyle)
            Log().warn("FigureRenderer on '{}': no figure style '{}', drawing a plain figure", GetObject()->Path(), Style);
        m_WarnedStyle = true;
    }
    style.Height = std::clamp(Height, 0.3f, 4.0f);
    if (Color.a > 0.0f) style.Top = {Color.r, Color.g, Color.b, 1.0f};
    m_Figure.SetStyle(style);
    m_Built = true;
    m_BuiltStyle = Style;
    m_BuiltHeight = Height;
    m_BuiltColor = Color;
    m_BuiltVariation = variationField;
}

const CharacterFigure& FigureRenderer::Figure() {
    Refresh();
    return m_Figure;
}

FigureAnimation FigureRenderer::CurrentAnimation() {
    Refresh();
    FigureAnimation a;
    const Animator* animator = GetComponent<Animator>();
    const AnimatorInstance* instance = animator ? animator->Get() : nullptr;
    if (instance) {
        if (m_Table.Controller != instance->SharedController()) m_Table = StatePoseTable::For(instance->SharedController());
        a = SelectFigureAnimation(*instance, m_Table, m_Speed);
    } else {
        a.Category = PoseCategory::Locomotion;
        a.Time = -1.0f;
        a.Params.ForwardSpeed = m_Speed;
    }
    const FigureStyle& style = m_Figure.Style();
    a.Params.TwoHanded = style.Prop == FigureProp::Rifle;
    a.Params.Variation = static_cast<float>((m_HasAutoVariation ? m_AutoVariation : static_cast<std::uint32_t>(Variation)) % 97U) / 97.0f;
    return a;
}

float FigureRenderer::MeasuredSpeed(double time) {
    const Vector3 position = GetTransform().Position();
    if (m_LastTime >= 0.0 && time > m_LastTime) {
        Vector3 moved = position - m_LastPosition;
        moved.y = 0;
        float now = moved.Magnitude() / static_cast<float>(time - m_LastTime);
        // A teleport (spawn, respawn) is not a sprint.
        if (now > 15.0f) now = m_Speed;
        m_Speed = mathf::Lerp(m_Speed, now, 0.35f);
    }
    if (m_LastTime < 0.0 || time != m_LastTime) {
        m_LastPosition = position;
        m_LastTime = time;
    }
    return m_Speed;
}

Bounds FigureRenderer::WorldBounds() const {
    const Transform& t = GetTransform();
    // Generous enough for every pose: a figure lying down reaches about its height from the root.
    const float h = std::max(Height, 0.3f);
    const float reach = BoneSource ? h * 1.2f : h * 0.65f;
    return {t.Position() + t.Rotation() * Vector3{0, h * 0.5f, 0}, {reach, reach, reach}};
}

void FigureRenderer::OnEnable() {
    Renderable::OnEnable();
    Refresh();
}

void FigureRenderer::Draw(DrawList& list, const RenderContext&) {
    Refresh();
    const Transform& t = GetTransform();
    if (BoneSource) {
        FigureBones bones;
        float ground = t.Position().y;
        if (BoneSource(bones, ground)) {
            m_Figure.DrawBones(list, bones, ground);
            return;
        }
    }
    if (!m_Posed) Advance(0.0f);
    m_Figure.Draw(list, t.Position(), t.Rotation(), m_LastPose);
}

float FigureRenderer::CyclesPerSecond(float speed) const {
    // The walk cycle follows the ground covered: one cycle is two steps, longer when running.
    speed = std::max(0.0f, speed);
    const float stride = (Height / 1.8f) * mathf::Lerp(1.3f, 2.6f, mathf::InverseLerp(1.5f, 5.5f, speed));
    return speed / std::max(stride, 0.1f);
}

void FigureRenderer::Advance(float deltaTime) {
    Refresh();
    MeasuredSpeed(GetWorld().Time().time);
    // Nobody saw it last frame: keep its walk cycle going on the speed it moves at and leave the pose
    // to be worked out when it is drawn (Draw poses a figure left unposed), without a cross-fade
    // from a pose nobody saw. Most of a busy city is off screen, and posing is most of its cost.
    if (m_EverPosed && !IsVisible()) {
        m_Phase += deltaTime * CyclesPerSecond(m_Speed);
        m_Phase -= std::floor(m_Phase);
        m_Posed = false;
        return;
    }
    const bool firstPose = !m_Posed;
    const FigureAnimation a = CurrentAnimation();
    m_Phase += deltaTime * CyclesPerSecond(a.Params.ForwardSpeed);
    m_Phase -= std::floor(m_Phase);

    const FigurePose target = PoseOf(a, m_Phase);
    if (firstPose) {
        m_Fade = 1.0f;
    } else if (a.Category != m_Shown || a.UpperBodyOnly != m_ShownUpper) {
        m_FadeFrom = m_LastPose;
        m_Fade = 0.0f;
    }
    m_Shown = a.Category;
    m_ShownUpper = a.UpperBodyOnly;
    m_Fade = std::min(1.0f, m_Fade + deltaTime / kFadeSeconds);
    m_LastPose = m_Fade < 1.0f ? FigurePose::Blend(m_FadeFrom, target, Smooth(m_Fade)) : target;
    m_Posed = m_EverPosed = true;
}

}  // namespace engine
