/*
 * Drains the window's pending SDL events and turns them into calls on the game's keyboard, mouse
 * and gamepad objects. Pump shows an event to the interface first, then a switch decides where it
 * goes; quit requests and presses of reserved keys return to the caller in a WindowFrame instead.
 * Reserve, SetPointerFilter and SetTouchHandler store what Pump consults, so they take effect from
 * the next Pump. The list of open pads grows and shrinks inside Pump and is closed by the
 * destructor.
 */
#include "engine/render/window_input.h"

#include <SDL.h>

#include "engine/input/gamepad_input.h"
#include "engine/input/key_names.h"
#include "engine/input/keyboard_mouse_input.h"
#include "engine/render/imgui_layer.h"
#include "engine/log/log.h"
#include "engine/render/render_window.h"

namespace engine {

namespace {
// SDL numbers the buttons left 1, middle 2, right 3; the game's are "Mouse0" left, "Mouse1" right,
// "Mouse2" middle, as the bindings name them.
int GameButton(Uint8 sdlButton) {
    // Subtracting one from SDL's number would swap two buttons: middle 2 would become 1 and right
    // 3 would become 2.
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        // Extra buttons keep their order after the first three: SDL's 4 becomes 3 and 5 becomes 4.
        default: return sdlButton - 1;
    }
}
}  // namespace

WindowInput::WindowInput(RenderWindow& window, KeyboardMouseInput& keyboard, ImGuiLayer* ui, GamepadInput* gamepad)
    : m_Window(window), m_Keyboard(keyboard), m_Ui(ui), m_Gamepad(gamepad) {
    if (m_Gamepad && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log().warn("no gamepads: {}", SDL_GetError());
        // Null also records that the subsystem never started: Pump then ignores pad events and the
        // destructor makes no unmatched quit call.
        m_Gamepad = nullptr;
    }
}

WindowInput::~WindowInput() {
    // Pads are closed while their subsystem is still running; the quit then balances the
    // constructor's successful init.
    for (void* pad : m_Pads) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
    if (m_Gamepad) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void WindowInput::SetTouchHandler(std::function<void(std::int64_t, float, float, bool)> handler) {
    m_Touch = std::move(handler);
    // With "1" SDL would also send a finger as mouse events, so a handled touch would arrive
    // twice. An empty handler brings the mouse emulation back.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, m_Touch ? "0" : "1");
}

void WindowInput::Reserve(std::string keyName) {
    // Both lists share one index, the first for matching and the second for reporting. The
    // normalized copy is made before keyName is moved from.
    m_Reserved.push_back(NormalizeKeyName(keyName));
    m_ReservedNames.push_back(std::move(keyName));
}

WindowFrame WindowInput::Pump() {
    WindowFrame frame;
    m_Window.PumpEvents([&](const SDL_Event& e) {
        // Runs even for events whose answer is ignored below, so the interface sees releases too.
        // Without an interface the result is false.
        const bool uiWants = m_Ui && m_Ui->ProcessEvent(e);
        switch (e.type) {
            case SDL_QUIT: frame.Quit = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) frame.Quit = true;
                // Keys held while the window loses focus would otherwise stay down.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) m_Keyboard.ReleaseAll();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const char* name = SDL_GetKeyName(e.key.keysym.sym);
                // SDL gives an empty name to keys it has no name for; those are dropped.
                if (!name || !*name) break;
                const std::string key = NormalizeKeyName(name);
                bool reserved = false;
                for (std::size_t i = 0; i < m_Reserved.size(); ++i)
                    if (m_Reserved[i] == key) {
                        reserved = true;
                        if (e.type == SDL_KEYDOWN && !e.key.repeat) frame.Reserved.push_back(m_ReservedNames[i]);
                    }
                // Reserved keys stop here on press, repeat and release alike, whatever the
                // interface wants, so they work while it has the keyboard.
                if (reserved) break;
                // A release always goes through, so a key pressed before the interface took focus comes up.
                if (e.type == SDL_KEYUP) m_Keyboard.KeyUp(name);
                else if (!uiWants && !e.key.repeat) m_Keyboard.KeyDown(name);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                if (!uiWants && !(m_OverControl && m_OverControl(static_cast<float>(e.button.x),
                                                                   static_cast<float>(e.button.y))))
                    m_Keyboard.MouseButton(GameButton(e.button.button), true);
                break;
            // Neither the interface nor the pointer filter is asked, so a button pressed in the
            // game still comes up when released over a control.
            case SDL_MOUSEBUTTONUP: m_Keyboard.MouseButton(GameButton(e.button.button), false); break;
            case SDL_MOUSEMOTION:
                if (!uiWants) m_Keyboard.MouseMove(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
                break;
            case SDL_MOUSEWHEEL:
                if (!uiWants) {
                    float dy = static_cast<float>(e.wheel.y);
                    // A flipped wheel reports the opposite sign: -1 becomes 1 here. Purely
                    // sideways scrolling leaves dy at 0 and is not passed on.
                    if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
                    if (dy != 0.0f) m_Keyboard.MouseWheel(dy);
                }
                break;
            // Only a lift passes down as false. In an 800 by 600 window a finger at 0.5, 0.25 is
            // reported at 400, 150.
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                // Fingers come in fractions of the window.
                if (m_Touch)
                    m_Touch(static_cast<std::int64_t>(e.tfinger.fingerId), e.tfinger.x * static_cast<float>(m_Window.Width()),
                            e.tfinger.y * static_cast<float>(m_Window.Height()), e.type != SDL_FINGERUP);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                if (m_Gamepad) {
                    // For an added pad, which is a device index; for a removed one it is an
                    // instance id, hence the search in the next case.
                    if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                        m_Pads.push_back(pad);
                        m_Gamepad->Connected = static_cast<int>(m_Pads.size());
                        Log().info("gamepad connected: {}", SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?");
                    }
                }
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (m_Gamepad) {
                    for (std::size_t i = 0; i < m_Pads.size(); ++i) {
                        auto* pad = static_cast<SDL_GameController*>(m_Pads[i]);
                        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) != e.cdevice.which) continue;
                        SDL_GameControllerClose(pad);
                        m_Pads.erase(m_Pads.begin() + static_cast<std::ptrdiff_t>(i));
                        // The erase invalidates pad and shifts the later entries, so the loop must
                        // end here.
                        break;
                    }
                    m_Gamepad->Connected = static_cast<int>(m_Pads.size());
                    // What the pad held must not stay held.
                    m_Gamepad->ReleaseAll();
                    Log().info("gamepad disconnected");
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (m_Gamepad)
                    if (const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button)))
                        m_Gamepad->Button(name, e.type == SDL_CONTROLLERBUTTONDOWN);
                break;
            case SDL_CONTROLLERAXISMOTION:
                // Full deflection, 32767, becomes 1; the other end, -32768, comes out a hair
                // beyond -1. An axis without an SDL name is skipped.
                if (m_Gamepad)
                    if (const char* name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(e.caxis.axis)))
                        m_Gamepad->Axis(name, static_cast<float>(e.caxis.value) / 32767.0f);
                break;
            default: break;
        }
    });
    if (m_Window.QuitRequested()) frame.Quit = true;
    return frame;
}

}  // namespace engine
