/*
 * Checks figures, poses and cars by the numbers they produce, so no window is needed. The pose
 * tests turn a category and a time into joint angles with PoseFor, solve those into bones and pass
 * the result to Measure, which gives hands, feet, head top and height range. The drawing tests
 * look at the instances collected in a DrawList. Without Begin such a list has no camera and keeps
 * everything in full detail; with Begin it drops or simplifies shapes by view and size.
 */
#include "engine/render/character_figure.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/car_figure.h"
#include "engine/render/draw_list.h"
#include "engine/render/render_camera.h"

using namespace engine;

namespace {

// Points of a solved body in world space. Lowest and Highest take in these points and the bone
// joints, but not the thickness of the limbs around them.
struct Ends {
    Vector3 LeftHand, RightHand, LeftFoot, RightFoot, HeadTop;
    float Lowest, Highest;
};

Ends Measure(const CharacterFigure& f, const FigureBones& b) {
    const FigureDimensions& d = f.Dimensions();
    auto tip = [&](FigureBone bone, float length) {
        return b[bone].Position + b[bone].Rotation * Vector3{0, -length, 0};
    };
    Ends e;
    e.LeftHand = tip(FigureBone::LowerArmLeft, d.LowerArm);
    e.RightHand = tip(FigureBone::LowerArmRight, d.LowerArm);
    // The lower of heel and toe.
    auto sole = [&](FigureBone shin) {
        const BonePlacement& s = b[shin];
        // The ankle sits a quarter of the foot's length in front of the heel: a 0.28 m foot
        // reaches 0.07 m back and 0.21 m forward. The foot tilts with the shin, so either end can
        // be lower.
        Vector3 heel = s.Position + s.Rotation * Vector3{0, -d.LowerLeg - d.FootHeight, -d.FootLength * 0.25f};
        Vector3 toe = s.Position + s.Rotation * Vector3{0, -d.LowerLeg - d.FootHeight, d.FootLength * 0.75f};
        return heel.y < toe.y ? heel : toe;
    };
    e.LeftFoot = sole(FigureBone::LowerLegLeft);
    e.RightFoot = sole(FigureBone::LowerLegRight);
    const BonePlacement& head = b[FigureBone::Head];
    e.HeadTop = head.Position + head.Rotation * Vector3{0, d.NeckLength + 2 * d.HeadRadius, 0};
    // Compares the ends only; the loop below adds the joints, since in a crawl or a fall a knee,
    // an elbow or the pelvis can lie beyond them.
    e.Lowest = std::min({e.LeftFoot.y, e.RightFoot.y, e.LeftHand.y, e.RightHand.y, e.HeadTop.y});
    e.Highest = e.HeadTop.y;
    for (const BonePlacement& p : b.Bones) {
        e.Lowest = std::min(e.Lowest, p.Position.y);
        e.Highest = std::max(e.Highest, p.Position.y);
    }
    return e;
}

// An officer's look, set here field by field: the game's own looks are its data, not the engine's.
FigureStyle Officer() {
    FigureStyle s;
    s.Height = 1.8f;
    s.Head = HeadWear::Cap;
    s.Badge = true;
    s.Prop = FigureProp::Pistol;
    return s;
}

FigureStyle Armed() {
    FigureStyle s;
    s.Bulk = 1.1f;
    s.Vest = true;
    s.Gloves = true;
    s.Prop = FigureProp::Rifle;
    return s;
}

const CharacterFigure kFigure(FigureStyle{});

// Solved at the origin without a heading, so y is the height above the ground, z the distance
// ahead, and the left side has negative x.
FigureBones Pose(PoseCategory c, float t, PoseParams params = {}) {
    return kFigure.Solve({0, 0, 0}, Quaternion::Identity(), PoseFor(c, t, params));
}

}  // namespace

TEST(CharacterFigure, RestPoseStandsOnTheRootWithLeftOnMinusX) {
    FigureStyle style = Officer();
    CharacterFigure f(style);
    FigureBones b = f.Solve({5, 1, 2}, Quaternion::Identity(), FigurePose{});
    Ends e = Measure(f, b);
    EXPECT_NEAR(e.LeftFoot.y, 1.0f, 1e-4f);
    EXPECT_NEAR(e.RightFoot.y, 1.0f, 1e-4f);
    EXPECT_NEAR(e.HeadTop.y - 1.0f, style.Height, 0.02f);
    EXPECT_LT(e.LeftHand.x, 5.0f);
    EXPECT_GT(e.RightHand.x, 5.0f);
    EXPECT_LT(b[FigureBone::UpperLegLeft].Position.x, 5.0f);
    for (const BonePlacement& p : b.Bones) EXPECT_LT(Quaternion::Angle(p.Rotation, Quaternion::Identity()), 1e-3f);

    // The root's heading turns the whole body: facing +x, the left side is +z.
    FigureBones turned = f.Solve({0, 0, 0}, Quaternion::Euler(0, 90, 0), FigurePose{});
    EXPECT_GT(turned[FigureBone::UpperArmLeft].Position.z, 0.1f);
    EXPECT_NEAR(turned[FigureBone::UpperArmLeft].Position.x, 0.0f, 1e-4f);
}

TEST(CharacterFigure, WalkAndRunCyclesAlternateAndScaleWithSpeed) {
    // The first parameter is the speed. Time counts in cycles here, so 0.25 and 0.75 are half a
    // cycle apart and the legs must have changed places.
    FigurePose walkA = PoseFor(PoseCategory::Locomotion, 0.25f, {1.4f});
    FigurePose walkB = PoseFor(PoseCategory::Locomotion, 0.75f, {1.4f});
    FigurePose run = PoseFor(PoseCategory::Locomotion, 0.25f, {5.5f});
    // Half a cycle later the legs have swapped; arms swing against the legs on the same side.
    EXPECT_GT(walkA.LeftLeg.Swing, 10.0f);
    EXPECT_NEAR(walkA.LeftLeg.Swing, walkB.RightLeg.Swing, 1e-3f);
    EXPECT_NEAR(walkA.RightLeg.Swing, -walkA.LeftLeg.Swing, 1e-3f);
    EXPECT_LT(walkA.LeftArm.Swing, 0.0f);
    EXPECT_GT(run.LeftLeg.Swing, walkA.LeftLeg.Swing);
    EXPECT_GT(run.LeftArm.Bend, walkA.LeftArm.Bend + 30.0f);
    EXPECT_GT(run.Spine.x, walkA.Spine.x);
    // A full cycle later the pose repeats; standing still is the idle pose.
    FigurePose again = PoseFor(PoseCategory::Locomotion, 1.25f, {1.4f});
    EXPECT_NEAR(again.LeftLeg.Swing, walkA.LeftLeg.Swing, 1e-3f);
    FigurePose still = PoseFor(PoseCategory::Locomotion, 0.3f, {0.0f});
    FigurePose idle = PoseFor(PoseCategory::Idle, 0.3f);
    EXPECT_NEAR(still.LeftArm.Spread, idle.LeftArm.Spread, 1e-4f);

    // The walking feet still touch the ground and the front foot is ahead.
    Ends e = Measure(kFigure, Pose(PoseCategory::Locomotion, 0.25f, {1.4f}));
    // Only the lower foot has to touch the ground, as the other may be lifted in mid-stride.
    EXPECT_NEAR(std::min(e.LeftFoot.y, e.RightFoot.y), 0.0f, 0.03f);
    EXPECT_GT(e.LeftFoot.z, e.RightFoot.z + 0.3f);
}

TEST(CharacterFigure, StrikesReachOutOnTheirOwnSide) {
    struct Case {
        PoseCategory Category;
        bool Right;
        bool Leg;
    };
    const Case cases[] = {{PoseCategory::PunchRight, true, false}, {PoseCategory::PunchLeft, false, false},
                          {PoseCategory::KickRight, true, true},   {PoseCategory::KickLeft, false, true}};
    for (const Case& c : cases) {
        // 0.45 is taken as the moment of full reach; 0 and 1 are the stances before and after the
        // strike, which must match.
        Ends start = Measure(kFigure, Pose(c.Category, 0.0f));
        Ends peak = Measure(kFigure, Pose(c.Category, 0.45f));
        Ends end = Measure(kFigure, Pose(c.Category, 1.0f));
        // Each choice names a field of an Ends above, so these references bind to that field and
        // stay valid for this pass of the loop.
        const Vector3& striking = c.Leg ? (c.Right ? peak.RightFoot : peak.LeftFoot) : (c.Right ? peak.RightHand : peak.LeftHand);
        const Vector3& other = c.Leg ? (c.Right ? peak.LeftFoot : peak.RightFoot) : (c.Right ? peak.LeftHand : peak.RightHand);
        const Vector3& before = c.Leg ? (c.Right ? start.RightFoot : start.LeftFoot) : (c.Right ? start.RightHand : start.LeftHand);
        const Vector3& after = c.Leg ? (c.Right ? end.RightFoot : end.LeftFoot) : (c.Right ? end.RightHand : end.LeftHand);
        int name = static_cast<int>(c.Category);
        EXPECT_GT(striking.z, 0.45f) << name;
        EXPECT_GT(striking.z, other.z + 0.2f) << name;
        EXPECT_GT(striking.z, before.z + 0.2f) << name;
        EXPECT_NEAR(after.z, before.z, 0.05f) << name;
        if (c.Leg) {
            EXPECT_GT(striking.y, 0.6f) << name;
        }
        // The other foot stays planted.
        EXPECT_NEAR(peak.Lowest, 0.0f, 0.02f) << name;
    }
}

TEST(CharacterFigure, EveryCategoryGivesAFiniteGroundedPose) {
    // Death serves as the upper bound, so a category placed after it in the enum would not be
    // tested until this line changes. The time 3.7 covers values past the end of a one-shot pose.
    for (int c = 0; c <= static_cast<int>(PoseCategory::Death); ++c)
        for (float t : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f, 3.7f}) {
            auto category = static_cast<PoseCategory>(c);
            FigurePose pose = PoseFor(category, t, {2.0f, 10.0f, 0.4f});
            FigureBones b = kFigure.Solve({0, 0, 0}, {}, pose);
            Ends e = Measure(kFigure, b);
            for (const BonePlacement& p : b.Bones) {
                // The sum is finite only if all three parts are: a NaN or an infinity carries into
                // it, and opposite infinities add up to NaN. ASSERT leaves the test at the first
                // bad bone, since the comparisons below would mean little after that.
                ASSERT_TRUE(std::isfinite(p.Position.x + p.Position.y + p.Position.z)) << c << " at " << t;
                ASSERT_TRUE(std::isfinite(p.Rotation.w)) << c << " at " << t;
            }
            // Poses without grounding are left out, since they hang from the root instead of being
            // set on the floor.
            if (pose.Ground != Grounding::None) {
                EXPECT_GT(e.Lowest, -0.15f) << c << " at " << t;
            }
            EXPECT_LT(e.Highest, 2.6f) << c << " at " << t;
        }
}

TEST(CharacterFigure, PosturesChangeTheBodyAsExpected) {
    Ends standing = Measure(kFigure, Pose(PoseCategory::Idle, 0));
    Ends crouch = Measure(kFigure, Pose(PoseCategory::Crouch, 0));
    EXPECT_LT(crouch.HeadTop.y, standing.HeadTop.y - 0.3f);
    EXPECT_NEAR(std::min(crouch.LeftFoot.y, crouch.RightFoot.y), 0.0f, 0.03f);

    Ends falling = Measure(kFigure, Pose(PoseCategory::Death, 0.0f));
    Ends dead = Measure(kFigure, Pose(PoseCategory::Death, 1.0f));
    EXPECT_GT(falling.HeadTop.y, 1.4f);
    EXPECT_LT(dead.Highest, 0.45f);
    EXPECT_NEAR(dead.Lowest, 0.0f, 0.12f);

    FigureBones crawlBones = Pose(PoseCategory::Crawl, 0.3f);
    Ends crawl = Measure(kFigure, crawlBones);
    EXPECT_LT(crawl.HeadTop.y, standing.HeadTop.y - 0.5f);
    // The trunk lies level, facing the ground.
    EXPECT_LT(std::abs((crawlBones[FigureBone::Chest].Rotation * Vector3::Up()).y), 0.35f);
    EXPECT_LT((crawlBones[FigureBone::Chest].Rotation * Vector3::Forward()).y, -0.8f);

    // Aim: the hands meet in front at shoulder height, and follow the aim upwards.
    Ends aim = Measure(kFigure, Pose(PoseCategory::Aim, 0));
    // The second parameter tilts the aim, here by 30 upwards; the fourth, used further down,
    // selects the rifle hold.
    Ends aimUp = Measure(kFigure, Pose(PoseCategory::Aim, 0, {0, 30}));
    EXPECT_GT(aim.RightHand.z, 0.45f);
    EXPECT_LT(Vector3::Distance(aim.LeftHand, aim.RightHand), 0.15f);
    EXPECT_GT(aimUp.RightHand.y, aim.RightHand.y + 0.15f);
    Ends rifle = Measure(kFigure, Pose(PoseCategory::Aim, 0, {0, 0, 0, true}));
    EXPECT_GT(rifle.LeftHand.z, rifle.RightHand.z + 0.2f);

    // Swinging hangs from the root as posed, the web hand above the head.
    FigureBones swing = kFigure.Solve({0, 10, 0}, {}, PoseFor(PoseCategory::Swing, 0.3f));
    Ends s = Measure(kFigure, swing);
    // The pelvis must stay at root height plus hip height. A solve that pulled the feet down to
    // the floor would move it away from there.
    EXPECT_NEAR(swing[FigureBone::Pelvis].Position.y, 10.0f + kFigure.Dimensions().HipHeight, 1e-4f);
    EXPECT_GT(s.RightHand.y, s.HeadTop.y);

    // Hit reactions lean back and recover.
    EXPECT_LT(PoseFor(PoseCategory::HitReaction, 0.18f).Spine.x, -15.0f);
    EXPECT_NEAR(PoseFor(PoseCategory::HitReaction, 1.0f).Spine.x, 0.0f, 1e-3f);
}

TEST(CharacterFigure, BlendAndNames) {
    FigurePose a = PoseFor(PoseCategory::Idle, 0), b = PoseFor(PoseCategory::Crouch, 0);
    FigurePose mid = FigurePose::Blend(a, b, 0.5f);
    EXPECT_FLOAT_EQ(FigurePose::Blend(a, b, 0).LeftLeg.Swing, a.LeftLeg.Swing);
    EXPECT_FLOAT_EQ(FigurePose::Blend(a, b, 1).LeftLeg.Bend, b.LeftLeg.Bend);
    EXPECT_NEAR(mid.LeftLeg.Bend, (a.LeftLeg.Bend + b.LeftLeg.Bend) * 0.5f, 1e-4f);

    struct Name {
        const char* Text;
        PoseCategory Category;
    };
    // Case, spaces and underscores must not matter, walk and run share one category and differ by
    // speed, and an unknown name falls back to Idle.
    const Name names[] = {{"Idle", PoseCategory::Idle},         {"walk", PoseCategory::Locomotion},
                          {"Run", PoseCategory::Locomotion},    {"punch_left", PoseCategory::PunchLeft},
                          {"Kick Right", PoseCategory::KickRight}, {"hit", PoseCategory::HitReaction},
                          {"DEATH", PoseCategory::Death},       {"swing", PoseCategory::Swing},
                          {"no such state", PoseCategory::Idle}};
    for (const Name& n : names) EXPECT_EQ(PoseCategoryFromName(n.Text), n.Category) << n.Text;
}

TEST(CharacterFigure, RagdollBonesDrawWhereTheBodiesAre) {
    CharacterFigure f(Armed());
    FigureBones posed = f.Solve({3, 0, 4}, Quaternion::Euler(0, 30, 0), PoseFor(PoseCategory::Death, 1.0f));
    // Bodies report their centres; converting back gives the same joints.
    for (int i = 0; i < static_cast<int>(FigureBone::Count); ++i) {
        auto bone = static_cast<FigureBone>(i);
        Vector3 center = f.BoneCenter(posed[bone], bone);
        // BoneFromCenter has to undo BoneCenter for each bone, trunk along +y and limbs along -y
        // alike, or a figure drawn from bodies would be shifted.
        BonePlacement back = f.BoneFromCenter(bone, center, posed[bone].Rotation);
        EXPECT_LT(Vector3::Distance(back.Position, posed[bone].Position), 1e-4f) << i;
        EXPECT_GT(f.BoneRadius(bone), 0.0f);
    }
    // A head thrown far from the body is drawn there.
    FigureBones thrown = posed;
    // Only the head's joint moves, so DrawBones passes only if it places the head by its own entry
    // and not from the chest.
    thrown[FigureBone::Head].Position = {20, 1, 20};
    DrawList list;
    f.DrawBones(list, thrown, 0.0f);
    bool headThere = false;
    // The fourth value of each row is the translation, which together give the sphere's centre.
    // The 0.3 m margin is needed because the bone's position is the base of the neck, with the
    // head's centre above it.
    for (const MeshInstance& i : list.Opaque(MeshKind::Sphere))
        headThere = headThere || Vector3::Distance({i.Row0[3], i.Row1[3], i.Row2[3]}, {20, 1, 20}) < 0.3f;
    EXPECT_TRUE(headThere);
    EXPECT_EQ(list.Blended(MeshKind::Plane).size(), 1u);  // the blob shadow
}

TEST(CharacterFigure, DetailFallsWithDistanceDownToSimpleShapesThenNothing) {
    // Behind the camera a figure costs nothing; further off it drops small details, then becomes
    // three plain shapes and its shadow (about 60 m and beyond at 720 lines), then is not drawn.
    RenderCamera camera;
    camera.SetViewportSize(1280, 720);
    CharacterFigure figure(Officer());
    struct Case {
        float Z;
        std::size_t AtLeast, AtMost;
    };
    // Each case is a distance along z and the allowed range of shapes. Exactly 4 at 120 means
    // three plain shapes plus the shadow.
    const Case cases[] = {{-10, 0, 0}, {4, 25, 200}, {40, 11, 24}, {120, 4, 4}, {400, 0, 0}};
    std::size_t previous = 1000;
    for (const Case& c : cases) {
        DrawList list;
        list.Begin(camera);
        figure.Draw(list, {0, -1, c.Z}, {}, FigurePose{});
        EXPECT_GE(list.Count(), c.AtLeast) << c.Z;
        EXPECT_LE(list.Count(), c.AtMost) << c.Z;
        // The figure behind the camera counts zero; storing that in previous would make the next
        // case fail.
        if (c.Z > 0) {
            EXPECT_LE(list.Count(), previous) << c.Z;
            previous = list.Count();
        }
    }
    // The simple figure keeps the figure's colours and stands where it does: head on top.
    DrawList simple;
    simple.Begin(camera);
    figure.Draw(simple, {0, -1, 120}, {}, FigurePose{});
    ASSERT_EQ(simple.Opaque(MeshKind::SphereLow).size(), 1u);
    EXPECT_NEAR(simple.Opaque(MeshKind::SphereLow)[0].Row1[3], -1 + 1.6f, 0.2f);
    ASSERT_EQ(simple.Opaque(MeshKind::CapsuleLow).size(), 2u);
    // Index 1 depends on the order in which the simple figure adds its two capsules: the one in
    // the Top colour comes second.
    const MeshInstance& body = simple.Opaque(MeshKind::CapsuleLow)[1];
    EXPECT_NEAR(body.Rgba[0], Officer().Top.r, 1e-5f);
}

TEST(CarFigure, FarCarsKeepBodyAndCabinButNoWheels) {
    RenderCamera camera;
    camera.SetViewportSize(1280, 720);
    DrawList near, far;
    near.Begin(camera);
    far.Begin(camera);
    DrawCar(near, CarStyle{}, {0, -1, 10}, {}, {});
    DrawCar(far, CarStyle{}, {0, -1, 150}, {}, {});
    // Both cylinder meshes are added up, because the list picks the coarse one by size on screen
    // and either can be a wheel.
    EXPECT_GT(near.Opaque(MeshKind::Cylinder).size() + near.Opaque(MeshKind::CylinderLow).size(), 0u);
    EXPECT_EQ(far.Opaque(MeshKind::Cylinder).size() + far.Opaque(MeshKind::CylinderLow).size(), 0u);
    EXPECT_GE(far.Opaque(MeshKind::Box).size(), 3u);  // body, cabin glass, roof
}

TEST(CarFigure, CarsHaveWheelsLightsAndKindDetails) {
    // No camera is set, so nothing is dropped and round parts stay in the full mesh. The exact
    // count of 8 cylinders below depends on that.
    DrawList sedan, police;
    DrawCar(sedan, CarStyle{}, {0, 0, 0}, {}, {});
    CarState sirens;
    sirens.SirenOn = true;
    CarStyle patrol;
    patrol.LightBar = true;
    DrawCar(police, patrol, {0, 0, 0}, {}, sirens);
    EXPECT_EQ(sedan.Opaque(MeshKind::Cylinder).size(), 8u);  // tyres and hubs
    EXPECT_GT(police.Opaque(MeshKind::Box).size(), sedan.Opaque(MeshKind::Box).size());
    int lit = 0;
    // Params[2] holds the emission, so this counts the boxes that glow; with the siren on there
    // must be at least one.
    for (const MeshInstance& i : police.Opaque(MeshKind::Box)) lit += i.Params[2] >= 1.0f ? 1 : 0;
    EXPECT_GE(lit, 1);
    // Wheels sit on the ground at the car's corners.
    for (const MeshInstance& w : sedan.Opaque(MeshKind::Cylinder)) {
        // The car stands at y = 0, so the height of a wheel's centre is roughly its radius and
        // these limits bound the wheel size too.
        EXPECT_GT(w.Row1[3], 0.2f);
        EXPECT_LT(w.Row1[3], 0.45f);
    }
}
