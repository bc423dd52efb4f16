/*
 * Checks keyboard and mouse input through the real InputSystem: the tests send key, button and
 * motion events, step frames by hand and compare what the axis and button queries return. A shared
 * Rig serves the tests of smoothing, repeats, mouse motion and the mix with a second source. The
 * last two tests turn to the bindings themselves, loading the content bindings file and checking
 * the error text for malformed JSON.
 */
#include "engine/input/keyboard_mouse_input.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/input/input_error.h"

using namespace engine;

namespace {

// Gravity and sensitivity are rates per second, and Vertical leaves both out to exercise the
// defaults. Flipped has a sensitivity of 1000, so it reaches its end in one 0.1 s frame.
constexpr const char* kBindings = R"({
  "axes": [
    { "name": "Horizontal", "negative": ["A", "Left"], "positive": ["D", "Right"], "gravity": 2, "sensitivity": 4 },
    { "name": "Vertical", "negative": ["S"], "positive": ["W"], "snap": false },
    { "name": "Flipped", "negative": ["N"], "positive": ["M"], "invert": true, "sensitivity": 1000 },
    { "name": "Mouse X", "mouse": "x", "sensitivity": 0.1 },
    { "name": "Mouse Y", "mouse": "y", "sensitivity": 0.1 },
    { "name": "Mouse ScrollWheel", "mouse": "wheel" }
  ],
  "buttons": [
    { "name": "Fire1", "keys": ["Mouse0", "Left Ctrl"] },
    { "name": "Punch", "keys": ["j"] },
    { "name": "WeaponNext", "keys": ["Mouse Wheel Up"] }
  ]
})";

// The input system is declared before keyboard because keyboard's constructor takes a reference to
// it and adds a source; members are built in declaration order.
struct Rig {
    InputSystem input;
    KeyboardMouseInput keyboard{input, InputBindings::Parse(kBindings, "test-bindings.json")};
    void Frame(float dt = 0.1f) {
        input.BeginFrame();
        keyboard.Update(dt);
    }
};

}  // namespace

TEST(KeyboardMouseInput, KeyAxesSmoothTowardsThePressedSideAndFallBack) {
    // Horizontal: sensitivity 4, gravity 2, snap; Vertical: defaults 3/3 without snap. dt 0.1 s.
    struct Step {
        const char* down;  // keys pressed before the frame ("" none)
        const char* up;    // keys released before the frame
        float horizontal, horizontalRaw, vertical;
    };
    // Each row carries on from the axis values the row above left. Horizontal moves 4 * 0.1 = 0.4
    // per frame towards a held side and 2 * 0.1 = 0.2 back to 0; Vertical moves 3 * 0.1 = 0.3 both
    // ways. So in the W row Horizontal falls from 0.4 to 0.2 while Vertical rises to 0.3.
    const Step steps[] = {
        {"D", "", 0.4f, 1, 0},
        {"", "", 0.8f, 1, 0},
        {"", "", 1.0f, 1, 0},    // clamped at the side
        {"", "D", 0.8f, 0, 0},   // gravity 2 per second
        {"A", "", -0.4f, -1, 0},  // snap: the opposite side starts from 0, not from 0.8
        {"", "", -0.8f, -1, 0},
        {"Right", "", -0.6f, 0, 0},  // both sides held: raw 0, falls back under gravity
        {"", "A", 0.4f, 1, 0},   // "Right" is the same side as "D"
        {"W", "Right", 0.2f, 0, 0.3f},
        {"S", "W", 0.0f, 0, 0.0f},  // no snap: passes through 0 at sensitivity
        {"", "", 0.0f, 0, -0.3f},
        {"", "S", 0.0f, 0, 0.0f},
    };
    Rig rig;
    int frame = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE("frame " + std::to_string(frame++));
        if (*s.up) rig.keyboard.KeyUp(s.up);
        if (*s.down) rig.keyboard.KeyDown(s.down);
        rig.Frame();
        EXPECT_NEAR(rig.input.GetAxis("Horizontal"), s.horizontal, 1e-5f);
        EXPECT_FLOAT_EQ(rig.input.GetAxisRaw("Horizontal"), s.horizontalRaw);
        EXPECT_NEAR(rig.input.GetAxis("Vertical"), s.vertical, 1e-5f);
    }

    rig.keyboard.KeyDown("M");
    rig.Frame();
    // M is the positive side, so the target 1 is inverted to -1, and a step of 1000 * 0.1 = 100
    // gets there at once.
    EXPECT_FLOAT_EQ(rig.input.GetAxis("Flipped"), -1.0f);
    // D goes down and is let go before an Update sees it, so Horizontal must stay at 0; Flipped,
    // at -1, must drop to 0 without falling back under gravity.
    rig.keyboard.KeyDown("D");
    rig.keyboard.ReleaseAll();  // focus lost
    rig.Frame();
    EXPECT_FLOAT_EQ(rig.input.GetAxis("Flipped"), 0.0f);
    EXPECT_FLOAT_EQ(rig.input.GetAxis("Horizontal"), 0.0f);
}

TEST(KeyboardMouseInput, ButtonsFollowAnyBoundKeyOrMouseButtonAndIgnoreRepeats) {
    Rig rig;
    rig.input.BeginFrame();
    rig.keyboard.KeyDown("left ctrl");  // names match in any letter case
    rig.keyboard.MouseButton(0, true);
    EXPECT_TRUE(rig.input.GetButtonDown("Fire1"));
    rig.input.BeginFrame();
    rig.keyboard.KeyDown("Left Ctrl");  // auto-repeat of a held key
    rig.keyboard.KeyUp("LEFT CTRL");
    EXPECT_FALSE(rig.input.GetButtonDown("Fire1"));
    // Mouse0 still holds Fire1, so releasing Left Ctrl brings no release edge; that comes when the
    // last held key goes up.
    EXPECT_TRUE(rig.input.GetButton("Fire1"));
    rig.input.BeginFrame();
    rig.keyboard.MouseButton(0, false);
    EXPECT_TRUE(rig.input.GetButtonUp("Fire1"));

    int downs = 0;
    for (int f = 0; f < 6; ++f) {
        rig.input.BeginFrame();
        rig.keyboard.KeyDown("J");  // held J repeats every frame: one press
        // The bool adds 1 in a frame with a down edge, so six frames of repeats must total 1.
        downs += rig.input.GetButtonDown("Punch");
    }
    EXPECT_EQ(downs, 1);
    EXPECT_TRUE(rig.keyboard.IsKeyDown("j"));
    rig.keyboard.KeyDown("F13");  // an unbound key changes nothing
    EXPECT_EQ(rig.input.ButtonNames().size(), 3u);
}

TEST(KeyboardMouseInput, MouseAxesCarryOneFramesMotion) {
    Rig rig;
    rig.input.BeginFrame();
    rig.keyboard.MouseMove(10, -5);
    rig.keyboard.MouseMove(10, -5);  // several events in a frame add up
    rig.keyboard.MouseWheel(1);
    rig.keyboard.Update(1.0f / 60);
    // (10 + 10) * 0.1 = 2. Mouse Y sums to 10 after the sign flip and gives 10 * 0.1 = 1.
    EXPECT_FLOAT_EQ(rig.input.GetAxis("Mouse X"), 2.0f);  // deltas are not clamped
    EXPECT_FLOAT_EQ(rig.input.GetAxis("Mouse Y"), 1.0f);  // screen y grows downwards; the axis up
    // The wheel axis gives no sensitivity, so one step shows the default of 0.1.
    EXPECT_FLOAT_EQ(rig.input.GetAxis("Mouse ScrollWheel"), 0.1f);
    EXPECT_TRUE(rig.input.GetButtonDown("WeaponNext"));

    rig.Frame();
    EXPECT_FLOAT_EQ(rig.input.GetAxis("Mouse X"), 0.0f);
    EXPECT_FLOAT_EQ(rig.input.GetAxis("Mouse ScrollWheel"), 0.0f);
    // The tap's up edge shows one frame after its down edge, although both were posted in the same
    // MouseWheel call.
    EXPECT_TRUE(rig.input.GetButtonUp("WeaponNext"));
}

TEST(KeyboardMouseInput, CombinesWithOnScreenJoystick) {
    Rig rig;
    InputSourceId stick = rig.input.AddSource("touch");
    rig.keyboard.KeyDown("D");
    rig.input.BeginFrame();
    rig.input.SetAxis(stick, "Horizontal", -0.6f);
    rig.keyboard.Update(0.1f);  // keyboard 0.4
    // The value furthest from 0 wins, for the smoothed and raw readings separately: -0.6 beats
    // 0.4, but the key's raw 1 beats -0.6. A frame later the key has reached 0.8 and takes the
    // smoothed reading too.
    EXPECT_FLOAT_EQ(rig.input.GetAxis("Horizontal"), -0.6f);
    EXPECT_FLOAT_EQ(rig.input.GetAxisRaw("Horizontal"), 1.0f);
    rig.Frame();  // keyboard 0.8
    EXPECT_FLOAT_EQ(rig.input.GetAxis("Horizontal"), 0.8f);
}

TEST(InputBindings, ContentBindingsLoadAndServeTheGamesNames) {
    auto bindings = InputBindings::Load(std::string(TETHER_SOURCE_DIR) + "/content/input/bindings.json");
    InputSystem input;
    KeyboardMouseInput keyboard(input, bindings);
    auto buttons = input.ButtonNames();
    auto axes = input.AxisNames();
    for (const char* name : {"Punch", "kick", "Drop", "Grab", "WebThrow", "Swing", "Fire1", "Aim", "Reload", "Crouch",
                             "Cover", "WeaponNext", "WeaponPrevious", "Jump", "Walk", "CameraTurn", "Pause"})
        EXPECT_TRUE(std::count(buttons.begin(), buttons.end(), name)) << name;
    for (const char* name : {"Horizontal", "Vertical", "Mouse X", "Mouse Y"})
        EXPECT_TRUE(std::count(axes.begin(), axes.end(), name)) << name;

    input.BeginFrame();
    keyboard.KeyDown("Left");
    keyboard.KeyDown("W");
    // One step of a full second, long enough for both axes to reach their ends at the loaded
    // sensitivities.
    keyboard.Update(1.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -1.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1.0f);
}

TEST(InputBindings, MalformedFilesNameTheEntryAndField) {
    struct Case {
        const char* json;
        // A part of the expected text, found anywhere in what(), so a case can stop before the
        // rest of a message.
        const char* message;
    };
    const Case cases[] = {
        {R"({"buttons": [{"name": "Punch", "keys": ["Jay"]}]})",
         R"(b.json: object 'Punch', field 'buttons[0].keys[0]': unknown key name "Jay")"},
        {R"({"buttons": [{"name": "Punch", "keys": []}]})", R"(b.json: object 'Punch', field 'buttons[0].keys': must list)"},
        {R"({"buttons": [{"name": "A", "keys": ["J"]}, {"name": "A", "keys": ["K"]}]})",
         R"(b.json: object 'A', field 'buttons[1].name': another button has this name)"},
        {R"({"buttons": [{"keys": ["J"]}]})", R"(b.json: field 'buttons[0].name': missing)"},
        {R"({"axes": [{"name": "H", "negative": ["A"], "gravity": 0}]})",
         R"(b.json: object 'H', field 'axes[0].gravity': must be > 0, not 0)"},
        {R"({"axes": [{"name": "H", "negative": ["A"], "snap": "yes"}]})",
         R"(b.json: object 'H', field 'axes[0].snap': expected a boolean)"},
        {R"({"axes": [{"name": "H", "negative": ["A"], "sensitivty": 3}]})",
         R"(b.json: object 'H', field 'axes[0].sensitivty': no such field)"},
        {R"({"axes": [{"name": "H"}]})", R"(b.json: object 'H', field 'axes[0]': needs keys)"},
        {R"({"axes": [{"name": "M", "mouse": "z"}]})",
         R"(b.json: object 'M', field 'axes[0].mouse': expected one of "x", "y", "wheel", found "z")"},
        {R"({"axes": [{"name": "M", "mouse": "x", "positive": ["D"]}]})",
         R"(b.json: object 'M', field 'axes[0].positive': no such field)"},
        {R"({"axes": {"name": "H"}})", R"(b.json: field 'axes': expected a list)"},
        {R"({"axes": [], "extra": 1})", R"(b.json: field 'extra': no such field)"},
        {R"([1, 2])", R"(b.json: expected a JSON object)"},
        {R"({"axes": [)", R"(b.json: not valid JSON)"},
    };
    for (const auto& c : cases) {
        try {
            InputBindings::Parse(c.json, "b.json");
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(InputBindings::Load("no-such-dir/bindings.json"), InputError);
}
