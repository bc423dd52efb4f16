/*
 * Builds small canvases in a fresh world and checks layout, clicks by path or label, the panel
 * list, shortcuts and touch controls, without calling Draw. The Ui fixture supplies world, system
 * and canvas; two tests set up their own world instead. Where input matters, each frame keeps one
 * order: touches or presses go in, BeginFrame takes them up, and only then are buttons and axes
 * read.
 */
#include "engine/ui/ui_system.h"

#include <gtest/gtest.h>

#include "engine/input/input_bindings.h"
#include "engine/input/input_module.h"

using namespace engine;

namespace {
// Adds the RectTransform itself, so call it once per object. Equal anchors pin a box of the given
// size to one point of the parent; the default pivot places the box by its centre.
RectTransform* Rect(Object* o, Vector2 aMin, Vector2 aMax, Vector2 pos, Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
    auto* r = o->AddComponent<RectTransform>();
    r->AnchorMin = aMin;
    r->AnchorMax = aMax;
    r->AnchoredPosition = pos;
    r->SizeDelta = size;
    r->Pivot = pivot;
    return r;
}

// The initialisers of ui and canvas use world, so world must stay declared first.
struct Ui {
    World world;
    UISystem& ui = world.AddSystem<UISystem>();
    Object* canvas = world.CreateObject("Canvas");
    Ui() { canvas->AddComponent<Canvas>(); }
    // The object is created at the root and then parented, which gives it a path such as
    // "Canvas/Pause/Resume".
    Object* Child(const char* name, Object* parent) {
        Object* o = world.CreateObject(name);
        o->GetTransform().SetParent(&parent->GetTransform(), false);
        return o;
    }
    // The listener keeps the raw pointer, so counter must outlive every click. The label sits in a
    // child object's Text, and that is what a click by label matches: the button named "Menu" is
    // found as "Main Menu".
    Button* MakeButton(const char* name, Object* parent, const char* label, int* counter) {
        Object* o = Child(name, parent);
        Rect(o, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 60});
        auto* b = o->AddComponent<Button>();
        b->OnClick.AddListener([counter] { ++*counter; });
        Object* l = Child("Label", o);
        l->AddComponent<Text>()->Value = label;
        return b;
    }
};
}  // namespace

TEST(Ui, RectanglesFollowAnchorsPivotAndScale) {
    World world;
    Object* canvas = world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    Object* full = world.CreateObject("Full");
    full->GetTransform().SetParent(&canvas->GetTransform(), false);
    // Anchors from 0 to 1 with no size delta stretch this over the whole canvas, so the corner box
    // below is in effect anchored to the screen.
    Rect(full, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Object* corner = world.CreateObject("Corner");
    corner->GetTransform().SetParent(&full->GetTransform(), false);
    // 100 x 50 box whose bottom-left corner sits 10 px right of and 20 px above the bottom-left.
    auto* c = Rect(corner, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {0, 0});
    // Layout counts y upwards from the bottom, the expected rectangles downwards from the top: 720
    // - 20 - 50 = 650. At 1440 high the scale is 1440 / 720 = 2, so offset and size double and y
    // becomes 1440 - 40 - 100 = 1300.
    struct Case {
        float w, h;
        ScreenRect expect;
    } cases[] = {
        {1280, 720, {10, 720 - 20 - 50, 100, 50}},
        {2560, 1440, {20, 1440 - 40 - 100, 200, 100}},  // scaled by height
    };
    for (const auto& k : cases) {
        ScreenRect r = c->ScreenRectOn(k.w, k.h);
        EXPECT_NEAR(r.x, k.expect.x, 1e-3);
        EXPECT_NEAR(r.y, k.expect.y, 1e-3);
        EXPECT_NEAR(r.w, k.expect.w, 1e-3);
        EXPECT_NEAR(r.h, k.expect.h, 1e-3);
    }
    ScreenRect f = full->GetComponent<RectTransform>()->ScreenRectOn(1280, 720);
    EXPECT_FLOAT_EQ(f.w, 1280);
    EXPECT_FLOAT_EQ(f.h, 720);
}

// Click must refuse in three separate cases: the button is not interactable, its parent panel is
// inactive, or its canvas is disabled. Each is undone before the next, so every refusal has a
// single cause.
TEST(Ui, ClicksByPathOrLabelOnlyReachShownInteractableButtons) {
    Ui u;
    Object* panel = u.Child("Pause", u.canvas);
    int resume = 0, menu = 0;
    Button* r = u.MakeButton("Resume", panel, "Resume", &resume);
    u.MakeButton("Menu", panel, "Main Menu", &menu);
    EXPECT_TRUE(u.ui.Click(u.world, "Canvas/Pause/Resume", ""));
    EXPECT_TRUE(u.ui.Click(u.world, "", "Main Menu"));
    EXPECT_EQ(resume, 1);
    EXPECT_EQ(menu, 1);
    r->Interactable = false;
    EXPECT_FALSE(u.ui.Click(u.world, "Canvas/Pause/Resume", ""));
    EXPECT_FALSE(u.ui.Click(u.world, "", "Resume"));
    r->Interactable = true;
    panel->SetActive(false);
    EXPECT_FALSE(u.ui.Click(u.world, "", "Main Menu"));
    EXPECT_FALSE(u.ui.Click(u.world, "Canvas/Pause/Resume", ""));
    panel->SetActive(true);
    u.canvas->GetComponent<Canvas>()->SetEnabled(false);  // a disabled canvas shows nothing
    EXPECT_FALSE(u.ui.Click(u.world, "Canvas/Pause/Resume", ""));
    // Still 1 after four refused clicks on Resume: a refusal must not run the listener, besides
    // returning false.
    EXPECT_EQ(resume, 1);
    // The same button reached by a named message, as the timeline does by default.
    u.canvas->GetComponent<Canvas>()->SetEnabled(true);
    u.world.Find("Canvas/Pause/Resume")->SendMessage("Click");
    EXPECT_EQ(resume, 2);
}

// "Inner" is active but sits two levels below the canvas, so it must not appear in either list.
TEST(Ui, ActivePanelsAreShownChildrenOfCanvases) {
    Ui u;
    Object* a = u.Child("Statement", u.canvas);
    Object* b = u.Child("Success", u.canvas);
    u.Child("Inner", a);
    b->SetActive(false);
    EXPECT_EQ(u.ui.ActivePanels(u.world), (std::vector<std::string>{"Canvas/Statement"}));
    b->SetActive(true);
    a->SetActive(false);
    EXPECT_EQ(u.ui.ActivePanels(u.world), (std::vector<std::string>{"Canvas/Success"}));
}

// Held and the input source are set by hand, as if a finger were down, and HandleTouches is not
// called. The release can therefore come only from deactivating the object, and it shows after the
// next BeginFrame.
TEST(Ui, HiddenTouchControlsReleaseWhatTheyHeld) {
    Ui u;
    auto& input = u.world.AddSystem<InputModule>(InputBindings{});
    Object* o = u.Child("Punch", u.canvas);
    auto* t = o->AddComponent<TouchButton>();
    t->InputButton = "Punch";
    input.Input().SetButton(input.TouchSource(), "Punch", true);
    t->Held = true;
    input.BeginFrame(0.016f, 0);
    EXPECT_TRUE(input.GetButton("Punch"));
    o->SetActive(false);
    input.BeginFrame(0.016f, 0);
    EXPECT_FALSE(input.GetButton("Punch"));
}

// Both buttons listen to the same input, "Pause", and each one's click hides itself and shows the
// other. One press must therefore move exactly one step.
TEST(ButtonShortcut, OnePressClicksOneShownButton) {
    World world;
    auto& input = world.AddSystem<InputModule>(InputBindings{});
    int paused = 0, resumed = 0;
    Object* canvas = world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    // The counter is captured by reference and must outlive the world's clicks. SetActive comes
    // last, once all components are in place.
    auto make = [&](const char* name, int& counter, bool active) {
        Object* o = world.CreateObject(name);
        o->GetTransform().SetParent(&canvas->GetTransform(), false);
        o->AddComponent<RectTransform>();
        o->AddComponent<Button>()->OnClick.AddListener([&counter] { ++counter; });
        o->AddComponent<ButtonShortcut>()->InputButton = "Pause";
        o->SetActive(active);
        return o;
    };
    Object* pause = make("Pause", paused, true);
    Object* resume = make("Resume", resumed, false);
    // The pause button's click opens the resume button in the same frame, as the level's panels do.
    pause->GetComponent<Button>()->OnClick.AddListener([&] {
        pause->SetActive(false);
        resume->SetActive(true);
    });
    resume->GetComponent<Button>()->OnClick.AddListener([&] {
        resume->SetActive(false);
        pause->SetActive(true);
    });
    // Input goes first so that the tick sees the tap made just before it.
    auto frame = [&] {
        input.BeginFrame(1.0f / 60.0f, 0.0);
        world.Tick(1.0f / 60.0f);
    };
    // The second frame gives the button that was just shown a chance to react wrongly to the same
    // tap; the counts are read only after it.
    auto press = [&] {
        input.Input().TapButton(input.TouchSource(), "Pause");
        frame();
        frame();
    };
    frame();
    press();
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(resumed, 0) << "the press that opened the panel must not close it";
    press();
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(resumed, 1);
    // The second press left Pause shown and Resume hidden. Swapping them by hand leaves the
    // non-interactable button as the only one shown, so neither counter may move.
    resume->GetComponent<Button>()->Interactable = false;
    pause->SetActive(false);
    resume->SetActive(true);
    press();
    EXPECT_EQ(resumed, 1) << "a button that cannot be clicked ignores its shortcut";
}

TEST(Ui, TwoFingersHoldTheStickAndAnActionButtonAtOnce) {
    Ui u;
    auto& input = u.world.AddSystem<InputModule>(InputBindings{});
    // A stick bottom-left and PUNCH bottom-right on a 1280 x 720 screen.
    Object* stick = u.Child("Joystick", u.canvas);
    // The centre is 190 px above the bottom edge; touches count from the top, so it is touched at
    // y = 720 - 190 = 530.
    Rect(stick, {0, 0}, {0, 0}, {190, 190}, {240, 240});
    auto* joystick = stick->AddComponent<Joystick>();
    Object* punch = u.Child("Punch", u.canvas);
    // Anchored bottom-right: the centre is at x = 1280 - 250 = 1030, y = 720 - 120 = 600.
    Rect(punch, {1, 0}, {1, 0}, {-250, 120}, {110, 110});
    punch->AddComponent<TouchButton>()->InputButton = "Punch";
    // HandleTouches must run before BeginFrame, or the checks would read input from before the
    // touches.
    auto frame = [&] {
        u.ui.HandleTouches(u.world);
        input.BeginFrame(0.016f, 0);
    };

    u.ui.Touch(1, 190, 530, true);  // the stick's centre
    frame();
    // From 530 to 450 is 80 px up the screen. Touch y shrinks upwards while the Vertical axis
    // grows, hence +1.
    u.ui.Touch(1, 190, 450, true);  // a full push up
    u.ui.Touch(2, 1030, 600, true);  // PUNCH, with the other thumb
    frame();
    EXPECT_NEAR(input.GetAxis("Vertical"), 1.0f, 1e-4f);
    EXPECT_TRUE(input.GetButton("Punch"));
    EXPECT_TRUE(joystick->Dragging);

    // Only finger 2 lifts; finger 1 sends nothing this frame, and its stick must keep the full
    // push.
    u.ui.Touch(2, 1030, 600, false);
    frame();
    EXPECT_FALSE(input.GetButton("Punch")) << "lifting one finger lets go of its button only";
    EXPECT_NEAR(input.GetAxis("Vertical"), 1.0f, 1e-4f);
    u.ui.Touch(1, 190, 450, false);
    frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0.0f);
    EXPECT_FALSE(joystick->Dragging);
}
