#include "engine/render/figure_style.h"

#include <utility>

#include "engine/render/look_registry.h"

namespace engine {

namespace {

LookRegistry<FigureStyle>& Looks() {
    static LookRegistry<FigureStyle> looks;
    return looks;
}

}  // namespace

void FigureStyle::Register(std::string_view name, FigureStyleMaker make) { Looks().Register(name, std::move(make)); }

bool FigureStyle::ForName(std::string_view name, std::uint32_t variation, FigureStyle& out) {
    return Looks().Find(name, variation, out);
}

FigureDimensions FigureDimensions::Of(const FigureStyle& style) {
    // Lengths of an average 1.76 m adult, scaled to the style's height.
    const float k = style.Height / 1.76f;
    const float b = style.Bulk;
    FigureDimensions d{};
    d.FootHeight = 0.07f * k;
    d.LowerLeg = 0.43f * k;
    d.UpperLeg = 0.43f * k;
    d.HipHeight = d.FootHeight + d.LowerLeg + d.UpperLeg;
    d.PelvisHalfHeight = 0.09f * k;
    d.ChestLength = 0.44f * k;
    d.NeckLength = 0.07f * k;
    d.HeadRadius = 0.115f * k;
    d.UpperArm = 0.29f * k;
    d.LowerArm = 0.26f * k;
    d.HandRadius = 0.045f * k;
    d.FootLength = 0.25f * k;
    d.ArmRadius = 0.047f * k * b;
    d.LegRadius = 0.068f * k * b;
    d.TorsoDepth = 0.21f * k * b;
    d.ShoulderHalf = style.Shoulders * 0.5f - d.ArmRadius;
    d.HipHalf = style.Hips * 0.5f - d.LegRadius * 0.9f;
    return d;
}

}  // namespace engine
