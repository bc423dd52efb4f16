/*
 * Turns the state of pad controls into named buttons and axes of the input system. Button and Axis
 * store the newest value under the control's name, then Refresh works out every binding again and
 * sends the results under one source id. The stored state is keyed by control name alone, so
 * whichever pad spoke last decides a control's value.
 */
#include "engine/input/gamepad_input.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

namespace {

constexpr std::string_view kButtons[] = {"a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick",
                                         "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright",
                                         "misc1", "paddle1", "paddle2", "paddle3", "paddle4", "touchpad"};
constexpr std::string_view kAxes[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};

}  // namespace

bool IsGamepadButtonName(std::string_view name) { return std::find(std::begin(kButtons), std::end(kButtons), name) != std::end(kButtons); }
bool IsGamepadAxisName(std::string_view name) { return std::find(std::begin(kAxes), std::end(kAxes), name) != std::end(kAxes); }

GamepadInput::GamepadInput(InputSystem& input, std::vector<GamepadBinding> bindings)
    : m_Input(input), m_Bindings(std::move(bindings)), m_Source(input.AddSource("gamepad")) {
    // Declaring the names up front makes them known to the input system before a pad has sent
    // anything.
    for (const GamepadBinding& b : m_Bindings) {
        if (b.Axis.empty()) m_Input.DeclareButton(b.Name);
        else m_Input.DeclareAxis(b.Name);
    }
}

void GamepadInput::Button(std::string_view name, bool down) {
    m_State[std::string(name)] = down ? 1.0f : 0.0f;
    Refresh();
}

void GamepadInput::Axis(std::string_view name, float value) {
    m_State[std::string(name)] = std::clamp(value, -1.0f, 1.0f);
    Refresh();
}

void GamepadInput::ReleaseAll() {
    m_State.clear();
    m_Input.ReleaseSource(m_Source);
}

// A control with no stored value counts as 0, so after ReleaseAll the next Refresh sees the others
// at rest.
void GamepadInput::Refresh() {
    // Several pad controls may feed one name: a button is held by any, an axis takes the largest.
    std::map<std::string, float> axes;
    std::map<std::string, bool> buttons;
    for (const GamepadBinding& b : m_Bindings) {
        const std::string& control = b.Axis.empty() ? b.Button : b.Axis;
        auto it = m_State.find(control);
        float v = it == m_State.end() ? 0.0f : it->second;
        if (b.Axis.empty()) {
            buttons[b.Name] = buttons[b.Name] || v >= 0.5f;  // a trigger counts past half way
            continue;
        }
        if (b.Invert) v = -v;
        const float m = std::abs(v);
        // The rest of the travel is stretched to start at 0, so there is no jump at the edge: with
        // a dead zone of 0.2, -0.6 becomes (0.6 - 0.2) / 0.8 = 0.5, sent as -0.5.
        v = m <= b.DeadZone ? 0.0f : std::copysign((m - b.DeadZone) / (1.0f - b.DeadZone), v);
        float& out = axes[b.Name];
        if (std::abs(v) > std::abs(out)) out = v;
    }
    // Sent only after all bindings are merged; sending inside the loop would let an idle control
    // release a name that another still holds.
    for (const auto& [name, held] : buttons) m_Input.SetButton(m_Source, name, held);
    for (const auto& [name, value] : axes) m_Input.SetAxis(m_Source, name, value);
}

}  // namespace engine
