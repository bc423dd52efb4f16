#pragma once
// The input layer as a world system: named axes and buttons fed by the keyboard and mouse,
// the on-screen controls and an optional scripted timeline, read by components by name.

#include <memory>
#include <optional>

#include "engine/core/world.h"
#include "engine/input/gamepad_input.h"
#include "engine/input/input_bindings.h"
#include "engine/input/input_system.h"
#include "engine/input/keyboard_mouse_input.h"
#include "engine/input/timeline_player.h"

namespace engine {

class InputModule final : public WorldSystem {
public:
    explicit InputModule(InputBindings bindings) : m_Keyboard(m_Input, bindings) {
        m_Touch = m_Input.AddSource("touch");
        m_Gamepad = std::make_unique<GamepadInput>(m_Input, std::move(bindings.Gamepad));
    }

    InputSystem& Input() { return m_Input; }
    KeyboardMouseInput& Keyboard() { return m_Keyboard; }
    GamepadInput& Gamepad() { return *m_Gamepad; }
    /// The source the on-screen joystick and buttons feed.
    InputSourceId TouchSource() const { return m_Touch; }
    /// Plays a scripted timeline from the next frame on. A button or axis the bindings do not name
    /// (names are exact: "Kick" is not "kick") is an InputError naming the file and the name.
    TimelinePlayer& PlayTimeline(InputTimeline timeline) {
        CheckNames(timeline);
        m_Timeline = std::make_unique<TimelinePlayer>(m_Input, std::move(timeline));
        return *m_Timeline;
    }
    TimelinePlayer* Timeline() { return m_Timeline.get(); }

    /// Starts a frame: last frame's presses end, key axes smooth and the timeline feeds what is
    /// due by timelineTime [s of unscaled time since the timeline started].
    void BeginFrame(float unscaledDeltaTime, double timelineTime) {
        m_Input.BeginFrame();
        m_Keyboard.Update(unscaledDeltaTime);
        if (m_Timeline) m_Timeline->Advance(timelineTime);
    }

    float GetAxis(std::string_view name) const { return m_Input.GetAxis(name); }
    bool GetButton(std::string_view name) const { return m_Input.GetButton(name); }
    bool GetButtonDown(std::string_view name) const { return m_Input.GetButtonDown(name); }
    bool GetButtonUp(std::string_view name) const { return m_Input.GetButtonUp(name); }

private:
    void CheckNames(const InputTimeline& timeline) const;

    InputSystem m_Input;
    KeyboardMouseInput m_Keyboard;
    InputSourceId m_Touch = 0;
    std::unique_ptr<GamepadInput> m_Gamepad;
    std::unique_ptr<TimelinePlayer> m_Timeline;
};

}  // namespace engine
