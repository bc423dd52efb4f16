// Figures posed from their animator: the state-name rules, and whole objects with the game's own
// controllers from content (punches, walking, aiming while walking, death), headless.

#include <gtest/gtest.h>

#include <string>

#include "engine/animation/animator.h"
#include "engine/log/log.h"
#include "engine/render/draw_list.h"
#include "engine/render/render_components.h"

using namespace engine;

namespace {

// The path starts at the source tree, so the controllers load from content whatever directory the
// test is started in.
std::string Animators() { return std::string(TETHER_SOURCE_DIR) + "/content/animators"; }

// A world with the two systems the figures depend on. The world has to stay the first member:
// members are initialised in declaration order, and both references come from calls on it.
struct Figures {
    World world;
    RenderSystem& render = world.AddSystem<RenderSystem>();
    AnimationSystem& animation = world.AddSystem<AnimationSystem>(Animators());

    Figures() {
        // The game's looks are its own data; a rifle is all this test needs of one.
        FigureStyle::Register("Test Rifleman", [](std::uint32_t) {
            FigureStyle s;
            s.Prop = FigureProp::Rifle;
            return s;
        });
    }

    // Puts an animator and a figure on one object, because CurrentAnimation looks for the Animator
    // beside it. The style name doubles as the object's name. Style is assigned after the
    // component exists, which is fine because Refresh compares it with the style last built and
    // rebuilds on the next call.
    FigureRenderer* Make(const char* controller, const char* style) {
        Object* o = world.CreateObject(style);
        auto* animator = o->AddComponent<Animator>();
        animator->ApplyRootMotion = false;
        animator->SetController(controller);
        auto* figure = o->AddComponent<FigureRenderer>();
        figure->Style = style;
        return figure;
    }
    void Frame() { world.Tick(1.0f / 60.0f); }
};

}  // namespace

// Covers names where several words compete: "Hit Face Right" has to be a hit and not a right-sided
// punch, and "Swing Roll And Jump" has to stay a swing. Names without a rule fall back to a
// passive Idle, just as "None" does.
TEST(FigurePoseRules, StateNamesMapByTheirWords) {
    using C = PoseCategory;
    struct Case {
        const char* state;
        C category;
        bool passive;
        bool upper;
    } cases[] = {
        {"Right Jab", C::PunchRight, false, false},      {"Left Jab", C::PunchLeft, false, false},
        {"Uppercut_Left", C::PunchLeft, false, false},    {"Right Kick", C::KickRight, false, false},
        {"Left Kick", C::KickLeft, false, false},         {"Hit Face Right", C::HitReaction, false, false},
        {"Hit Stomach", C::HitReaction, false, false},   {"Electrocuted", C::HitReaction, false, false},
        {"Burned", C::HitReaction, false, false},        {"Die", C::Death, false, false},
        {"Grounded", C::Locomotion, false, false},       {"Crouching", C::Crouch, false, false},
        {"Cover", C::Crouch, false, false},              {"Swing", C::Swing, false, false},
        {"Swing Roll And Jump", C::Swing, false, false}, {"Crawl", C::Crawl, false, false},
        {"Aim", C::Aim, false, true},                    {"Reload", C::Aim, false, true},
        {"Fighting Stance", C::PunchRight, false, true}, {"Falling", C::Locomotion, false, false},
        {"None", C::Idle, true, false},                  {"Something New", C::Idle, true, false},
    };
    for (const Case& c : cases) {
        StatePose p = PoseForState(c.state);
        EXPECT_EQ(p.Category, c.category) << c.state;
        EXPECT_EQ(p.Passive, c.passive) << c.state;
        EXPECT_EQ(p.UpperBody, c.upper) << c.state;
    }
    // A fighter's guard and a fall are held poses, not played through.
    EXPECT_EQ(PoseForState("Fighting Stance").FixedTime, 0.0f);
    // The fall is shown with the locomotion cycle, so it needs a speed of its own above zero.
    EXPECT_GT(PoseForState("Airborne").FixedSpeed, 0.0f);
}

// Sets up one figure per row, ticks the world once and compares what each figure shows. Afterwards
// single figures are posed at chosen times to check the joint angles.
TEST(FigureRenderer, PosesFollowTheAnimatorOfTheSameObject) {
    using C = PoseCategory;
    Figures f;
    struct Case {
        const char* name;
        const char* controller;
        const char* style;
        // A plain function pointer is enough because the lambdas capture nothing; each one gets
        // the animator of its own row.
        void (*setup)(Animator&);
        C category;
        bool upperOnly;
        C legs;
    } cases[] = {
        {"standing", "street_fighter", "StreetFighter", [](Animator&) {}, C::Locomotion, false, C::Idle},
        {"walking", "pedestrian", "Pedestrian", [](Animator& a) { a.SetFloat("Forward", 0.5f); }, C::Locomotion, false,
         C::Idle},
        {"right jab", "street_fighter", "StreetFighter", [](Animator& a) { a.Play("Right Jab"); }, C::PunchRight, false,
         C::Idle},
        {"left kick", "hero", "Hero", [](Animator& a) { a.Play("Left Kick"); }, C::KickLeft, false, C::Idle},
        {"hit", "street_fighter", "StreetFighter", [](Animator& a) { a.Play("Hit Stomach"); }, C::HitReaction, false,
         C::Idle},
        {"death beats a punch", "street_fighter", "StreetFighter",
         [](Animator& a) {
             // Both states are requested before the same tick, and death has to be what shows.
             a.Play("Right Jab");
             a.Play("Die");
         },
         C::Death, false, C::Idle},
        {"crouching", "pedestrian", "Pedestrian", [](Animator& a) { a.SetBool("Crouch", true); }, C::Crouch, false,
         C::Idle},
        {"aiming while walking", "armed_enemy", "Test Rifleman",
         [](Animator& a) {
             // Movement and aim are active together, so the result has to be split: Aim for the
             // upper body, Locomotion for the legs.
             a.SetFloat("Forward", 0.6f);
             a.Play("Aim");
         },
         C::Aim, true, C::Locomotion},
        {"crawling", "hero", "Hero", [](Animator& a) { a.Play("Crawl"); }, C::Crawl, false, C::Idle},
        {"swinging", "hero", "Hero", [](Animator& a) { a.Play("Swing"); }, C::Swing, false, C::Idle},
    };
    // Kept in the order of the table, since the checks below pick figures by index: 0 stands, 1
    // walks, 2 jabs, 5 dies and 7 aims. New rows belong at the end, or those indices have to move
    // with them.
    std::vector<FigureRenderer*> figures;
    for (const Case& c : cases) {
        figures.push_back(f.Make(c.controller, c.style));
        c.setup(*figures.back()->GetComponent<Animator>());
    }
    f.Frame();
    for (std::size_t i = 0; i < figures.size(); ++i) {
        FigureAnimation a = figures[i]->CurrentAnimation();
        EXPECT_EQ(a.Category, cases[i].category) << cases[i].name;
        EXPECT_EQ(a.UpperBodyOnly, cases[i].upperOnly) << cases[i].name;
        // Legs is compared just for split poses; the Idle given in the other rows is a filler that
        // is not checked.
        if (cases[i].upperOnly) {
            EXPECT_EQ(a.Legs, cases[i].legs) << cases[i].name;
        }
    }
    // The walk's speed comes from "Forward" times the state's own root speed (3 m/s for pedestrians).
    EXPECT_NEAR(figures[1]->CurrentAnimation().Params.ForwardSpeed, 1.5f, 1e-4f);
    // A rifle is held in both hands.
    EXPECT_TRUE(figures[7]->CurrentAnimation().Params.TwoHanded);

    // The poses differ where they should: the jab's right arm reaches forward, the dead lie down.
    FigurePose standing = PoseOf(figures[0]->CurrentAnimation(), 0.0f);
    FigureAnimation jab = figures[2]->CurrentAnimation();
    // The time is set by hand because a single frame of 1/60 s does not bring the animator to the
    // part of the punch where the arm is out.
    jab.Time = 0.45f;
    EXPECT_GT(PoseOf(jab, 0.0f).RightArm.Swing, standing.RightArm.Swing + 45.0f);
    FigureAnimation death = figures[5]->CurrentAnimation();
    // The death pose lies still from 0.7 on, so 1.0 is well past the fall and the body rests on
    // the ground.
    death.Time = 1.0f;
    EXPECT_EQ(PoseOf(death, 0.0f).Ground, Grounding::Body);
    // Aiming while walking keeps the walk's legs.
    FigureAnimation aim = figures[7]->CurrentAnimation();
    // The second argument is the walk phase. The same 0.25 goes into PoseFor below with the same
    // parameters, so speed and phase agree and the leg angles can be compared for equality.
    FigurePose aimPose = PoseOf(aim, 0.25f);
    FigurePose walkPose = PoseFor(PoseCategory::Locomotion, 0.25f, aim.Params);
    EXPECT_FLOAT_EQ(aimPose.LeftLeg.Swing, walkPose.LeftLeg.Swing);
    // The arm has to match the pure aim pose even though the walk phase is 0.25, so the stride
    // must not leak into the upper body.
    EXPECT_FLOAT_EQ(aimPose.RightArm.Swing, PoseFor(PoseCategory::Aim, 0, aim.Params).RightArm.Swing);
}

// Runs without a single tick: Figure() calls Refresh, so a changed field shows in the very next
// call.
TEST(FigureRenderer, StyleHeightColourAndRagdollBones) {
    Figures f;
    // Looks are the game's data: a test look with a badge and a shirt that follows the variation.
    FigureStyle::Register("Test Officer", [](std::uint32_t v) {
        // The remainder keeps red in the range from 0 to just below 1, and variations less than
        // 997 apart get different shirts. Variation 3, for example, gives 3 / 997, about 0.003.
        FigureStyle s;
        s.Badge = true;
        s.Top = {static_cast<float>(v % 997) / 997.0f, 0.2f, 0.7f};
        return s;
    });
    FigureStyle found;
    EXPECT_TRUE(FigureStyle::ForName("test_OFFICER", 3, found)) << "letter case, spaces and underscores ignored";
    EXPECT_TRUE(found.Badge);
    // Refresh relies on this: it passes in a default style and draws whatever is left in it when
    // the lookup fails. The odd height would reveal a write.
    FigureStyle unknown;
    unknown.Height = 1.23f;
    EXPECT_FALSE(FigureStyle::ForName("Robot", 1, unknown));
    EXPECT_FLOAT_EQ(unknown.Height, 1.23f) << "an unknown name leaves the style alone";

    Object* o = f.world.CreateObject("Officer");
    auto* figure = o->AddComponent<FigureRenderer>();
    figure->Style = "Test Officer";
    figure->Height = 1.7f;
    // An alpha above 0 makes the colour replace the style's shirt, whatever the variation chose.
    figure->Color = {0, 1, 0, 1};
    EXPECT_TRUE(figure->Figure().Style().Badge);
    EXPECT_FLOAT_EQ(figure->Figure().Style().Height, 1.7f);
    EXPECT_EQ(figure->Figure().Style().Top, (Color{0, 1, 0, 1}));
    figure->Style = "Robot";
    {
        // The capture has to exist before the first Figure() call after the change, because that
        // call logs the warning and a renderer gives it just once.
        LogCapture log;
        EXPECT_FALSE(figure->Figure().Style().Badge) << "an unknown look draws the plain figure";
        EXPECT_EQ(figure->Figure().Style().Skin, FigureStyle{}.Skin);
        EXPECT_TRUE(log.ContainsFragment("no figure style 'Robot'"));
    }
    // Two figures left to vary look different.
    auto* a = f.world.CreateObject("A")->AddComponent<FigureRenderer>();
    // Both keep Variation at -1, so Refresh asks the render system for a number for each of them,
    // and the shirt's red follows that number.
    auto* b = f.world.CreateObject("B")->AddComponent<FigureRenderer>();
    a->Style = b->Style = "Test Officer";
    EXPECT_FALSE(a->Figure().Style().Top == b->Figure().Style().Top && a->Figure().Style().Legs == b->Figure().Style().Legs);

    // Ragdoll mode draws the bones it is given, while the source says it has them.
    figure->Style = "Test Officer";
    RenderCamera camera;
    camera.Position = {0, 1, -4};
    DrawList posed, ragdoll;
    posed.Begin(camera);
    ragdoll.Begin(camera);
    // The object was never advanced, so Draw finds it unposed and calls Advance(0) itself before
    // drawing.
    figure->Draw(posed, RenderContext{camera, 1.0f / 60.0f, 1.0});
    int calls = 0;
    // Calling Figure() from inside Draw is harmless here: Draw has already refreshed the figure
    // and no field changed since, so Refresh returns at once. The lambda holds references to
    // locals of this test and must not be called after they are gone.
    figure->BoneSource = [&](FigureBones& bones, float& ground) {
        ++calls;
        bones = figure->Figure().Solve({0, 0, 0}, {}, PoseFor(PoseCategory::Death, 1.0f));
        ground = 0;
        return true;
    };
    figure->Draw(ragdoll, RenderContext{camera, 1.0f / 60.0f, 1.1});
    // One Draw asks the source once, and its true result ends the call before the animator's pose
    // is used.
    EXPECT_EQ(calls, 1);
    EXPECT_GT(ragdoll.Count(), 10u);
    // With a bone source the reach is 1.2 times the height, 1.7 * 1.2 = 2.04 m; without one it
    // would be 1.7 * 0.65, about 1.1 m, and fail this check.
    EXPECT_GT(figure->WorldBounds().Extents.x, 1.8f) << "a ragdoll can lie anywhere round its root";
}
