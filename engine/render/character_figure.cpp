/*
 * Poses a jointed figure and draws it from capsules, boxes and ellipsoids. Solve works outwards
 * from the pelvis, starting each bone where its parent ends, then optionally shifts the result
 * onto the ground and moves it into the world. Draw culls first, solves, and hands the bones to
 * DrawBones, which picks the detail from the height on screen and falls back to DrawSimple for
 * small figures. Solving and drawing both read the dimensions derived from the style, so bones
 * should be drawn with the style they were solved with.
 */
#include "engine/render/character_figure.h"

#include <algorithm>
#include <cmath>

#include "engine/render/draw_list.h"

namespace engine {

namespace {

constexpr int kBoneCount = static_cast<int>(FigureBone::Count);

// Spread first, then swing: a raised limb keeps its sideways angle, so "across the body" means
// the same for a hanging arm and one pointing forward.
Quaternion LimbRotation(const LimbPose& limb, float side) {
    // The rightmost turn acts first, so twist spins the limb about its own length without moving
    // its far end. The side factor mirrors spread and twist, so equal values give a symmetric
    // pose. Swing is not mirrored; its minus sign makes a positive angle bring a hanging limb
    // forward.
    return Quaternion::AngleAxis(-limb.Swing, Vector3::Right()) *
           Quaternion::AngleAxis(side * limb.Spread, Vector3::Forward()) *
           Quaternion::AngleAxis(side * limb.Twist, Vector3::Up());
}

// Scales the colour and keeps alpha. Factors above 1 brighten, and nothing is clamped here.
Color Shade(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Depends on the enum's order: arms and legs must come after the pelvis, chest and head. A limb
// extends down its local -y from its joint, the chest and head up +y.
bool IsLimb(FigureBone b) { return b >= FigureBone::UpperArmLeft; }

}  // namespace

CharacterFigure::CharacterFigure(const FigureStyle& style)
    : m_Style(style), m_Dimensions(FigureDimensions::Of(style)) {}

// Style and dimensions must change together. Bones solved earlier keep their old joints, while
// DrawBones would measure ankles and wrists with the new lengths, so solve again afterwards.
void CharacterFigure::SetStyle(const FigureStyle& style) {
    m_Style = style;
    m_Dimensions = FigureDimensions::Of(style);
}

// Length from a bone's joint to its far end. The head includes the neck, while the lower leg and
// lower arm stop at the ankle and wrist, without foot or hand.
float CharacterFigure::BoneLength(FigureBone bone) const {
    const FigureDimensions& d = m_Dimensions;
    switch (bone) {
        case FigureBone::Pelvis: return 2.0f * d.PelvisHalfHeight;
        case FigureBone::Chest: return d.ChestLength;
        case FigureBone::Head: return d.NeckLength + 2.0f * d.HeadRadius;
        case FigureBone::UpperArmLeft:
        case FigureBone::UpperArmRight: return d.UpperArm;
        case FigureBone::LowerArmLeft:
        case FigureBone::LowerArmRight: return d.LowerArm;
        case FigureBone::UpperLegLeft:
        case FigureBone::UpperLegRight: return d.UpperLeg;
        case FigureBone::LowerLegLeft:
        case FigureBone::LowerLegRight: return d.LowerLeg;
        case FigureBone::Count: break;
    }
    // Reached for Count or a value outside the enum; the zero length makes the centre fall on the
    // joint.
    return 0.0f;
}

float CharacterFigure::BoneRadius(FigureBone bone) const {
    const FigureDimensions& d = m_Dimensions;
    switch (bone) {
        case FigureBone::Pelvis:
        case FigureBone::Chest: return d.TorsoDepth * 0.5f;
        case FigureBone::Head: return d.HeadRadius;
        case FigureBone::UpperArmLeft:
        case FigureBone::UpperArmRight:
        case FigureBone::LowerArmLeft:
        case FigureBone::LowerArmRight: return d.ArmRadius;
        // Covers the four leg bones, but also Count and any bone added later without its own case.
        default: return d.LegRadius;
    }
}

// Bones are stored by their joint, except the pelvis, which is stored by its middle. An upright
// limb 0.3 m long with its joint at y = 1.4 has its centre at 1.25; a chest of that length would
// have it at 1.55.
Vector3 CharacterFigure::BoneCenter(const BonePlacement& p, FigureBone bone) const {
    if (bone == FigureBone::Pelvis) return p.Position;
    float half = BoneLength(bone) * 0.5f;
    return p.Position + p.Rotation * Vector3{0, IsLimb(bone) ? -half : half, 0};
}

// The inverse of BoneCenter for the same rotation: it subtracts the offset that the other adds. A
// change to one must be made in both.
BonePlacement CharacterFigure::BoneFromCenter(FigureBone bone, const Vector3& center, const Quaternion& rotation) const {
    if (bone == FigureBone::Pelvis) return {center, rotation};
    float half = BoneLength(bone) * 0.5f;
    return {center - rotation * Vector3{0, IsLimb(bone) ? -half : half, 0}, rotation};
}

// Parents come before children, because each joint is computed from its parent's position and
// rotation. Pose angles are relative to the parent, so bending the spine carries the head and arms
// along but leaves the legs alone.
FigureBones CharacterFigure::Solve(const Vector3& root, const Quaternion& rotation, const FigurePose& pose) const {
    const FigureDimensions& d = m_Dimensions;
    FigureBones b;
    // Everything is solved in root space first, so grounding is a shift along the root's up.
    Vector3 pelvis = Vector3{0, d.HipHeight, 0} + pose.PelvisOffset;
    Quaternion pelvisRot = Quaternion::Euler(pose.Pelvis);
    b[FigureBone::Pelvis] = {pelvis, pelvisRot};
    // The chest pivots at the top of the pelvis, not at its centre.
    Vector3 waist = pelvis + pelvisRot * Vector3{0, d.PelvisHalfHeight, 0};
    Quaternion chestRot = pelvisRot * Quaternion::Euler(pose.Spine);
    b[FigureBone::Chest] = {waist, chestRot};
    Vector3 neck = waist + chestRot * Vector3{0, d.ChestLength, 0};
    b[FigureBone::Head] = {neck, chestRot * Quaternion::Euler(pose.Head)};

    auto arm = [&](const LimbPose& limb, float side, FigureBone upper, FigureBone lower) {
        // Hung from the chest rather than the neck, a little below its top, so the shoulders
        // follow the spine and ignore the head.
        Vector3 shoulder = waist + chestRot * Vector3{side * d.ShoulderHalf, d.ChestLength - d.ArmRadius * 1.3f, 0};
        Quaternion upperRot = chestRot * LimbRotation(limb, side);
        b[upper] = {shoulder, upperRot};
        Vector3 elbow = shoulder + upperRot * Vector3{0, -d.UpperArm, 0};
        // Elbows fold forward only: a negative bend is treated as 0, a straight arm.
        b[lower] = {elbow, upperRot * Quaternion::AngleAxis(-std::max(0.0f, limb.Bend), Vector3::Right())};
    };
    auto leg = [&](const LimbPose& limb, float side, FigureBone upper, FigureBone lower) {
        // Legs start from the pelvis's rotation, so leaning the chest does not drag them.
        Vector3 hip = pelvis + pelvisRot * Vector3{side * d.HipHalf, 0, 0};
        Quaternion upperRot = pelvisRot * LimbRotation(limb, side);
        b[upper] = {hip, upperRot};
        Vector3 knee = hip + upperRot * Vector3{0, -d.UpperLeg, 0};
        // The opposite sign to the elbow makes the knee fold backward; negative bends are again
        // cut to 0.
        b[lower] = {knee, upperRot * Quaternion::AngleAxis(std::max(0.0f, limb.Bend), Vector3::Right())};
    };
    arm(pose.LeftArm, -1.0f, FigureBone::UpperArmLeft, FigureBone::LowerArmLeft);
    arm(pose.RightArm, 1.0f, FigureBone::UpperArmRight, FigureBone::LowerArmRight);
    leg(pose.LeftLeg, -1.0f, FigureBone::UpperLegLeft, FigureBone::LowerLegLeft);
    leg(pose.RightLeg, 1.0f, FigureBone::UpperLegRight, FigureBone::LowerLegRight);

    // The shift moves all bones by the same amount, so with grounding on, the vertical part of
    // PelvisOffset cancels out and only its horizontal part shows.
    if (pose.Ground != Grounding::None) {
        // Just a start value: both feet are considered in every grounded pose, so it is replaced
        // before use.
        float lowest = 1e9f;
        auto consider = [&](const Vector3& p, float radius) { lowest = std::min(lowest, p.y - radius); };
        for (FigureBone shin : {FigureBone::LowerLegLeft, FigureBone::LowerLegRight}) {
            const BonePlacement& s = b[shin];
            Vector3 ankle = s.Position + s.Rotation * Vector3{0, -d.LowerLeg, 0};
            // Heel, then toe: the sole runs from a quarter of its length behind the ankle to three
            // quarters ahead. For a foot of 0.28 m that is -0.07 and +0.21, matching the box
            // DrawBones draws.
            consider(ankle + s.Rotation * Vector3{0, -d.FootHeight, -d.FootLength * 0.25f}, 0);
            consider(ankle + s.Rotation * Vector3{0, -d.FootHeight, d.FootLength * 0.75f}, 0);
        }
        // Feet alone would let a lying figure sink into the floor, so this mode also tests the
        // torso, head, elbows, hands and knees, each as a sphere.
        if (pose.Ground == Grounding::Body) {
            consider(pelvis, d.TorsoDepth * 0.5f);
            consider(waist, d.TorsoDepth * 0.5f);
            consider(neck, d.TorsoDepth * 0.5f);
            const BonePlacement& head = b[FigureBone::Head];
            consider(head.Position + head.Rotation * Vector3{0, d.NeckLength + d.HeadRadius, 0}, d.HeadRadius);
            for (FigureBone bone : {FigureBone::LowerArmLeft, FigureBone::LowerArmRight}) {
                const BonePlacement& p = b[bone];
                consider(p.Position, d.ArmRadius);
                // The hand's centre lies one hand radius beyond the wrist.
                consider(p.Position + p.Rotation * Vector3{0, -d.LowerArm - d.HandRadius, 0}, d.HandRadius);
            }
            for (FigureBone bone : {FigureBone::LowerLegLeft, FigureBone::LowerLegRight})
                consider(b[bone].Position, d.LegRadius);
        }
        // Works both ways: a lowest point of -0.05 lifts the figure by 5 cm, and 0.15 lowers it by
        // 15 cm. The locals pelvis, waist and neck keep the values from before the shift.
        for (BonePlacement& p : b.Bones) p.Position.y -= lowest;
    }
    // The root's turn comes last, so a tilted root tilts the ground plane with it and the feet
    // still meet that plane.
    Quaternion q = rotation.Normalized();
    for (BonePlacement& p : b.Bones) {
        p.Position = root + q * p.Position;
        p.Rotation = q * p.Rotation;
    }
    return b;
}

void CharacterFigure::Draw(DrawList& list, const Vector3& root, const Quaternion& rotation,
                           const FigurePose& pose) const {
    // Cull the whole figure before solving it: a sphere round the pelvis covers every pose.
    const Vector3 middle = root + Vector3{0, m_Style.Height * 0.5f, 0};
    // The size test that follows compares products instead of dividing, so a camera exactly at the
    // figure's middle causes no division by zero.
    if (!list.IsVisible(middle, m_Style.Height)) return;
    // Too small to see: not worth solving.
    if (list.HasCamera() &&
        m_Style.Height * list.PixelsPerMetreAtUnitDistance() < kDropBelowPixels * list.DistanceFromCamera(middle))
        return;
    // The root's height serves as the ground for the shadow. DrawBones repeats the visibility and
    // size tests round the solved pelvis, which the pose may have moved.
    DrawBones(list, Solve(root, rotation, pose), root.y);
}

// Reads only the pelvis, shins and head, so arm poses do not show at this distance.
void CharacterFigure::DrawSimple(DrawList& list, const FigureBones& b, float groundHeight) const {
    // Far away a figure is three shapes along its own bones, so a lying or crouching one still
    // reads as such: legs from the hips to between the ankles, the body up to the neck, the head.
    const FigureStyle& s = m_Style;
    const FigureDimensions& d = m_Dimensions;
    const Vector3 pelvis = b[FigureBone::Pelvis].Position;
    Vector3 feet;
    // Each sole adds half, which gives the point midway between them even when the legs are apart.
    for (FigureBone shin : {FigureBone::LowerLegLeft, FigureBone::LowerLegRight})
        feet += (b[shin].Position + b[shin].Rotation * Vector3{0, -d.LowerLeg - d.FootHeight, 0}) * 0.5f;
    const BonePlacement& head = b[FigureBone::Head];
    // Shadow sizes are meant for a height of 1.76 m and scale from there: a figure of 0.88 m gets
    // half.
    const float k = s.Height / 1.76f;
    list.DrawBlobShadow({pelvis.x, groundHeight, pelvis.z}, 0.4f * k * s.Bulk, 0.5f);
    const float legRadius = s.Hips * 0.42f;
    // The lower end is pulled back by one radius, which leaves room for the capsule's round end
    // above the soles.
    list.DrawCapsuleBetween(pelvis, feet + (pelvis - feet).Normalized() * legRadius, legRadius, s.Legs);
    const float bodyRadius = d.ShoulderHalf * 0.95f;
    // Shortened at both ends for the same reason, but by only 0.6 of the radius at the neck so the
    // body still meets the head.
    list.DrawCapsuleBetween(pelvis + (head.Position - pelvis).Normalized() * bodyRadius,
                            head.Position - (head.Position - pelvis).Normalized() * (bodyRadius * 0.6f), bodyRadius,
                            s.Top);
    const Color headColor = s.Head == HeadWear::Mask ? s.Accent : s.Skin;
    list.DrawSphere(head.Position + head.Rotation * Vector3{0, d.NeckLength + d.HeadRadius * 0.9f, 0}, d.HeadRadius,
                    headColor);
}

// Draws bones already in world space, whether or not they came from Solve. Only positions and
// rotations are taken from them; thickness, feet and hands come from the dimensions.
void CharacterFigure::DrawBones(DrawList& list, const FigureBones& b, float groundHeight) const {
    const FigureStyle& s = m_Style;
    const FigureDimensions& d = m_Dimensions;
    const Vector3 pelvis = b[FigureBone::Pelvis].Position;
    if (!list.IsVisible(pelvis, s.Height)) return;

    // Detail follows the figure's height on screen.
    float distance = std::max(list.DistanceFromCamera(pelvis), 0.1f);
    // Height in pixels. With 800 pixels per metre at unit distance, a 1.76 m figure is about 141
    // pixels at 10 m, 70 at 20 m and 28 at 50 m, so it is fine, then medium, then neither. Without
    // a camera it gets full detail.
    float pixels = list.HasCamera() ? s.Height * list.PixelsPerMetreAtUnitDistance() / distance : 1000.0f;
    const bool fine = pixels > 110.0f;
    const bool medium = pixels > 36.0f;
    // Must precede the simple case, which would otherwise draw figures too small to be worth it.
    if (pixels < kDropBelowPixels) return;
    if (pixels < kSimpleBelowPixels) {
        DrawSimple(list, b, groundHeight);
        return;
    }

    // The web pattern is for the costume only; skin, legs and hair use plain cloth.
    const Surface suit = s.WebPattern ? Surface{SurfacePattern::Web} : Surface{};
    const Surface cloth{};
    const Surface shiny{SurfacePattern::Plain, 0.0f, 0.35f};

    // Blob shadow, stretched along the body when it lies down.
    {
        const BonePlacement& chest = b[FigureBone::Chest];
        Vector3 up = chest.Rotation * Vector3::Up();
        Vector3 flat{up.x, 0, up.z};
        // The horizontal part of the chest's up direction: 0 when upright, 0.5 at a lean of 30
        // degrees, 1 when flat.
        float lying = mathf::Clamp01(flat.Magnitude());
        // Near upright the horizontal direction is almost zero and cannot give a heading, so the
        // shadow stays unturned; it is then close to round anyway.
        Quaternion along = lying > 0.05f ? Quaternion::LookRotation(flat) : Quaternion::Identity();
        // Slides from the waist towards the middle of the chest as the figure tips over.
        Vector3 center = chest.Position + up * (d.ChestLength * 0.5f * lying);
        float k = s.Height / 1.76f;
        // Lying down stretches the length from 0.8 to 2.0 while the width hardly changes. Bulk
        // widens the shadow but does not lengthen it.
        Vector2 size{mathf::Lerp(0.8f, 0.75f, lying) * k * s.Bulk, mathf::Lerp(0.8f, 2.0f, lying) * k};
        // Measured from the standing hip height, so standing counts as 0 and crouching is cut to
        // 0.
        float height = std::max(0.0f, pelvis.y - groundHeight - d.HipHeight);
        // Fades as the figure rises: 0.5 on the ground, 0.25 at 3 m. From 5.76 m up it is no more
        // than 0.02 and is not drawn.
        float strength = 0.5f * (1.0f - mathf::Clamp01(height / 6.0f));
        if (strength > 0.02f) list.DrawBlobShadow({center.x, groundHeight, center.z}, along, size, strength);
    }

    // Legs and feet.
    for (FigureBone upper : {FigureBone::UpperLegLeft, FigureBone::UpperLegRight}) {
        const BonePlacement& thigh = b[upper];
        // Relies on the enum listing each lower bone straight after the upper bone of the same
        // side; the arms below do the same.
        const BonePlacement& shin = b[static_cast<FigureBone>(static_cast<int>(upper) + 1)];
        list.DrawCapsuleBetween(thigh.Position, shin.Position, d.LegRadius * 1.1f, s.Legs, cloth);
        Vector3 ankle = shin.Position + shin.Rotation * Vector3{0, -d.LowerLeg, 0};
        list.DrawCapsuleBetween(shin.Position, ankle, d.LegRadius * 0.85f, s.Legs, cloth);
        // Centred a quarter of its length ahead of the ankle, which puts heel and toe at the
        // points Solve rests on the ground. The foot has no joint of its own and turns with the
        // shin.
        Vector3 foot = ankle + shin.Rotation * Vector3{0, -d.FootHeight * 0.5f, d.FootLength * 0.25f};
        list.DrawBox(foot, shin.Rotation, {d.LegRadius * 1.5f, d.FootHeight, d.FootLength}, s.Shoes, shiny);
    }

    // Pelvis, abdomen and chest.
    const BonePlacement& hips = b[FigureBone::Pelvis];
    // A tenth taller than the pelvis itself, so it reaches into the abdomen and hides the joint
    // when the spine bends.
    list.DrawBox(hips.Position, hips.Rotation, {s.Hips, d.PelvisHalfHeight * 2.2f, d.TorsoDepth * 0.92f}, s.Legs, cloth);
    const BonePlacement& chest = b[FigureBone::Chest];
    const float chestWidth = d.ShoulderHalf * 2.0f + d.ArmRadius * 0.6f;
    // Abdomen and chest overlap: this box spans -0.01 to 0.49 of the chest's length and the next
    // one 0.43 to 0.93.
    list.DrawBox(chest.Position + chest.Rotation * Vector3{0, d.ChestLength * 0.24f, 0}, chest.Rotation,
                 {s.Hips * 0.98f, d.ChestLength * 0.5f, d.TorsoDepth * 0.88f}, s.Top, suit);
    list.DrawBox(chest.Position + chest.Rotation * Vector3{0, d.ChestLength * 0.68f, 0}, chest.Rotation,
                 {chestWidth, d.ChestLength * 0.5f, d.TorsoDepth}, s.Top, suit);
    // A dark band at the waist, slightly wider and deeper than the abdomen so that it shows.
    if (fine)
        list.DrawBox(chest.Position + chest.Rotation * Vector3{0, -0.005f, 0}, chest.Rotation,
                     {s.Hips * 1.03f, 0.035f, d.TorsoDepth * 0.96f}, Shade(s.Legs, 0.45f), shiny);
    if (s.Vest) {
        // Deeper than the chest by 28% so it stands out front and back, but narrower so the arms
        // stay clear.
        list.DrawBox(chest.Position + chest.Rotation * Vector3{0, d.ChestLength * 0.58f, 0}, chest.Rotation,
                     {chestWidth * 0.92f, d.ChestLength * 0.66f, d.TorsoDepth * 1.28f}, s.Accent, cloth);
        if (medium)
            list.DrawBox(chest.Position + chest.Rotation * Vector3{0, d.ChestLength * 0.42f, d.TorsoDepth * 0.66f},
                         chest.Rotation, {chestWidth * 0.6f, d.ChestLength * 0.16f, 0.03f}, Shade(s.Accent, 0.6f),
                         cloth);
    }
    if (s.Harness) {
        const Color guard = s.Accent, strap = Shade(s.Accent, 0.7f), reel = Shade(s.Legs, 1.6f);
        for (float side : {-1.0f, 1.0f})
            list.DrawBox(chest.Position + chest.Rotation * Vector3{side * (chestWidth * 0.5f + 0.01f), d.ChestLength * 0.98f, 0},
                         chest.Rotation, {0.13f, 0.06f, d.TorsoDepth * 1.1f}, guard, shiny);
        // The strap runs from the left shoulder across to the right hip, front and back.
        const Quaternion across = chest.Rotation * Quaternion::Euler(0, 0, -38.0f);
        // Both straps use the same tilt, so front and back read as one loop over the same
        // shoulder.
        for (float depth : {1.0f, -1.0f})
            list.DrawBox(chest.Position + chest.Rotation * Vector3{0, d.ChestLength * 0.52f, depth * d.TorsoDepth * 0.52f},
                         across, {0.07f, d.ChestLength * 1.15f, 0.02f}, strap, cloth);
        list.DrawBox(chest.Position + chest.Rotation * Vector3{0, d.ChestLength * 0.62f, -d.TorsoDepth * 0.8f},
                     chest.Rotation, {0.22f, 0.2f, 0.1f}, reel, shiny);
        if (medium)
            list.DrawBox(chest.Position + chest.Rotation * Vector3{0, d.ChestLength * 0.62f, -d.TorsoDepth * 0.86f},
                         chest.Rotation, {0.1f, 0.1f, 0.1f}, guard, shiny);
    }
    // At 0.51 of the depth the badge lies just in front of the chest's face, which ends at 0.5.
    if (s.Badge && medium)
        list.DrawBox(chest.Position + chest.Rotation * Vector3{-chestWidth * 0.22f, d.ChestLength * 0.75f, d.TorsoDepth * 0.51f},
                     chest.Rotation, {0.05f, 0.06f, 0.015f}, s.Detail, {SurfacePattern::Plain, 0.2f, 0.8f});

    // Arms and hands; sleeves decide which parts carry the top's colour.
    for (FigureBone upper : {FigureBone::UpperArmLeft, FigureBone::UpperArmRight}) {
        const BonePlacement& arm = b[upper];
        const BonePlacement& fore = b[static_cast<FigureBone>(static_cast<int>(upper) + 1)];
        // Without sleeves the whole arm is skin, with long ones it is all in the top's colour;
        // other lengths cover the upper arm only. The surfaces follow the same choice, so bare
        // skin gets no web pattern.
        Color upperColor = s.SleeveLength == Sleeves::None ? s.Skin : s.Top;
        Color lowerColor = s.SleeveLength == Sleeves::Long ? s.Top : s.Skin;
        Surface upperSurface = s.SleeveLength == Sleeves::None ? cloth : suit;
        Surface lowerSurface = s.SleeveLength == Sleeves::Long ? suit : cloth;
        // A ball wider than the arm fills the corner between the chest box and the capsule,
        // whatever the arm's angle.
        if (medium) list.DrawSphere(arm.Position, d.ArmRadius * 1.45f, upperColor, upperSurface);
        list.DrawCapsuleBetween(arm.Position, fore.Position, d.ArmRadius, upperColor, upperSurface);
        Vector3 wrist = fore.Position + fore.Rotation * Vector3{0, -d.LowerArm, 0};
        list.DrawCapsuleBetween(fore.Position, wrist, d.ArmRadius * 0.88f, lowerColor, lowerSurface);
        if (medium)
            list.DrawSphere(wrist + fore.Rotation * Vector3{0, -d.HandRadius * 0.7f, 0}, d.HandRadius,
                            s.Gloves ? s.Accent : s.Skin, s.Gloves ? suit : cloth);
    }

    // Neck and head.
    const BonePlacement& head = b[FigureBone::Head];
    const Color headColor = s.Head == HeadWear::Mask ? s.Accent : s.Skin;
    const Surface headSurface = s.Head == HeadWear::Mask ? suit : cloth;
    // The neck runs 2 cm past both ends so that no gap opens when the head tilts.
    if (medium)
        list.DrawCapsuleBetween(head.Position - head.Rotation * Vector3{0, 0.02f, 0},
                                head.Position + head.Rotation * Vector3{0, d.NeckLength + 0.02f, 0}, d.HeadRadius * 0.42f,
                                headColor, headSurface);
    const float r = d.HeadRadius;
    // The skull's half height is 1.08 r, so its underside sinks 0.18 r into the neck and its top
    // ends at about the bone's full length.
    const Vector3 skull = head.Position + head.Rotation * Vector3{0, d.NeckLength + r * 0.9f, 0};
    list.DrawEllipsoid(skull, head.Rotation, {2 * r * 0.9f, 2 * r * 1.08f, 2 * r}, headColor, headSurface);
    // Takes offsets in head radii, +z towards the face, so headwear scales and turns with the
    // head.
    auto onHead = [&](float x, float y, float z) { return skull + head.Rotation * Vector3{x * r, y * r, z * r}; };
    switch (s.Head) {
        case HeadWear::Hair:
            // A shell slightly larger than the skull, moved up and back. Its front ends at 0.94 r,
            // behind the face at 1.0 r, while at the back it reaches 1.14 r and covers the head.
            list.DrawEllipsoid(onHead(0, 0.16f, -0.1f), head.Rotation, {2 * r * 0.96f, 2 * r * 0.98f, 2 * r * 1.04f},
                               s.Hair, cloth);
            break;
        case HeadWear::Mask:
            if (medium)
                for (float side : {-1.0f, 1.0f}) {
                    // Yaw and roll flip with the side, which makes the two eye patches mirror
                    // images.
                    Quaternion tilt = head.Rotation * Quaternion::Euler(0, side * 28.0f, side * -18.0f);
                    list.DrawEllipsoid(onHead(side * 0.38f, 0.16f, 0.84f), tilt, {r * 0.52f, r * 0.34f, r * 0.14f},
                                       s.Detail, {SurfacePattern::Plain, 0.35f, 0.3f});
                }
            break;
        case HeadWear::Cap:
            list.DrawCylinder(onHead(0, 0.62f, -0.04f), head.Rotation, r * 1.04f, r * 0.55f, s.Accent, cloth);
            list.DrawBox(onHead(0, 0.42f, 0.9f), head.Rotation * Quaternion::Euler(-12, 0, 0), {r * 1.7f, 0.014f, r * 0.85f},
                         Shade(s.Accent, 0.7f), shiny);
            if (medium)
                list.DrawBox(onHead(0, 0.68f, 1.02f), head.Rotation, {r * 0.34f, r * 0.3f, 0.012f}, s.Detail,
                             {SurfacePattern::Plain, 0.2f, 0.8f});
            // Hair below the cap: set back so that it shows at the nape and sides but not over the
            // face.
            list.DrawEllipsoid(onHead(0, 0.0f, -0.18f), head.Rotation, {2 * r * 0.94f, 2 * r * 0.9f, 2 * r * 0.98f},
                               s.Hair, cloth);
            break;
        case HeadWear::Bandana:
            list.DrawEllipsoid(onHead(0, 0.14f, -0.1f), head.Rotation, {2 * r * 0.96f, 2 * r * 0.96f, 2 * r * 1.03f},
                               s.Hair, cloth);
            list.DrawCylinder(onHead(0, 0.36f, 0), head.Rotation, r * 0.99f, r * 0.32f, s.Accent, cloth);
            break;
        case HeadWear::Beanie:
            // Raised like a hair shell but in the accent colour; no hair is drawn under it.
            list.DrawEllipsoid(onHead(0, 0.26f, -0.06f), head.Rotation, {2 * r * 0.98f, 2 * r * 0.94f, 2 * r * 1.05f},
                               s.Accent, cloth);
            break;
    }
    if (fine && s.Head != HeadWear::Mask)
        for (float side : {-1.0f, 1.0f})
            list.DrawSphere(onHead(side * 0.34f, 0.08f, 0.86f), r * 0.11f, {0.08f, 0.06f, 0.05f});

    // The prop sits in the right hand. A pistol points where the forearm points; a rifle lies along
    // the line from the right hand to the left when both hands hold it, else along the forearm.
    if (s.Prop != FigureProp::None && medium) {
        const BonePlacement& fore = b[FigureBone::LowerArmRight];
        const BonePlacement& otherFore = b[FigureBone::LowerArmLeft];
        // The same centre as the hand drawn above, so the prop stays in the grip.
        Vector3 hand = fore.Position + fore.Rotation * Vector3{0, -d.LowerArm - d.HandRadius * 0.7f, 0};
        Vector3 otherHand = otherFore.Position + otherFore.Rotation * Vector3{0, -d.LowerArm - d.HandRadius * 0.7f, 0};
        // Limbs extend down their local y axis, so this points from the elbow to the hand and
        // beyond.
        Vector3 along = fore.Rotation * Vector3::Down();
        Vector3 top = fore.Rotation * Vector3::Forward();
        const Color metal{0.1f, 0.1f, 0.11f};
        const Surface gunSurface{SurfacePattern::Plain, 0.0f, 0.5f};
        if (s.Prop == FigureProp::Pistol) {
            list.DrawBox(hand + along * 0.06f + top * 0.05f, fore.Rotation, {0.035f, 0.19f, 0.05f}, metal, gunSurface);
        } else {
            // Starts with the one-handed hold, which stays if the left hand is not on the weapon.
            Quaternion q = fore.Rotation;
            Vector3 between = otherHand - hand;
            // Hands between 0.1 and 0.65 m apart count as a two-handed grip, so 0.4 m aims along
            // the line between them. Closer together the direction would be unsteady; farther
            // apart the left hand is taken to be free.
            if (between.Magnitude() < 0.65f && between.Magnitude() > 0.1f) {
                along = between.Normalized();
                // The chest's up, flattened against the barrel's direction, keeps the upper side
                // of the rifle upward however the wrists turn.
                top = Vector3::ProjectOnPlane(chest.Rotation * Vector3::Up(), along).Normalized();
                // The box is longest along its y axis, so the barrel's direction is passed as up
                // and the rifle's top as forward.
                q = Quaternion::LookRotation(top, along);
            }
            // Centred 0.22 m ahead of the hand, the 0.9 m body reaches 0.23 m behind it and 0.67 m
            // in front.
            list.DrawBox(hand + along * 0.22f + top * 0.05f, q, {0.05f, 0.9f, 0.085f}, metal, gunSurface);
            // Subtracting top puts this short piece on the underside.
            list.DrawBox(hand + along * 0.12f - top * 0.04f, q, {0.035f, 0.06f, 0.14f}, metal, gunSurface);
        }
    }
}

}  // namespace engine
