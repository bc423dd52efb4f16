// Window events reaching the game: SDL events pushed into an offscreen window's queue come out
// as the input layer's keys, buttons and mouse motion; reserved keys stop at the loop. Skips
// when no offscreen window can be made.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>

#include "engine/input/input_system.h"
#include "engine/input/keyboard_mouse_input.h"
#include "engine/render/render_error.h"
#include "engine/render/render_window.h"
#include "engine/render/test_support/gl_test_support.h"
#include "engine/render/window_input.h"

using namespace engine;

namespace {

void Push(Uint32 type, SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

}  // namespace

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
    motion.motion.xrel = 12;
    SDL_PushEvent(&motion);

    input.BeginFrame();
    WindowFrame frame = events.Pump();
    keyboard.Update(1.0f / 60.0f);
    EXPECT_FALSE(frame.Quit);
    ASSERT_EQ(frame.Reserved.size(), 2u);
    EXPECT_EQ(frame.Reserved[0], "F1");
    EXPECT_EQ(frame.Reserved[1], "F11");
    EXPECT_FALSE(keyboard.IsKeyDown("F1")) << "reserved keys stay with the loop";
    EXPECT_TRUE(keyboard.IsKeyDown("W"));
    EXPECT_TRUE(input.GetButtonDown("Jump"));
    EXPECT_TRUE(input.GetButton("Fire1"));
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 12.0f);

    Push(SDL_KEYUP, SDLK_w);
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
