#pragma once
// Interface components on objects. Panels are plain objects shown and hidden by their active
// flag; a canvas draws the rectangles, texts, images and buttons below it.
//
// Placement follows the usual editor model in reference pixels (1280 x 720, scaled to the
// window by height): a rectangle sits between two anchors given as fractions of its parent
// (0,0 bottom-left .. 1,1 top-right), offset by AnchoredPosition and grown by SizeDelta.

#include <string>

#include "engine/core/events.h"
#include "engine/core/object.h"
#include "engine/math/vector.h"

namespace engine {

/// A screen rectangle in pixels, origin at the top-left (as windows count).
struct ScreenRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(float px, float py) const { return px >= x && py >= y && px <= x + w && py <= y + h; }
    Vector2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

class Canvas final : public Component {
    TETHER_COMPONENT(Canvas)
public:
    /// Canvases with a higher order draw on top [any integer].
    int SortOrder = 0;
    /// Drawn and touchable. Hiding keeps the canvas enabled (whoever enables and disables it keeps
    /// doing so) but nothing of it shows or takes the pointer: a player's choice, not the game's.
    bool Visible = true;
    void Describe(FieldVisitor& v) override {
        v.Field("SortOrder", SortOrder);
        v.Field("Visible", Visible);
    }
};

class RectTransform final : public Component {
    TETHER_COMPONENT(RectTransform)
public:
    Vector2 AnchorMin{0.5f, 0.5f};
    Vector2 AnchorMax{0.5f, 0.5f};
    Vector2 Pivot{0.5f, 0.5f};
    /// Offset of the pivot from the anchors [reference px].
    Vector2 AnchoredPosition;
    /// Size beyond the anchors' span [reference px].
    Vector2 SizeDelta{100, 100};
    /// Turn about the pivot [deg, counter-clockwise].
    float Rotation = 0;

    void Describe(FieldVisitor& v) override {
        v.Field("AnchorMin", AnchorMin);
        v.Field("AnchorMax", AnchorMax);
        v.Field("Pivot", Pivot);
        v.Field("AnchoredPosition", AnchoredPosition);
        v.Field("SizeDelta", SizeDelta);
        v.Field("Rotation", Rotation);
    }
    /// The rectangle on a screen of this size [px].
    ScreenRect ScreenRectOn(float screenWidth, float screenHeight) const;
    /// Pixels per reference pixel on a screen of this size.
    static float ScaleFor(float screenWidth, float screenHeight);
};

enum class TextAlign { Left = 0, Center = 1, Right = 2 };

class Text final : public Component {
    TETHER_COMPONENT(Text)
public:
    std::string Value;
    /// [reference px]
    float FontSize = 24;
    Color Colour = Color::White();
    TextAlign Align = TextAlign::Center;
    bool Bold = false;
    void Describe(FieldVisitor& v) override {
        v.Field("Value", Value);
        v.Field("FontSize", FontSize);
        v.Field("Colour", Colour);
        v.Field("Align", Align);
        v.Field("Bold", Bold);
    }
};

enum class FillMethod { None = 0, Horizontal = 1, Vertical = 2, Radial = 3 };

class Image final : public Component {
    TETHER_COMPONENT(Image)
public:
    Color Colour = Color::White();
    /// How much is shown [0..1], along FillMethod.
    float FillAmount = 1;
    FillMethod Fill = FillMethod::None;
    /// A built-in shape: "rect", "rounded", "circle", "star", "heart", "arrow", "lock", "pause", or an
    /// icon ("pin", "coin", "fist", "boot", "jump", "web", "swing", "pull", "drop", "aim", "fire", "reload").
    std::string Shape = "rounded";
    /// Outline only, with this width [reference px]; 0 fills.
    float Outline = 0;
    void Describe(FieldVisitor& v) override {
        v.Field("Colour", Colour);
        v.Field("FillAmount", FillAmount);
        v.Field("Fill", Fill);
        v.Field("Shape", Shape);
        v.Field("Outline", Outline);
    }
    void SetFillAmount(float amount) { FillAmount = amount; }
};

class Button final : public Component {
    TETHER_COMPONENT(Button)
public:
    bool Interactable = true;
    EventList OnClick;
    Color Normal{0.15f, 0.17f, 0.22f, 0.9f};
    Color Highlighted{0.25f, 0.3f, 0.4f, 0.95f};
    Color Pressed{0.1f, 0.5f, 0.9f, 1.0f};
    Color Disabled{0.2f, 0.2f, 0.2f, 0.5f};

    void Describe(FieldVisitor& v) override {
        v.Field("Interactable", Interactable);
        v.Field("OnClick", OnClick);
        v.Field("Normal", Normal);
        v.Field("Highlighted", Highlighted);
        v.Field("Pressed", Pressed);
        v.Field("Disabled", Disabled);
    }
    /// Clicks it as a player would: only when interactable and shown; true when it fired.
    bool Click();
    /// The text of the first Text on this object or below it ("" when none).
    std::string Label() const;
    static void DescribeMethods(MethodTable& t) { t.Add("Click", &Button::ClickByName); }

private:
    void ClickByName() { Click(); }
};

/// Phone-style stick: while dragged it feeds two axes of the input layer's touch source.
class Joystick final : public Component {
    TETHER_COMPONENT(Joystick)
public:
    std::string HorizontalAxis = "Horizontal";
    std::string VerticalAxis = "Vertical";
    /// How far the knob travels [reference px].
    float Radius = 80;
    void Describe(FieldVisitor& v) override {
        v.Field("HorizontalAxis", HorizontalAxis);
        v.Field("VerticalAxis", VerticalAxis);
        v.Field("Radius", Radius);
    }
    /// Current knob offset [-1..1 each].
    Vector2 Value;
    bool Dragging = false;
    void OnDisable() override;
};

/// An on-screen action button: held while pressed, it holds the named input button.
class TouchButton final : public Component {
    TETHER_COMPONENT(TouchButton)
public:
    std::string InputButton;
    void Describe(FieldVisitor& v) override { v.Field("InputButton", InputButton); }
    bool Held = false;
    void OnDisable() override;
};

/// A keyboard shortcut for an on-screen button: when the named input button goes down it clicks the
/// Button on its object, as a player's tap would (only while shown and interactable). One press
/// clicks at most one shortcut, so Escape that opens the pause panel does not also close it.
class ButtonShortcut final : public Component {
    TETHER_COMPONENT(ButtonShortcut)
public:
    std::string InputButton = "Pause";
    void Describe(FieldVisitor& v) override { v.Field("InputButton", InputButton); }
    void Update() override;
    /// Whether a shortcut already used this button's press in the current frame of world.
    static bool Consumed(const World& world, const std::string& inputButton);
};

void RegisterUiComponents();

}  // namespace engine
