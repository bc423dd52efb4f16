// Window events reaching the game: SDL events pushed into an offscreen window's queue come out
// as the input layer's keys, buttons and mouse motion; reserved keys stop at the loop. Skips
// when no offscreen window can be made.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>

#include "engine/input/gamepad_input.h"
#include "engine/input/input_error.h"
#include "engine/input/input_system.h"
#include "engine/input/keyboard_mouse_input.h"
#include "engine/render/render_error.h"
#include "engine/render/render_window.h"
#include "engine/render/test_support/gl_test_support.h"
#include "engine/render/window_input.h"

using namespace engine;

namespace {

// Queues a key event with just the fields filled in that matter here: Pump reads type, sym and
// repeat, and state is kept consistent with the type.
void Push(Uint32 type, SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

}  // namespace

// Two batches go through Pump: the first presses things, the second lets go and quits. No
// interface is given, so only the reserved keys are held back from the game.
TEST(WindowInput, EventsBecomeTheGamesNamedInput) {
    std::string why;
    std::unique_ptr<RenderWindow> window = engine::testing::OpenOffscreenWindow(64, 64, why);
    if (!window) GTEST_SKIP() << "no offscreen window: " << why;
    InputSystem input;
    KeyboardMouseInput keyboard(input, InputBindings::Parse(R"({
        "axes": [{"name": "Vertical", "negative": ["S"], "positive": ["W"]},
                 {"name": "Mouse X", "mouse": "x", "sensitivity": 1}],
        "buttons": [{"name": "Jump", "keys": ["Space"]}, {"name": "Fire1", "keys": ["Mouse0"]}]})",
                                                            "test.json"));
    WindowInput events(*window, keyboard);
    events.Reserve("F1");
    events.Reserve("F11");

    Push(SDL_KEYDOWN, SDLK_w);
    Push(SDL_KEYDOWN, SDLK_SPACE);
    Push(SDL_KEYDOWN, SDLK_F1);
    Push(SDL_KEYDOWN, SDLK_F1, true);  // auto-repeat is not another press
    Push(SDL_KEYDOWN, SDLK_F11);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&click);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    // Pump passes on the relative motion, not the position; with a sensitivity of 1 the axis
    // should read the same 12.
    motion.motion.xrel = 12;
    SDL_PushEvent(&motion);

    input.BeginFrame();
    WindowFrame frame = events.Pump();
    keyboard.Update(1.0f / 60.0f);
    EXPECT_FALSE(frame.Quit);
    // Three reserved key-downs were queued, but the repeated F1 is not reported, which leaves F1
    // and F11 in the order pressed.
    ASSERT_EQ(frame.Reserved.size(), 2u);
    EXPECT_EQ(frame.Reserved[0], "F1");
    EXPECT_EQ(frame.Reserved[1], "F11");
    EXPECT_FALSE(keyboard.IsKeyDown("F1")) << "reserved keys stay with the loop";
    EXPECT_TRUE(keyboard.IsKeyDown("W"));
    EXPECT_TRUE(input.GetButtonDown("Jump"));
    EXPECT_TRUE(input.GetButton("Fire1"));
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 12.0f);

    Push(SDL_KEYUP, SDLK_w);
    // Space gets no key-up of its own, so only the focus loss can bring it up; W has already been
    // released by its own event.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    input.BeginFrame();
    frame = events.Pump();
    EXPECT_FALSE(keyboard.IsKeyDown("W"));
    EXPECT_FALSE(keyboard.IsKeyDown("Space")) << "losing focus lets every key go";
    EXPECT_TRUE(frame.Quit);
}

// Drives a virtual pad through its whole life: attached, opened by Pump, read through the
// bindings, then detached while some of its inputs are still held.
TEST(WindowInput, AGamepadPluggedInFeedsTheNamesAndUnpluggedReleasesThem) {
    std::string why;
    std::unique_ptr<RenderWindow> window = engine::testing::OpenOffscreenWindow(64, 64, why);
    if (!window) GTEST_SKIP() << "no offscreen window: " << why;
    // The offscreen window never has focus; pads must still be heard.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    InputSystem input;
    const InputBindings bindings = InputBindings::Parse(R"({
        "buttons": [{"name": "Jump", "keys": ["Space"]}],
        "gamepad": [{"name": "Vertical", "axis": "lefty", "invert": true}, {"name": "Punch", "button": "x"},
                    {"name": "Fire1", "button": "righttrigger"}, {"name": "Pause", "button": "start"}]})",
                                                        "test.json");
    KeyboardMouseInput keyboard(input, bindings);
    GamepadInput gamepad(input, bindings.Gamepad);
    // Must come before the virtual pad is attached, because the constructor starts SDL's game
    // controller subsystem.
    WindowInput events(*window, keyboard, nullptr, &gamepad);
    auto frame = [&] {
        input.BeginFrame();
        events.Pump();
        // The checks read input after this second BeginFrame, so the events just pumped are in
        // place before the frame being read opens.
        input.BeginFrame();
    };

    // The virtual pad has as many axes and buttons as SDL's controller enums, so those constants
    // serve directly as raw indices below. The result is a device index, negative on failure.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    frame();
    EXPECT_EQ(gamepad.Connected, 1) << "hot-plugged pads are opened";
    // SDL finds a joystick by instance id only once it is opened, so this depends on the pump
    // above. The handle belongs to the WindowInput, so the test must not close it.
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(stick, nullptr);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_X, 1);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -32768);      // pushed away from the player
    // A virtual trigger spans the full raw range: -20000 is a fifth of the way down.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -20000);
    frame();
    EXPECT_TRUE(input.GetButton("Punch"));
    // Pump turns -32768 into about -1.00003 and the binding inverts it, so the check allows a
    // small tolerance.
    EXPECT_NEAR(input.GetAxis("Vertical"), 1.0f, 1e-3f);
    // The raw -20000 is (-20000 + 32768) / 65535, about 0.19 of the travel, too little to count as
    // a press.
    EXPECT_FALSE(input.GetButton("Fire1"));
    // 30000 is about 0.96 of the travel, enough for Fire1. Letting x go in the same frame shows
    // that one input's release does not disturb the other.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_X, 0);
    frame();
    EXPECT_TRUE(input.GetButton("Fire1"));
    EXPECT_FALSE(input.GetButton("Punch"));

    // The trigger and the stick are still held here and the test never lets them go, so the checks
    // below depend on the removal itself. Pump closes the pad in the next frame, after which stick
    // must not be used.
    SDL_JoystickDetachVirtual(device);
    frame();
    EXPECT_EQ(gamepad.Connected, 0);
    EXPECT_FALSE(input.GetButton("Fire1")) << "an unplugged pad holds nothing";
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0.0f);
}

// Needs no window, as parsing alone must reject the name. Case counts: "X" fails here although "x"
// is accepted in the gamepad test above.
TEST(InputBindings, AnUnknownGamepadNameIsAnErrorNamingTheFileAndTheName) {
    for (const char* entry : {R"({"name": "Punch", "button": "X"})", R"({"name": "Vertical", "axis": "lefty2"})"}) {
        try {
            InputBindings::Parse(std::string(R"({"gamepad": [)") + entry + "]}", "pad.json");
            // Reached only when Parse accepts the bad entry; the failure is recorded and the loop
            // still tries the next one.
            ADD_FAILURE() << entry;
        } catch (const InputError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("pad.json"), std::string::npos) << what;
            // Only the first entry contains a capital X, which selects the name to look for. The
            // quotes are part of the search, so a stray X elsewhere in the message does not pass.
            EXPECT_NE(what.find(std::string(entry).find("X") != std::string::npos ? "\"X\"" : "\"lefty2\""), std::string::npos) << what;
        }
    }
}

// Pins the swap in GameButton: SDL's right button 3 must arrive as Mouse1 and its middle button 2
// as Mouse2.
TEST(WindowInput, TheRightButtonIsMouse1AndTheMiddleMouse2AsTheBindingsNameThem) {
    std::string why;
    std::unique_ptr<RenderWindow> window = engine::testing::OpenOffscreenWindow(64, 64, why);
    if (!window) GTEST_SKIP() << "no offscreen window: " << why;
    InputSystem input;
    KeyboardMouseInput keyboard(input, InputBindings::Parse(R"({"buttons": [
        {"name": "Fire1", "keys": ["Mouse0"]}, {"name": "Aim", "keys": ["Mouse1"]},
        {"name": "CameraTurn", "keys": ["Mouse2"]}]})", "test.json"));
    WindowInput events(*window, keyboard);
    const std::pair<Uint8, const char*> cases[] = {
        {SDL_BUTTON_LEFT, "Fire1"}, {SDL_BUTTON_RIGHT, "Aim"}, {SDL_BUTTON_MIDDLE, "CameraTurn"}};
    for (const auto& [button, name] : cases) {
        SCOPED_TRACE(name);
        SDL_Event press{};
        press.type = SDL_MOUSEBUTTONDOWN;
        press.button.button = button;
        SDL_PushEvent(&press);
        input.BeginFrame();
        events.Pump();
        input.BeginFrame();
        // All three names are checked for every press, so a button that triggers the wrong action,
        // or a second one as well, fails.
        for (const char* other : {"Fire1", "Aim", "CameraTurn"}) EXPECT_EQ(input.GetButton(other), std::string(other) == name) << other;
        // The copy keeps the same button and changes only the type. Releasing it lets the next
        // case start with nothing held.
        SDL_Event release = press;
        release.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&release);
        input.BeginFrame();
        events.Pump();
        input.BeginFrame();
        EXPECT_FALSE(input.GetButton(name));
    }
}
