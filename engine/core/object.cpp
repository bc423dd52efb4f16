/*
 * Holds an object's components, its place in the hierarchy's active state and its calls by method
 * name. Both ways of adding a component end in Attach, which links it to the object and, unless
 * m_Constructing is set, passes it to the world. Active state runs downward: SetActive changes the
 * object's own flag, and RefreshHierarchyActive combines it with the parent's result and carries a
 * change on to the children.
 */
#include "engine/core/object.h"

#include "engine/core/world.h"
#include "engine/log/log.h"

namespace engine {

Object::Object(World& world, std::string name)
    : m_World(&world), m_Name(std::move(name)), m_Anchor(std::make_shared<Anchor>()) {
    m_Anchor->target = this;
}

// The anchor is shared and may outlive the object, so clearing target is how its remaining holders
// learn that the object is gone.
Object::~Object() { m_Anchor->target = nullptr; }

void Object::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log().warn("layer {} of '{}' is outside 0..31; kept {}", layer, m_Name, m_Layer);
        return;
    }
    m_Layer = layer;
}

Object* Object::Parent() const {
    Transform* p = m_Transform->Parent();
    return p ? p->GetObject() : nullptr;
}

std::string Object::Path() const {
    std::string path = m_Name;
    for (Object* p = Parent(); p; p = p->Parent()) path = p->m_Name + "/" + path;
    return path;
}

void Object::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->m_Object = this;
    c->m_Callbacks = c->Type().callbacks;
    m_Components.push_back(std::move(component));
    // GetComponent remembers misses too; without this, a type looked up before it was added would
    // still come back as nullptr.
    ForgetLookups();
    if (auto* t = dynamic_cast<Transform*>(c)) m_Transform = t;
    if (!m_Constructing) m_World->RefreshLive(c);
}

Component* Object::AddComponent(const ComponentType& type) {
    if (!type.create) throw std::logic_error("component type " + type.name + " cannot be created");
    auto c = type.create();
    Component* raw = c.get();
    Attach(std::move(c));
    return raw;
}

Component* Object::GetComponentByTypeName(std::string_view typeName) const {
    for (const auto& c : m_Components)
        if (!c->m_Destroyed && c->Type().name == typeName) return c.get();
    return nullptr;
}

void Object::SetActive(bool active) {
    if (m_ActiveSelf == active) return;
    m_ActiveSelf = active;
    RefreshHierarchyActive();
}

void Object::RefreshHierarchyActive() {
    Object* parent = Parent();
    bool now = m_ActiveSelf && !m_Template && !m_Destroyed && (parent ? parent->m_ActiveInHierarchy : true);
    // Children depend on this object only through this value, so if it is unchanged the subtree
    // needs no visit.
    if (now == m_ActiveInHierarchy) return;
    m_ActiveInHierarchy = now;
    if (!m_Constructing) m_World->OnObjectActiveChanged(this);
    // Children copy the vector: callbacks may re-parent.
    std::vector<Transform*> children = m_Transform->Children();
    for (Transform* child : children) child->GetObject()->RefreshHierarchyActive();
}

void Object::SendMessage(NameId message, const std::any* arg) const {
    // Index loop: a receiver may add components to this object.
    for (std::size_t i = 0; i < m_Components.size(); ++i) {
        // Growing the vector moves the owning pointers, not the components, so c stays valid if
        // the call adds one.
        Component* c = m_Components[i].get();
        if (c->m_Destroyed) continue;
        const MethodEntry* entry = c->Type().methods.Find(message);
        if (!entry) continue;
        try {
            entry->call(*c, arg);
        } catch (const std::exception& e) {
            // A receiver that throws a std::exception is reported and the loop goes on to the next
            // component.
            m_World->ReportComponentFault(c, NameOf(message), e.what());
        }
    }
}

void Object::BroadcastMessage(std::string_view message) const {
    NameId id = InternName(message);
    SendMessage(id, nullptr);
    std::vector<Transform*> children = m_Transform->Children();
    for (Transform* child : children) child->GetObject()->BroadcastMessage(message);
}

}  // namespace engine
