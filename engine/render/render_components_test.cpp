// The render components on small scenes built in code, headless: the main camera and its
// conversions, what the camera can see, and the line and registration rules. No GL is needed.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/log/log.h"
#include "engine/render/draw_list.h"
#include "engine/render/render_components.h"

using namespace engine;

namespace {

// A world with a render system, plus short cuts for filling it. The system is added by a member
// initialiser that uses world, so world must stay declared first. The objects made here belong to
// the world, and the tests never delete them.
struct Scene {
    World world;
    RenderSystem& render = world.AddSystem<RenderSystem>();

    Object* MakeCamera(const Vector3& at, const Quaternion& rotation = {}, const char* name = "Camera") {
        Object* o = world.CreateObject(name);
        o->GetTransform().SetPositionAndRotation(at, rotation);
        o->AddComponent<Camera>();
        return o;
    }
    // The parent is set before the position, so at is read in the parent's space; without a parent
    // it is a world position.
    ShapeRenderer* MakeShape(const Vector3& at, const Vector3& size = Vector3::One(), Transform* parent = nullptr) {
        Object* o = world.CreateObject("Shape");
        if (parent) o->GetTransform().SetParent(parent, false);
        o->GetTransform().SetLocalPosition(at);
        auto* s = o->AddComponent<ShapeRenderer>();
        s->Size = size;
        return s;
    }
    // Visibility and the frame's counts are brought up to date by a tick, so tests call this
    // before they read them.
    void Frame() { world.Tick(1.0f / 60.0f); }
};

void ExpectNear(const Vector3& a, const Vector3& b, float eps, const char* what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

}  // namespace

TEST(CameraComponent, ViewportCornersScreenPointsAndRaysAgree) {
    Scene s;
    s.render.SetViewportSize(800, 600);
    // Turned to look along +x from (2, 1, 0).
    Camera* cam = s.MakeCamera({2, 1, 0}, Quaternion::Euler(0, 90, 0))->GetComponent<Camera>();
    cam->SetFieldOfView(50);
    EXPECT_FLOAT_EQ(cam->Aspect(), 800.0f / 600.0f);
    const float depth = 10.0f;
    // Half the view at 10 m: tan(25 deg) * 10 = 4.66 m high, and 4.66 * 800 / 600 = 6.22 m wide.
    const float halfH = std::tan(25.0f * kDeg2Rad) * depth, halfW = halfH * 800.0f / 600.0f;
    // Each row pairs a viewport point with the world point 10 m ahead of the camera, at x = 12.
    // The left corners have positive z because the camera's right is -z.
    struct Case {
        Vector2 viewport;
        Vector3 world;  // along +x the camera's right is -z
    } cases[] = {
        {{0, 0}, {2 + depth, 1 - halfH, halfW}},
        {{1, 0}, {2 + depth, 1 - halfH, -halfW}},
        {{0, 1}, {2 + depth, 1 + halfH, halfW}},
        {{1, 1}, {2 + depth, 1 + halfH, -halfW}},
        {{0.5f, 0.5f}, {2 + depth, 1, 0}},
    };
    for (const Case& c : cases) {
        Vector3 v = cam->WorldToViewportPoint(c.world);
        ExpectNear(v, {c.viewport.x, c.viewport.y, depth}, 1e-4f, "viewport point");
        ExpectNear(cam->WorldToScreenPoint(c.world), {c.viewport.x * 800, c.viewport.y * 600, depth}, 0.05f, "screen point");
        ExpectNear(cam->ViewportToWorldPoint({c.viewport.x, c.viewport.y, depth}), c.world, 1e-3f, "back to the world");
        // The ray through the corner passes through the corner's world point.
        Ray r = cam->ScreenPointToRay({c.viewport.x * 800, c.viewport.y * 600, 0});
        // The ray starts on the near plane rather than at the camera, so the direction is measured
        // from its origin. A dot product above 0.99999 allows about a quarter of a degree.
        Vector3 toPoint = (c.world - r.Origin).Normalized();
        EXPECT_GT(Vector3::Dot(toPoint, r.Direction), 0.99999f);
        ExpectNear(cam->ViewportPointToRay({c.viewport.x, c.viewport.y, 0}).Direction, r.Direction, 1e-5f, "same ray");
    }
    // Behind the camera the distance is negative.
    EXPECT_LT(cam->WorldToViewportPoint({-5, 1, 0}).z, 0.0f);
    // An angle outside the range is clamped rather than refused: 500 is stored as 179.
    cam->SetFieldOfView(500);
    EXPECT_FLOAT_EQ(cam->GetFieldOfView(), 179.0f);
}

TEST(CameraComponent, MainIsTheFirstEnabledMainCamera) {
    Scene s;
    EXPECT_EQ(Camera::Main(s.world), nullptr);
    // A new camera counts as main by default, so this one has to be unmarked by hand.
    Camera* side = s.MakeCamera({}, {}, "Side")->GetComponent<Camera>();
    side->IsMain = false;
    EXPECT_EQ(Camera::Main(s.world), nullptr) << "a camera not marked main is never the main one";
    Camera* first = s.MakeCamera({}, {}, "First")->GetComponent<Camera>();
    Camera* second = s.MakeCamera({}, {}, "Second")->GetComponent<Camera>();
    EXPECT_EQ(Camera::Main(s.world), first);
    // Disabling the component and deactivating its object both take a camera out of the choice,
    // and the next one left takes over at once, without a frame.
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(s.world), second);
    second->GetObject()->SetActive(false);
    EXPECT_EQ(Camera::Main(s.world), nullptr);
    first->SetEnabled(true);
    EXPECT_EQ(Camera::Main(s.world), first);
    // Without a render system the scene is searched instead.
    World bare;
    Object* o = bare.CreateObject("Camera");
    Camera* alone = o->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(bare), alone);
    // With no render system to ask for the viewport, the size falls back to 1280 x 720.
    EXPECT_EQ(alone->PixelWidth(), 1280);
    EXPECT_EQ(alone->PixelHeight(), 720);
}

// A cut-scene's camera switched on over the play camera must take the view, though it was enabled later.
TEST(CameraComponent, HighestDepthIsMainAndEqualDepthsKeepTheFirst) {
    struct Case {
        const char* name;
        float playDepth, introDepth;
        bool introMain;  // expected: the later camera is the main one
    } cases[] = {
        {"later camera above", 0, 1, true},
        {"later camera below", 0, -1, false},
        {"equal depths: first enabled", 2, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ways of finding the main camera, through the render system and by searching the
        // world, must give the same answer for every row.
        for (bool withSystem : {true, false}) {
            World bareWorld;
            Scene s;
            World& w = withSystem ? s.world : bareWorld;
            Object* play = w.CreateObject("Play");
            play->AddComponent<Camera>()->Depth = c.playDepth;
            Object* intro = w.CreateObject("Intro");
            // Deactivated before it gets its camera, so the intro camera is enabled after the play
            // camera. The equal-depth row depends on that order.
            intro->SetActive(false);
            intro->AddComponent<Camera>()->Depth = c.introDepth;
            // The intro camera may have the higher depth already, but it does not count while its
            // object is inactive.
            EXPECT_EQ(Camera::Main(w)->GetObject(), play);
            intro->SetActive(true);
            EXPECT_EQ(Camera::Main(w)->GetObject(), c.introMain ? intro : play) << (withSystem ? "system" : "search");
            // Switching the cut-scene off hands the view back, whichever camera had it.
            intro->SetActive(false);
            EXPECT_EQ(Camera::Main(w)->GetObject(), play);
        }
    }
}

TEST(ShapeVisibility, FollowsTheMainCameraHeadless) {
    Scene s;
    s.MakeCamera({0, 0, 0});  // looks along +z, 60 degrees, 16:9, far clip 500
    Object* big = s.world.CreateObject("Big");
    big->GetTransform().SetLocalScale({30, 30, 30});
    // At 10 m the view reaches 10.26 m to each side. The wide box spans x from -34 to -10, so only
    // its right end is inside. With underBig the position and size are multiplied by 30: the last
    // row's centre is (-24, 0, 12) and its box spans x from -39 to -9.
    struct Case {
        const char* name;
        Vector3 at;
        Vector3 size;
        bool underBig;
        bool visible;
    } cases[] = {
        {"in front", {0, 0, 10}, {1, 1, 1}, false, true},
        {"behind", {0, 0, -10}, {1, 1, 1}, false, false},
        {"far to the left", {-40, 0, 10}, {1, 1, 1}, false, false},
        {"above the view", {0, 40, 10}, {1, 1, 1}, false, false},
        {"beyond the far clip", {0, 0, 520}, {1, 1, 1}, false, false},
        {"closer than the near clip", {0, 0, 0.02f}, {0.01f, 0.01f, 0.01f}, false, false},
        {"wide box reaching into view", {-22, 0, 10}, {24, 1, 1}, false, true},
        // Local 0.8 to the left under a parent scaled 30: 24 m to the left, 30 m wide, so it reaches in.
        {"scaled by its parent", {-0.8f, 0, 0.4f}, {1, 1, 1}, true, true},
    };
    std::vector<ShapeRenderer*> shapes;
    // Shapes are made in table order, so shapes[i] belongs to cases[i] in the checks below.
    for (const Case& c : cases) shapes.push_back(s.MakeShape(c.at, c.size, c.underBig ? &big->GetTransform() : nullptr));
    for (ShapeRenderer* shape : shapes) EXPECT_FALSE(shape->IsVisible()) << "nothing is visible before a frame";
    s.Frame();
    for (std::size_t i = 0; i < shapes.size(); ++i) EXPECT_EQ(shapes[i]->IsVisible(), cases[i].visible) << cases[i].name;
    EXPECT_FALSE(s.render.UsedDefaultView());
    // Renderables counts the enabled renderers, not the visible ones: all 8 shapes here, though
    // only 3 are in view.
    EXPECT_EQ(s.render.LastFrame().Renderables, static_cast<int>(shapes.size()));

    // Turning the camera round swaps what is seen; a disabled renderer is never visible.
    Camera::Main(s.world)->GetTransform().SetRotation(Quaternion::Euler(0, 180, 0));
    // After the turn this shape is ahead of the camera, so being disabled is the only reason left
    // for it to be invisible.
    shapes[1]->SetEnabled(false);
    s.Frame();
    EXPECT_FALSE(shapes[0]->IsVisible());
    EXPECT_FALSE(shapes[1]->IsVisible());
    // The disabled shape drops out of the count, which leaves 7.
    EXPECT_EQ(s.render.LastFrame().Renderables, static_cast<int>(shapes.size()) - 1);
    // Enabling alone is not relied on; the shape is expected to be visible after the next frame.
    shapes[1]->SetEnabled(true);
    s.Frame();
    EXPECT_TRUE(shapes[1]->IsVisible());
}

TEST(ShapeVisibility, WithoutACameraTheDefaultViewFollowsThePlayer) {
    Scene s;
    Object* player = s.world.CreateObject("Hero");
    // The default view finds its target by this tag; the object's name is deliberately something
    // else.
    player->SetTag("Player");
    player->GetTransform().SetPositionAndRotation({50, 0, 50}, Quaternion::Euler(0, 90, 0));
    // The player faces +x from x = 50, so this shape is 10 m in front of it and the next one 10 m
    // behind.
    ShapeRenderer* ahead = s.MakeShape({60, 1, 50});
    ShapeRenderer* behindCamera = s.MakeShape({40, 1, 50});
    s.Frame();
    EXPECT_TRUE(s.render.UsedDefaultView());
    EXPECT_TRUE(ahead->IsVisible());
    EXPECT_FALSE(behindCamera->IsVisible());
    const RenderCamera& view = s.render.LastView();
    EXPECT_LT(view.Position.x, 50.0f) << "behind the player";
    EXPECT_GT(view.Position.y, 1.0f) << "above the player";
    // A point 1.4 m above the player's position must have positive depth, so the view faces the
    // player rather than merely standing behind it.
    EXPECT_GT(view.WorldToViewportPoint({50, 1.4f, 50}).z, 0.0f);
}

TEST(ShapeRenderer, BoundsFollowSizeCentreTurnAndScale) {
    Scene s;
    ShapeRenderer* box = s.MakeShape({10, 0, 0}, {1, 1, 4});
    // The offset is local, so the scale of 2 lifts the centre by 2 m; the turn about y leaves it
    // in place.
    box->Center = {0, 1, 0};
    box->GetTransform().SetLocalScale({2, 2, 2});
    box->GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
    Bounds b = box->WorldBounds();
    ExpectNear(b.Center, {10, 2, 0}, 1e-4f, "centre offset scaled");
    // Extents are half sizes: the 4 m length doubled is 8 m, so 4 m each way, now along x.
    ExpectNear(b.Extents, {4, 1, 1}, 1e-4f, "long axis turned onto x");
    box->Shape = Shape::Capsule;
    box->Size = {1, 3, 1};
    // Scaled by 2 the capsule is 2 m across and 6 m tall, which gives half sizes of 1, 3 and 1.
    ExpectNear(box->WorldBounds().Extents, {1, 3, 1}, 1e-4f, "capsule: diameter across, height along y");
    // The bounds are kept between frames: moving the shape, or an object it hangs under, shows at once.
    box->GetTransform().SetPosition({20, 0, 0});
    ExpectNear(box->WorldBounds().Center, {20, 2, 0}, 1e-4f, "moved");
    Object* truck = s.world.CreateObject("Truck");
    box->GetTransform().SetParent(&truck->GetTransform());
    // The box itself is not touched here, so its kept bounds must notice a change in the parent's
    // transform.
    truck->GetTransform().SetPosition({0, 0, 5});
    ExpectNear(box->WorldBounds().Center, {20, 2, 5}, 1e-4f, "carried by its parent");
    truck->GetTransform().SetLocalScale({1, 2, 1});
    // Only y doubles, from 3 to 6. The box is turned about y alone, so its height still lines up
    // with the truck's.
    ExpectNear(box->WorldBounds().Extents, {1, 6, 1}, 1e-4f, "scaled with its parent");
    box->GetTransform().SetParent(nullptr);
    truck->GetTransform().SetLocalScale({1, 1, 1});
    // Set again after detaching, so the drawing checks start from a scale of 2 whatever detaching
    // did to the local scale.
    box->GetTransform().SetLocalScale({2, 2, 2});

    // Drawing adds the shape and, when asked, its shadow.
    DrawList list;
    // Draw is called directly with a default camera, so these counts do not depend on the render
    // system or on visibility.
    RenderCamera camera;
    RenderContext context{camera};
    box->Shape = Shape::Box;
    box->Draw(list, context);
    EXPECT_EQ(list.Count(), 1u);
    box->CastShadow = true;
    box->GetTransform().SetPosition({10, 0.5f, 0});
    // Without this the box from the first draw would still be counted and the total would be 3.
    list.Clear();
    box->Draw(list, context);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.Blended(MeshKind::Plane).size(), 1u) << "the shadow is a blended plane";
}

TEST(LineRenderer, PointsCountAndTheEnabledFlag) {
    Scene s;
    s.MakeCamera({0, 1, -5});
    Object* o = s.world.CreateObject("Web");
    auto* line = o->AddComponent<LineRenderer>();
    // A new line already has two points, so both can be set without a call to SetPositionCount.
    EXPECT_EQ(line->PositionCount(), 2);
    line->SetPosition(0, {0, 1, 0});
    line->SetPosition(1, {0, 6, 4});
    line->SetPositionCount(3);
    EXPECT_EQ(line->PositionCount(), 3);
    ExpectNear(line->GetPosition(2), {0, 6, 4}, 0, "a new point starts at the last");
    {
        // An index past the end is reported in the log rather than thrown; with three points the
        // valid ones are 0 to 2. The capture lasts only for this block.
        LogCapture log;
        line->SetPosition(7, {1, 1, 1});
        EXPECT_TRUE(log.ContainsFragment("no point 7"));
    }
    DrawList list;
    RenderCamera camera;
    line->Draw(list, RenderContext{camera});
    // Three points make two segments. The second has no length, since the new point still sits on
    // the last one, yet it is counted all the same.
    EXPECT_EQ(list.Lines().size(), 2u);
    s.Frame();
    EXPECT_TRUE(line->IsVisible());
    line->SetEnabled(false);
    s.Frame();
    EXPECT_FALSE(line->IsVisible());
    // The line is the scene's only renderer, so disabling it leaves nothing to count; the camera
    // is not a renderable.
    EXPECT_EQ(s.render.LastFrame().Renderables, 0);
}

TEST(RenderComponents, ContentCanNameAndFillEveryComponent) {
    // Must come before the lookups below, which find a type by its name in the shared registry.
    RegisterRenderComponents();
    World world;
    world.AddSystem<RenderSystem>();
    Object* o = world.CreateObject("Thing");
    // Each row is a registered type name and the fields that content could give it, written as
    // JSON. Enum fields such as Shape and Pattern are given as numbers.
    struct Case {
        const char* type;
        const char* json;
    } cases[] = {
        {"Camera", R"({"FieldOfView": 45, "NearClip": 0.2, "FarClip": 800, "IsMain": false})"},
        {"ShapeRenderer", R"({"Shape": 1, "Size": [2, 3, 4], "Center": [0, 1, 0], "Color": [1, 0, 0, 1],
                             "Pattern": 1, "Emission": 0.5, "Gloss": 0.2, "CastShadow": true})"},
        {"FigureRenderer", R"({"Style": "Police", "Height": 1.7, "Color": [0, 1, 0, 1], "Variation": 3})"},
        {"CarRenderer", R"({"Style": "Police", "Color": [0, 0, 1, 1], "Wrecked": true, "Siren": true})"},
        {"LineRenderer", R"({"Width": 0.05, "Color": [1, 1, 1, 1], "Emission": 0.3, "Positions": [[0, 0, 0], [1, 2, 3]]})"},
        {"ParticleEffect", R"({"Preset": "Dust", "PlayOnAwake": false, "Loop": true})"},
    };
    // Loading needs something to resolve references to objects. None of the rows names one, so
    // answering null is enough.
    struct NoRefs final : LoadContext {
        Object* ResolveObject(const Json&) override { return nullptr; }
    } refs;
    for (const Case& c : cases) {
        const ComponentType* type = ComponentRegistry::Instance().Find(c.type);
        // Stops the test here, because the type is dereferenced just below.
        ASSERT_NE(type, nullptr) << c.type;
        // All six components go onto the same object, so the checks after the loop can fetch each
        // by its type.
        Component* component = o->AddComponent(*type);
        auto fields = DescribedFields(*component);
        EXPECT_NO_THROW(LoadFields(fields, Json::parse(c.json), refs)) << c.type;
    }
    auto* shape = o->GetComponent<ShapeRenderer>();
    // The number 1 in the JSON must arrive as the matching enum value, for the shape here and for
    // the pattern below.
    EXPECT_EQ(shape->Shape, Shape::Sphere);
    EXPECT_EQ(shape->Pattern, SurfacePattern::Windows);
    // The loaded list supplies the line's points, so index 1 is the second entry of Positions.
    EXPECT_EQ(o->GetComponent<LineRenderer>()->GetPosition(1), (Vector3{1, 2, 3}));
    EXPECT_EQ(o->GetComponent<CarRenderer>()->Style, "Police");
    // Cameras start out marked main, so false here can only have come from the JSON.
    EXPECT_FALSE(o->GetComponent<Camera>()->IsMain);
}
