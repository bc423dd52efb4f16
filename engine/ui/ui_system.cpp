/*
 * Turns the world's canvases into Dear ImGui draw commands, and the mouse into button clicks,
 * stick axes and held input buttons. Draw settles a release first, then gathers the shown
 * rectangles, finds the topmost control under the mouse, starts or continues a press, and paints
 * last, so the picture shows this frame's state. m_Pressed, m_Dragged and m_Held carry a press
 * from one frame to the next. SortedCanvases and Collect set the drawing order, and ShownButtons
 * reverses it so that Click meets the topmost button first. Click and ActivePanels work without an
 * ImGui context.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "engine/input/input_module.h"

namespace engine {

namespace {

bool Shown(const Object* o) { return o && o->ActiveInHierarchy(); }

// The nearest canvas, starting with the object itself, decides; canvases further up are not asked.
// An object under no canvas counts as not enabled.
bool CanvasEnabled(const Object* o) {
    for (const Object* p = o; p; p = p->Parent())
        if (auto* c = p->GetComponent<Canvas>()) return c->Enabled();
    return false;
}

// Lists a parent before its children, so children draw over it. An inactive object cuts off its
// whole subtree. Objects of nested canvases come along too, which is why SortedCanvases leaves
// those canvases out.
void Collect(Object* o, std::vector<Object*>& out) {
    if (!Shown(o)) return;
    out.push_back(o);
    for (Transform* c : o->GetTransform().Children()) Collect(c->GetObject(), out);
}

ImU32 ToImColor(const Color& c) {
    // Adding 0.5 rounds to the nearest step instead of cutting off: 0.5 becomes 128. The clamp
    // keeps a channel from spilling into its neighbour when packed.
    auto b = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Takes the sine and cosine ready-made, so a caller computes them once for all its points.
ImVec2 Rotate(ImVec2 p, ImVec2 c, float s, float co) {
    float dx = p.x - c.x, dy = p.y - c.y;
    return {c.x + dx * co - dy * s, c.y + dx * s + dy * co};
}

// An unknown name is drawn as a plain rectangle. Rotation acts on the star, heart, arrow and
// rectangle; "pause" and "lock" use neither rotation nor outline.
void DrawShape(ImDrawList* dl, const std::string& shape, const ScreenRect& r, ImU32 col, float rotationDeg,
               float outline, float scale) {
    ImVec2 mn{r.x, r.y}, mx{r.x + r.w, r.y + r.h};
    ImVec2 c{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    float rad = std::min(r.w, r.h) * 0.5f;
    float thick = outline * scale;
    if (shape == "circle") {
        // A stroke is centred on its radius, so pulling it in by half the thickness keeps it
        // inside: rad 50 and thick 10 cover 40 to 50 px.
        if (thick > 0) dl->AddCircle(c, rad - thick * 0.5f, col, 48, thick);
        else dl->AddCircleFilled(c, rad, col, 48);
    } else if (shape == "star" || shape == "heart" || shape == "arrow") {
        std::vector<ImVec2> pts;
        if (shape == "star") {
            for (int i = 0; i < 10; ++i) {
                float a = -kPi / 2 + i * kPi / 5;
                float rr = (i % 2 == 0) ? rad : rad * 0.45f;
                pts.push_back({c.x + std::cos(a) * rr, c.y + std::sin(a) * rr});
            }
        } else if (shape == "heart") {
            for (int i = 0; i < 40; ++i) {
                float t = i / 40.0f * 2 * kPi;
                float x = 16 * std::pow(std::sin(t), 3.0f);
                // The curve counts y upwards and reaches -17 at t = pi, so dividing by 17 puts the
                // lower tip exactly rad below the centre; the minus below flips it for the screen.
                float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
                pts.push_back({c.x + x / 17.0f * rad, c.y - y / 17.0f * rad});
            }
        } else {
            // Points right: the shaft fills the middle 40% of the height up to the centre, and the
            // head takes the right half. It uses width and height separately, so it stretches with
            // the rectangle.
            pts = {{mn.x, c.y - r.h * 0.2f}, {c.x, c.y - r.h * 0.2f}, {c.x, mn.y}, {mx.x, c.y},
                   {c.x, mx.y}, {c.x, c.y + r.h * 0.2f}, {mn.x, c.y + r.h * 0.2f}};
        }
        // Rotate turns clockwise for a positive angle because y points down, so the sign is
        // flipped to get the counter-clockwise turn that RectTransform promises.
        float s = std::sin(-rotationDeg * kDeg2Rad), co = std::cos(-rotationDeg * kDeg2Rad);
        for (auto& p : pts) p = Rotate(p, c, s, co);
        if (thick > 0) {
            dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), col, ImDrawFlags_Closed, thick);
        } else {
            // Fan from the centre: the star and heart are not convex.
            for (std::size_t i = 0; i < pts.size(); ++i)
                dl->AddTriangleFilled(c, pts[i], pts[(i + 1) % pts.size()], col);
        }
    } else if (shape == "pause") {
        // On a 100 px wide rectangle the bars run from 12 to 40 and from 60 to 88.
        float bw = r.w * 0.28f;
        dl->AddRectFilled({mn.x + r.w * 0.12f, mn.y + r.h * 0.1f}, {mn.x + r.w * 0.12f + bw, mx.y - r.h * 0.1f}, col, 2);
        dl->AddRectFilled({mx.x - r.w * 0.12f - bw, mn.y + r.h * 0.1f}, {mx.x - r.w * 0.12f, mx.y - r.h * 0.1f}, col, 2);
    } else if (shape == "lock") {
        dl->AddRectFilled({mn.x + r.w * 0.15f, c.y - r.h * 0.05f}, {mx.x - r.w * 0.15f, mx.y}, col, 4);
        // The ring's lower part runs into the body, which leaves the upper part as the shackle.
        dl->AddCircle({c.x, c.y - r.h * 0.1f}, r.w * 0.25f, col, 24, std::max(2.0f, r.w * 0.09f));
    } else {
        // Corners are 12 reference px but at most half the shorter side: at scale 1.5 that is 18
        // px, yet only 10 on a rectangle 20 px high.
        float rounding = shape == "rounded" ? std::min(12.0f * scale, rad) : 0.0f;
        if (rotationDeg != 0) {
            float s = std::sin(-rotationDeg * kDeg2Rad), co = std::cos(-rotationDeg * kDeg2Rad);
            // ImGui's quads have no corner rounding, so a turned rectangle gets square corners
            // even when the shape is "rounded".
            ImVec2 q[4] = {Rotate(mn, c, s, co), Rotate({mx.x, mn.y}, c, s, co), Rotate(mx, c, s, co),
                           Rotate({mn.x, mx.y}, c, s, co)};
            if (thick > 0) dl->AddQuad(q[0], q[1], q[2], q[3], col, thick);
            else dl->AddQuadFilled(q[0], q[1], q[2], q[3], col);
        } else if (thick > 0) {
            dl->AddRect(mn, mx, col, rounding, 0, thick);
        } else {
            dl->AddRectFilled(mn, mx, col, rounding);
        }
    }
}

void DrawImage(ImDrawList* dl, const Image& img, const ScreenRect& r, const Color& tint, float rotation, float scale) {
    ImU32 col = ToImColor(Multiply(img.Colour, tint));
    float f = std::clamp(img.FillAmount, 0.0f, 1.0f);
    // Without a fill method FillAmount has no effect, so even 0 draws the whole shape here; the
    // zero test below concerns real fills only.
    if (img.Fill == FillMethod::None || f >= 1.0f) {
        DrawShape(dl, img.Shape, r, col, rotation, img.Outline, scale);
        return;
    }
    if (f <= 0.0f) return;
    if (img.Fill == FillMethod::Radial) {
        ImVec2 c{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
        float rad = std::min(r.w, r.h) * 0.5f;
        dl->PathLineTo(c);
        // Starts at the top and runs clockwise: 0.25 fills the upper right quarter. A radial fill
        // is a plain pie and does not use the image's shape, outline or rotation.
        dl->PathArcTo(c, rad, -kPi / 2, -kPi / 2 + f * 2 * kPi, 48);
        dl->PathFillConvex(col);
        return;
    }
    ImVec2 clipMin{r.x, r.y}, clipMax{r.x + r.w, r.y + r.h};
    // The shape is drawn at full size and cut off, not squeezed: 0.3 of a 200 px bar shows its
    // left 60 px.
    if (img.Fill == FillMethod::Horizontal) clipMax.x = r.x + r.w * f;
    else clipMin.y = r.y + r.h * (1.0f - f);  // vertical fills grow upwards
    // Passing true intersects with the clip already in force, so a fill cannot draw outside it.
    // Each push needs the pop below.
    dl->PushClipRect(clipMin, clipMax, true);
    DrawShape(dl, img.Shape, r, col, rotation, img.Outline, scale);
    dl->PopClipRect();
}

void DrawText(ImDrawList* dl, const Text& t, const ScreenRect& r, float scale) {
    if (t.Value.empty()) return;
    // The interface's own face follows ImGui's font in the atlas when the render layer loaded one.
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ImFont* font = atlas->Fonts.Size > 1 ? atlas->Fonts[1] : ImGui::GetFont();
    float size = t.FontSize * scale;
    // Wrap inside the rectangle, aligned as asked, centred vertically.
    ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, r.w, t.Value.c_str());
    // Text taller than the rectangle makes this offset negative and so sticks out equally above
    // and below.
    float y = r.y + (r.h - extent.y) * 0.5f;
    const char* text = t.Value.c_str();
    const char* end = text + t.Value.size();
    ImU32 col = ToImColor(t.Colour);
    // The shadow fades with the text: at alpha 0.5 it is 80 instead of 160.
    ImU32 shadow = IM_COL32(0, 0, 0, static_cast<int>(160 * std::clamp(t.Colour.a, 0.0f, 1.0f)));
    while (text < end) {
        // The wrap function wants a factor, not a size: a face loaded at 36 px and drawn at 24
        // gives about 0.67.
        const char* lineEnd = font->CalcWordWrapPositionA(size / font->FontSize, text, end, r.w);
        // When not even one character fits, take one byte anyway; otherwise text would not advance
        // and the loop would not end.
        if (lineEnd == text) ++lineEnd;
        // The wrap position can lie beyond a newline, so the line is cut at the first one.
        const char* nl = static_cast<const char*>(memchr(text, '\n', static_cast<std::size_t>(lineEnd - text)));
        if (nl) lineEnd = nl;
        ImVec2 lw = font->CalcTextSizeA(size, FLT_MAX, 0, text, lineEnd);
        float x = r.x;
        if (t.Align == TextAlign::Center) x = r.x + (r.w - lw.x) * 0.5f;
        else if (t.Align == TextAlign::Right) x = r.x + r.w - lw.x;
        dl->AddText(font, size, {x + 1.5f * scale, y + 1.5f * scale}, shadow, text, lineEnd);
        dl->AddText(font, size, {x, y}, col, text, lineEnd);
        // Bold is a second pass slightly to the right, which thickens the strokes without needing
        // another face.
        if (t.Bold) dl->AddText(font, size, {x + 0.8f * scale, y}, col, text, lineEnd);
        y += size;
        // The break itself and any blanks after it are skipped, so they do not push the next line
        // out of alignment. A run of newlines counts as one break.
        text = lineEnd;
        while (text < end && (*text == ' ' || *text == '\n')) ++text;
    }
}

}  // namespace

// Disabled canvases are included, so callers test Enabled themselves.
std::vector<Canvas*> UISystem::SortedCanvases(World& world) const {
    auto canvases = world.FindObjectsOfType<Canvas>();
    // Nested canvases draw with their parent.
    std::erase_if(canvases, [](Canvas* c) {
        for (Object* p = c->GetObject()->Parent(); p; p = p->Parent())
            if (p->GetComponent<Canvas>()) return true;
        return false;
    });
    // A stable sort keeps canvases of equal SortOrder in the order they were found, so they do not
    // swap places through sorting.
    std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->SortOrder < b->SortOrder; });
    return canvases;
}

// Buttons that are not interactable are listed too; Click filters them out.
std::vector<Button*> UISystem::ShownButtons(World& world) const {
    std::vector<Button*> out;
    auto canvases = SortedCanvases(world);
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        if (!(*it)->Enabled()) continue;
        std::vector<Object*> objects;
        Collect((*it)->GetObject(), objects);
        // Later objects draw on top: list them first.
        for (auto o = objects.rbegin(); o != objects.rend(); ++o)
            if (auto* b = (*o)->GetComponent<Button>(); b && b->Enabled()) out.push_back(b);
    }
    return out;
}

// A path takes precedence and the label is then ignored. With a label, the topmost match wins: of
// two "OK" buttons on canvases of order 0 and 10, the one on 10 is clicked.
bool UISystem::Click(World& world, const std::string& path, const std::string& label) {
    if (!path.empty()) {
        Object* o = world.Find(path);
        // Button::Click checks the button and its object but not the canvas, so that is tested
        // here.
        if (!o || !CanvasEnabled(o)) return false;
        auto* b = o->GetComponent<Button>();
        return b && b->Click();
    }
    for (Button* b : ShownButtons(world))
        if (b->Interactable && b->Label() == label) return b->Click();
    return false;
}

// Only direct children of outermost, enabled canvases count as panels; they are listed from the
// bottom canvas to the top one.
std::vector<std::string> UISystem::ActivePanels(World& world) const {
    std::vector<std::string> out;
    for (Canvas* c : SortedCanvases(world)) {
        if (!c->Enabled()) continue;
        for (Transform* child : c->GetTransform().Children())
            if (child->GetObject()->ActiveInHierarchy()) out.push_back(child->GetObject()->Path());
    }
    return out;
}

// Needs an ImGui frame in progress. It paints on the background list, beneath ImGui's own windows,
// and does nothing without a context.
void UISystem::Draw(World& world) {
    if (!ImGui::GetCurrentContext()) return;
    ImGuiIO& io = ImGui::GetIO();
    SetScreenSize(io.DisplaySize.x, io.DisplaySize.y);
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const float scale = RectTransform::ScaleFor(m_Width, m_Height);
    const ImVec2 mouse = io.MousePos;
    // False while an ImGui window uses the mouse. That blocks new presses and highlights, but a
    // drag already begun goes on and a release is still handled.
    const bool pointerFree = !io.WantCaptureMouse;
    auto* input = world.GetSystem<InputModule>();

    // Release what was held when the pointer let go.
    if (!io.MouseDown[0]) {
        // A button fires on release, and only with the pointer still over it, so sliding off
        // cancels. This comes before the objects are gathered, so a panel the click opens or hides
        // is already right in this frame.
        if (Button* b = m_Pressed.Get()) {
            auto* rt = b->GetObject()->GetComponent<RectTransform>();
            if (rt && rt->ScreenRectOn(m_Width, m_Height).Contains(mouse.x, mouse.y)) b->Click();
        }
        m_Pressed = nullptr;
        if (Joystick* j = m_Dragged.Get()) {
            j->Dragging = false;
            j->Value = {};
            if (input) {
                input->Input().SetAxis(input->TouchSource(), j->HorizontalAxis, 0);
                input->Input().SetAxis(input->TouchSource(), j->VerticalAxis, 0);
            }
        }
        m_Dragged = nullptr;
        if (TouchButton* t = m_Held.Get()) {
            t->Held = false;
            if (input) input->Input().SetButton(input->TouchSource(), t->InputButton, false);
        }
        m_Held = nullptr;
    }

    m_PointerOver = false;
    Object* hovered = nullptr;
    auto canvases = SortedCanvases(world);
    // Painting reuses these rectangles, so what is drawn matches what the pointer was tested
    // against.
    std::vector<std::pair<Object*, ScreenRect>> drawn;
    for (Canvas* canvas : canvases) {
        if (!canvas->Enabled()) continue;
        std::vector<Object*> objects;
        Collect(canvas->GetObject(), objects);
        for (Object* o : objects) {
            auto* rt = o->GetComponent<RectTransform>();
            // Without a RectTransform an object is neither drawn nor hit, but its children are, as
            // the list is flat.
            if (!rt) continue;
            ScreenRect r = rt->ScreenRectOn(m_Width, m_Height);
            drawn.emplace_back(o, r);
            // Images and texts on top do not block the pointer. A disabled control does, so a
            // press on it does not reach one beneath.
            if ((o->GetComponent<Button>() || o->GetComponent<Joystick>() || o->GetComponent<TouchButton>()) &&
                r.Contains(mouse.x, mouse.y))
                hovered = o;  // the last one drawn is on top
        }
    }
    m_PointerOver = hovered != nullptr && pointerFree;

    // MouseClicked holds only in the frame the button goes down, so sliding onto a control with
    // the mouse held starts nothing.
    if (pointerFree && io.MouseClicked[0] && hovered) {
        if (auto* b = hovered->GetComponent<Button>(); b && b->Interactable && b->Enabled()) m_Pressed = b;
        if (auto* j = hovered->GetComponent<Joystick>(); j && j->Enabled()) m_Dragged = j;
        if (auto* t = hovered->GetComponent<TouchButton>(); t && t->Enabled()) {
            m_Held = t;
            t->Held = true;
            if (input) input->Input().SetButton(input->TouchSource(), t->InputButton, true);
        }
    }
    // Follows the press above, so the stick answers in the same frame. The pointer may leave the
    // rectangle without ending the drag.
    if (Joystick* j = m_Dragged.Get(); j && io.MouseDown[0]) {
        auto* rt = j->GetObject()->GetComponent<RectTransform>();
        if (rt) {
            ScreenRect r = rt->ScreenRectOn(m_Width, m_Height);
            Vector2 c = r.Center();
            // With Radius 80 and scale 1.5, full travel is 120 px. A pointer 160 px right and 120
            // px above the centre gives (1.33, 1), shortened below to (0.8, 0.6): the direction
            // stays and the length is capped at 1.
            Vector2 d{(mouse.x - c.x) / (j->Radius * scale), -(mouse.y - c.y) / (j->Radius * scale)};
            if (d.Magnitude() > 1.0f) d = d.Normalized();
            j->Value = d;
            j->Dragging = true;
            if (input) {
                input->Input().SetAxis(input->TouchSource(), j->HorizontalAxis, d.x);
                input->Input().SetAxis(input->TouchSource(), j->VerticalAxis, d.y);
            }
        }
    }

    for (auto& [o, r] : drawn) {
        auto* rt = o->GetComponent<RectTransform>();
        Color tint = Color::White();
        auto* button = o->GetComponent<Button>();
        if (button) {
            // The order matters: a pressed button keeps its Pressed colour even when the pointer
            // has slid off it.
            if (!button->Interactable) tint = button->Disabled;
            else if (m_Pressed.Get() == button) tint = button->Pressed;
            else if (hovered == o && pointerFree) tint = button->Highlighted;
            else tint = button->Normal;
        }
        // The tint is softened so the image keeps its own colour: Normal's red of 0.15 multiplies
        // by 0.66. Alpha is applied in full.
        if (auto* img = o->GetComponent<Image>(); img && img->Enabled()) {
            // A button tints its image towards its state colour.
            Color t = button ? Color{0.6f + 0.4f * tint.r, 0.6f + 0.4f * tint.g, 0.6f + 0.4f * tint.b, tint.a} : tint;
            DrawImage(dl, *img, r, t, rt->Rotation, scale);
        } else if (button) {
            DrawShape(dl, "rounded", r, ToImColor(tint), rt->Rotation, 0, scale);
        }
        if (auto* j = o->GetComponent<Joystick>(); j && j->Enabled()) {
            Vector2 c = r.Center();
            float rad = std::min(r.w, r.h) * 0.5f;
            dl->AddCircleFilled({c.x, c.y}, rad, IM_COL32(20, 24, 32, 110), 48);
            dl->AddCircle({c.x, c.y}, rad, IM_COL32(255, 255, 255, 90), 48, 2.0f * scale);
            // Reverses the drag calculation, so the knob stays under the pointer until it reaches
            // full travel.
            ImVec2 knob{c.x + j->Value.x * j->Radius * scale, c.y - j->Value.y * j->Radius * scale};
            dl->AddCircleFilled(knob, rad * 0.42f, IM_COL32(230, 235, 245, j->Dragging ? 230 : 170), 32);
        }
        // The disc stands in only where there is no Image component at all; a disabled one also
        // suppresses it.
        if (auto* t = o->GetComponent<TouchButton>(); t && t->Enabled() && !o->GetComponent<Image>()) {
            Vector2 c = r.Center();
            dl->AddCircleFilled({c.x, c.y}, std::min(r.w, r.h) * 0.5f,
                                t->Held ? IM_COL32(40, 140, 230, 220) : IM_COL32(20, 24, 32, 140), 40);
        }
        // Text comes last, so it lies over the image or button on the same object.
        if (auto* text = o->GetComponent<Text>(); text && text->Enabled()) DrawText(dl, *text, r, scale);
    }
}

}  // namespace engine
