/*
 * Turns key, mouse button, wheel and motion events into button states and axis values, posted to
 * the input system under one source. Buttons are posted as soon as an event changes the held set
 * m_Down; axes wait for Update, which steps the key axes towards their held side and posts the
 * motion summed since the last call. Key names are normalized both in the bindings and on the way
 * in, so lookups compare like with like.
 */
#include "engine/input/keyboard_mouse_input.h"

#include <algorithm>
#include <cmath>

#include "engine/input/key_names.h"

namespace engine {

namespace {

std::vector<std::string> Normalized(const std::vector<std::string>& keys) {
    std::vector<std::string> out;
    out.reserve(keys.size());
    for (const auto& k : keys) out.push_back(NormalizeKeyName(k));
    return out;
}

// Returns target itself once it is within maxDelta, so a step can't overshoot: 0.8 towards 1 with
// maxDelta 0.4 gives 1, not 1.2.
float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

}  // namespace

KeyboardMouseInput::KeyboardMouseInput(InputSystem& input, InputBindings bindings)
    : m_Input(input), m_Bindings(std::move(bindings)), m_Source(input.AddSource("keyboard")) {
    for (const auto& a : m_Bindings.KeyAxes) {
        m_AxisNegative.push_back(Normalized(a.Negative));
        m_AxisPositive.push_back(Normalized(a.Positive));
        m_Input.DeclareAxis(a.Name);
    }
    m_AxisValues.assign(m_Bindings.KeyAxes.size(), 0.0f);
    for (const auto& m : m_Bindings.MouseAxes) m_Input.DeclareAxis(m.Name);
    for (std::size_t i = 0; i < m_Bindings.Buttons.size(); ++i) {
        m_ButtonKeys.push_back(Normalized(m_Bindings.Buttons[i].Keys));
        for (const auto& k : m_ButtonKeys.back()) m_ButtonsByKey[k].push_back(i);
        m_Input.DeclareButton(m_Bindings.Buttons[i].Name);
    }
}

bool KeyboardMouseInput::AnyDown(const std::vector<std::string>& normalizedKeys) const {
    return std::any_of(normalizedKeys.begin(), normalizedKeys.end(),
                       [&](const std::string& k) { return m_Down.count(k) > 0; });
}

void KeyboardMouseInput::RefreshButtons(const std::string& normalizedKey) {
    auto it = m_ButtonsByKey.find(normalizedKey);
    if (it == m_ButtonsByKey.end()) return;
    // The state is worked out from all the button's keys, not from the key that changed: with
    // Mouse0 still held, releasing Left Ctrl leaves a button bound to both down.
    for (std::size_t i : it->second) m_Input.SetButton(m_Source, m_Bindings.Buttons[i].Name, AnyDown(m_ButtonKeys[i]));
}

void KeyboardMouseInput::KeyDown(std::string_view key) {
    std::string k = NormalizeKeyName(key);
    if (!m_Down.insert(k).second) return;
    RefreshButtons(k);
}

void KeyboardMouseInput::KeyUp(std::string_view key) {
    std::string k = NormalizeKeyName(key);
    // A key up with no matching key down, such as one arriving after ReleaseAll, stops here.
    if (m_Down.erase(k) == 0) return;
    RefreshButtons(k);
}

bool KeyboardMouseInput::IsKeyDown(std::string_view key) const { return m_Down.count(NormalizeKeyName(key)) > 0; }

void KeyboardMouseInput::MouseButton(int button, bool down) {
    if (down)
        KeyDown(MouseButtonName(button));
    else
        KeyUp(MouseButtonName(button));
}

void KeyboardMouseInput::MouseMove(float dx, float dy) {
    m_MouseX += dx;
    m_MouseY -= dy;
}

void KeyboardMouseInput::MouseWheel(float dy) {
    m_Wheel += dy;
    if (dy == 0) return;
    std::string_view step = dy > 0 ? kMouseWheelUp : kMouseWheelDown;
    // One tap per call whatever the size of dy: a dy of 3 adds 3 to the axis but presses once.
    KeyDown(step);
    KeyUp(step);
}

void KeyboardMouseInput::Update(float unscaledDeltaTime) {
    // A negative step would make MoveTowards walk away from its target.
    const float dt = std::max(unscaledDeltaTime, 0.0f);
    for (std::size_t i = 0; i < m_Bindings.KeyAxes.size(); ++i) {
        const auto& a = m_Bindings.KeyAxes[i];
        float target = (AnyDown(m_AxisPositive[i]) ? 1.0f : 0.0f) - (AnyDown(m_AxisNegative[i]) ? 1.0f : 0.0f);
        if (a.Invert) target = -target;
        float& value = m_AxisValues[i];
        if (target != 0) {
            // With snap, a value on the other side drops to 0 before the step: 0.8 with target -1,
            // sensitivity 4 and dt 0.1 becomes -0.4, not 0.4.
            if (a.Snap && value * target < 0) value = 0;
            value = MoveTowards(value, target, a.Sensitivity * dt);
        } else {
            value = MoveTowards(value, 0, a.Gravity * dt);
        }
        m_Input.SetAxis(m_Source, a.Name, value, target);
    }
    for (const auto& m : m_Bindings.MouseAxes) {
        float motion = m.Source == MouseAxis::X ? m_MouseX : (m.Source == MouseAxis::Y ? m_MouseY : m_Wheel);
        float value = motion * m.Sensitivity * (m.Invert ? -1.0f : 1.0f);
        m_Input.SetAxis(m_Source, m.Name, value);
    }
    m_MouseX = m_MouseY = m_Wheel = 0;
}

void KeyboardMouseInput::ReleaseAll() {
    m_Down.clear();
    std::fill(m_AxisValues.begin(), m_AxisValues.end(), 0.0f);
    m_MouseX = m_MouseY = m_Wheel = 0;
    m_Input.ReleaseSource(m_Source);
}

}  // namespace engine
