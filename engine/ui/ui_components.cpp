/*
 * Works out where interface rectangles lie on the screen, fires button clicks, and clears the
 * touch input a control leaves behind when it is disabled. ButtonShortcut::Update goes through
 * Button::Click and then notes the frame in per-world state, which Consumed reads so that one
 * press does not serve two shortcuts.
 */
#include "engine/ui/ui_components.h"

#include <algorithm>
#include <map>

#include "engine/core/world.h"
#include "engine/input/input_module.h"

namespace engine {

float RectTransform::ScaleFor(float screenWidth, float screenHeight) {
    (void)screenWidth;
    return screenHeight / 720.0f;
}

ScreenRect RectTransform::ScreenRectOn(float screenWidth, float screenHeight) const {
    // Parent rectangle in y-up screen coordinates: the nearest RectTransform above, else the screen.
    float scale = ScaleFor(screenWidth, screenHeight);
    Vector2 pMin{0, 0}, pSize{screenWidth, screenHeight};
    for (Object* p = GetObject()->Parent(); p; p = p->Parent()) {
        if (auto* pr = p->GetComponent<RectTransform>()) {
            ScreenRect r = pr->ScreenRectOn(screenWidth, screenHeight);
            // The recursive result is y-down with its top edge, so turn it back into a y-up bottom
            // edge: on 720 px, y 100 and height 50 give 570.
            pMin = {r.x, screenHeight - (r.y + r.h)};
            pSize = {r.w, r.h};
            break;
        }
        // A canvas without a RectTransform ends the search and leaves the whole screen as parent.
        if (p->GetComponent<Canvas>()) break;
    }
    Vector2 aMin = pMin + Vector2::Scale(pSize, AnchorMin);
    Vector2 aMax = pMin + Vector2::Scale(pSize, AnchorMax);
    Vector2 span = aMax - aMin;
    Vector2 size = span + SizeDelta * scale;
    // At 1920 x 1080 with default anchors, pivot and size, AnchoredPosition (10, 20) gives size
    // 150 x 150, pivotPos (975, 570), minUp (900, 495) and a returned y of 435.
    Vector2 pivotPos = aMin + Vector2::Scale(span, Pivot) + AnchoredPosition * scale;
    Vector2 minUp = pivotPos - Vector2::Scale(size, Pivot);
    return {minUp.x, screenHeight - (minUp.y + size.y), size.x, size.y};
}

bool Button::Click() {
    if (!Interactable || !GetObject()->ActiveInHierarchy() || !Enabled()) return false;
    OnClick.Invoke();
    return true;
}

std::string Button::Label() const {
    if (auto* t = GetObject()->GetComponentInChildren<Text>(true)) return t->Value;
    return {};
}

namespace {
InputModule* InputOf(Component& c) { return c.GetObject() ? c.GetWorld().GetSystem<InputModule>() : nullptr; }
}  // namespace

void Joystick::OnDisable() {
    // An idle stick writes nothing, so it does not zero axes another stick may be feeding.
    if (Dragging || Value.SqrMagnitude() > 0)
        if (auto* in = InputOf(*this)) {
            in->Input().SetAxis(in->TouchSource(), HorizontalAxis, 0);
            in->Input().SetAxis(in->TouchSource(), VerticalAxis, 0);
        }
    Dragging = false;
    Value = {};
}

void TouchButton::OnDisable() {
    if (Held)
        if (auto* in = InputOf(*this)) in->Input().SetButton(in->TouchSource(), InputButton, false);
    Held = false;
}

void RegisterUiComponents() {
    auto& r = ComponentRegistry::Instance();
    r.Register<Canvas>();
    r.Register<RectTransform>();
    r.Register<Text>();
    r.Register<Image>();
    r.Register<Button>();
    r.Register<Joystick>();
    r.Register<TouchButton>();
    r.Register<ButtonShortcut>();
}

namespace {
// The frame in which a shortcut last clicked a button, by input name, for one world.
struct ShortcutUses {
    std::map<std::string, std::int64_t, std::less<>> frames;
};
}  // namespace

bool ButtonShortcut::Consumed(const World& world, const std::string& inputButton) {
    const ShortcutUses* uses = world.FindState<ShortcutUses>();
    if (!uses) return false;
    auto it = uses->frames.find(inputButton);
    // Old entries need no clearing: a click noted in frame 120 no longer matches in frame 121.
    return it != uses->frames.end() && it->second == world.Time().frameCount;
}

void ButtonShortcut::Update() {
    auto* input = GetWorld().GetSystem<InputModule>();
    if (!input || !input->GetButtonDown(InputButton) || Consumed(GetWorld(), InputButton)) return;
    auto* button = GetObject()->GetComponent<Button>();
    // A refused click is not noted, so another shortcut on the same input can still take the
    // press.
    if (button && button->Click()) GetWorld().State<ShortcutUses>().frames[InputButton] = GetWorld().Time().frameCount;
}

}  // namespace engine
