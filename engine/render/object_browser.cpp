/*
 * Draws a debug window with the scene's object tree above and the selected object's details below.
 * Draw runs once per ImGui frame: it prints world statistics, walks the root objects through the
 * recursive Tree, then hands the selection to Details. The two halves share only m_Selected, which
 * Tree sets on a click, so a click shows its details in the same frame. ImGui's push and pop,
 * begin and end calls must stay paired on every path.
 */
#include "engine/render/object_browser.h"

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "imgui.h"

namespace engine {

namespace {

// A field that points at another object shows that object's path in the scene.
struct PathReferences final : SaveContext {
    Json Reference(const Object* target) const override { return target ? Json(target->Path()) : Json(nullptr); }
};

std::string ValueText(const FieldRef& field) {
    static const PathReferences references;
    std::string text = FieldText(field, references);
    constexpr std::size_t kLongest = 96;
    // The limit counts bytes before the dots are added: a text of 100 becomes 96 plus three dots,
    // 99 in all.
    if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
    return text;
}

void Vector(const char* label, const Vector3& v) {
    ImGui::Text("%-9s %8.2f %8.2f %8.2f", label, static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
}

}  // namespace

void ObjectBrowser::Tree(Object* o) {
    const auto& children = o->GetTransform().Children();
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (children.empty()) flags |= ImGuiTreeNodeFlags_Leaf;
    if (m_Selected.Get() == o) flags |= ImGuiTreeNodeFlags_Selected;
    const bool inactive = !o->ActiveInHierarchy();
    if (inactive) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // The object's address is the ImGui id, so siblings with equal names open and close
    // separately. The name goes through "%s" so that a percent sign in it is not read as a format.
    const bool open = ImGui::TreeNodeEx(o, flags, "%s", o->Name().c_str());
    if (inactive) ImGui::PopStyleColor();
    // Refers to the last item drawn, so it has to come before the children are drawn.
    if (ImGui::IsItemClicked()) m_Selected = o;
    if (!open) return;
    for (Transform* child : children) Tree(child->GetObject());
    ImGui::TreePop();
}

void ObjectBrowser::Details(Object& o) {
    ImGui::TextUnformatted(o.Path().c_str());
    ImGui::Text("active %s (self %s)  tag %s  layer %d", o.ActiveInHierarchy() ? "yes" : "no",
                o.ActiveSelf() ? "yes" : "no", o.Tag().c_str(), o.Layer());
    const Transform& t = o.GetTransform();
    Vector("position", t.Position());
    Vector("rotation", t.EulerAngles());
    Vector("scale", t.LossyScale());
    const auto& components = o.Components();
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        // The transform is left out because its values are already printed above.
        if (c->IsDestroyed() || c == &o.GetTransform()) continue;
        // Two components of one type have the same header text; the index keeps their ids apart.
        ImGui::PushID(static_cast<int>(i));
        const std::string header = c->Type().name + (c->Enabled() ? "" : "  (disabled)");
        if (ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
            for (const FieldRef& f : DescribedFields(*c)) {
                ImGui::TextUnformatted(f.name.c_str());
                ImGui::SameLine(170.0f);
                if (f.ops->kind == FieldKind::Color) {
                    // The cast is valid only because the field's kind was checked to be Color just
                    // before.
                    const Color& col = *static_cast<const Color*>(f.value);
                    ImGui::ColorButton("##colour", ImVec4(col.r, col.g, col.b, col.a), ImGuiColorEditFlags_NoTooltip,
                                       ImVec2(14, 14));
                    ImGui::SameLine();
                }
                ImGui::TextUnformatted(ValueText(f).c_str());
            }
        }
        ImGui::PopID();
    }
}

void ObjectBrowser::Draw(World& world) {
    if (!Open) return;
    ImGui::SetNextWindowPos(ImVec2(12, 12), ImGuiCond_FirstUseEver);
    // Leaves the 12 pixel margin at top and bottom: a display 600 high gives 576, while one 1080
    // high is capped at 620.
    const float room = ImGui::GetIO().DisplaySize.y - 24.0f;
    ImGui::SetNextWindowSize(ImVec2(480, room < 620.0f ? room : 620.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.85f);
    // Begin returns false when the window is collapsed or hidden, and End is still required then.
    // The close button clears Open through the pointer.
    if (!ImGui::Begin("Objects", &Open)) {
        ImGui::End();
        return;
    }
    const GameTime& time = world.Time();
    ImGui::Text("scene %d '%s'   %zu objects   %.0f fps", world.ActiveSceneBuildIndex(), world.ActiveSceneName().c_str(),
                world.ObjectCount(), static_cast<double>(ImGui::GetIO().Framerate));
    ImGui::Text("time %.2f s   scale %.2f   frame %lld   faults %d", time.time, static_cast<double>(time.timeScale),
                static_cast<long long>(time.frameCount), world.ComponentFaults());
    ImGui::BeginChild("objects", ImVec2(0, ImGui::GetContentRegionAvail().y * 0.42f), true);
    for (Object* root : world.RootObjects())
        if (!root->IsTemplate() && !root->IsDestroyed()) Tree(root);
    ImGui::EndChild();
    ImGui::BeginChild("details", ImVec2(0, 0), false);
    // The handle is resolved anew in each frame and may give null, so no object pointer is kept
    // between frames.
    if (Object* selected = m_Selected.Get()) Details(*selected);
    else ImGui::TextDisabled("select an object");
    ImGui::EndChild();
    ImGui::End();
}

}  // namespace engine
