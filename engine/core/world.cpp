/*
 * Owns the world's objects and carries them from creation to tear-down. New objects are appended
 * to m_Objects and remember their slot; destruction empties the slot, so scans must skip null
 * entries. Content and clones are built with callbacks held back, then FinishConstruction settles
 * the active flags and runs the lifecycle from the root down. Destroy only queues a request, while
 * DestroyNow does the work: children first, then components, then the object itself.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "engine/log/log.h"

// The world's objects: making, cloning, destroying and finding them. The frame is in
// world_frame.cpp, scenes in world_scenes.cpp.

namespace engine {

World::World() = default;

World::~World() {
    m_TearingDown = true;
    AbandonPendingLoad();
    ReapJobs(true);
    // Destroying the roots is enough, as each takes its children along. This happens before the
    // systems are freed, so OnDisable and OnDestroy can still reach them.
    for (auto& o : m_Objects)
        if (o && !o->Parent()) DestroyNow(o.get());
    m_Objects.clear();
    m_Systems.clear();
    m_SystemIndex.clear();
    m_SystemSlots.clear();
}

// The fault is counted even without a component; its name and path are then logged as "?".
void World::ReportComponentFault(const Component* component, std::string_view callback, const char* what) {
    ++m_ComponentFaults;
    const Object* o = component ? component->GetObject() : nullptr;
    Log().error("{} on '{}' failed in {}: {}", component ? component->Type().name : std::string("?"),
                o ? o->Path() : std::string("?"), callback, what);
}

// --- Objects ---------------------------------------------------------------------------

Object* World::NewObject(std::string name, Transform* parent, bool constructing) {
    auto owned = std::unique_ptr<Object>(new Object(*this, std::move(name)));
    // Raised before use, so the first id is 1 and 0 is not handed out.
    owned->m_Id = ++m_LastObjectId;
    Object* o = owned.get();
    o->m_Constructing = constructing;
    // DestroyNow finds the slot through this index, so code that moves entries of m_Objects must
    // update it.
    o->m_WorldIndex = m_Objects.size();
    m_Objects.push_back(std::move(owned));
    ++m_ObjectCount;
    o->AddComponent<Transform>();
    if (parent) {
        // Linked by hand, not through SetParent, so the local placement keeps its defaults and the
        // object appears at its parent.
        o->m_Transform->m_Parent = parent;
        parent->m_Children.push_back(o->m_Transform);
        if (parent->GetObject()->m_Persistent) o->m_Persistent = true;
    }
    o->RefreshHierarchyActive();
    return o;
}

Object* World::CreateObject(std::string name) { return NewObject(std::move(name), nullptr, false); }

Object* World::CreateObjectUnderConstruction(std::string name, Transform* parent) {
    return NewObject(std::move(name), parent, true);
}

void World::FinishConstruction(Object* root) {
    // Settle the active flags with callbacks held back, then run the lifecycle top-down.
    std::vector<Object*> tree;
    auto collect = [&](auto& self, Object* o) -> void {
        tree.push_back(o);
        for (Transform* c : o->m_Transform->Children()) self(self, c->GetObject());
    };
    // Collects parents before their children; the loops below depend on that order.
    collect(collect, root);
    for (Object* o : tree) o->m_Constructing = true;
    for (Object* o : tree) {
        Object* parent = o->Parent();
        // The parent's flag is already final here. Under an active root, an inactive child makes
        // its own children inactive too, whatever their m_ActiveSelf says.
        o->m_ActiveInHierarchy = o->m_ActiveSelf && !o->m_Template && (parent ? parent->m_ActiveInHierarchy : true);
    }
    // Cleared across the whole tree before the first callback, so a callback that reaches another
    // object of the tree finds it out of construction as well.
    for (Object* o : tree) o->m_Constructing = false;
    ActivateTree(root);
}

void World::ActivateTree(Object* root) {
    if (root->m_Destroyed) return;
    if (root->m_ActiveInHierarchy) {
        // Index and size are read anew each round, so a component added by a callback is visited
        // too.
        for (std::size_t i = 0; i < root->m_Components.size(); ++i) RefreshLive(root->m_Components[i].get());
    }
    std::vector<Transform*> children = root->m_Transform->Children();
    for (Transform* c : children) ActivateTree(c->GetObject());
}

void World::MakeTemplate(Object* root) {
    root->m_Template = true;
    root->m_Persistent = true;
    for (Transform* c : root->m_Transform->Children()) MakeTemplate(c->GetObject());
    root->RefreshHierarchyActive();
}

void World::DontDestroyOnLoad(Object* object) {
    if (!object) return;
    // Marking starts at the root, so passing a child also keeps its parents and siblings.
    Object* root = object->GetTransform().Root()->GetObject();
    auto mark = [](auto& self, Object* o) -> void {
        o->m_Persistent = true;
        for (Transform* c : o->m_Transform->Children()) self(self, c->GetObject());
    };
    mark(mark, root);
}

namespace {
// Translates references while fields are copied: a pointer into the cloned tree becomes its copy,
// a pointer to anything outside stays as it is, and null stays null.
struct CloneMap final : CloneContext {
    std::unordered_map<const Object*, Object*> objects;
    std::unordered_map<const Component*, Component*> components;
    Object* Remap(Object* original) const override {
        if (!original) return nullptr;
        auto it = objects.find(original);
        return it == objects.end() ? original : it->second;
    }
    Component* Remap(Component* original) const override {
        if (!original) return nullptr;
        auto it = components.find(original);
        return it == components.end() ? original : it->second;
    }
};
}  // namespace

// Copies the structure only: objects, placement, components and their enabled flags. Described
// fields wait for CloneUnderConstruction, since a field may point to an object that has no copy
// yet.
Object* World::CloneTree(const Object& original, Transform* parent,
                         std::vector<std::pair<const Object*, Object*>>& objects,
                         std::vector<std::pair<const Component*, Component*>>& components) {
    Object* copy = NewObject(original.m_Name, parent, true);
    copy->m_Tag = original.m_Tag;
    copy->m_Layer = original.m_Layer;
    copy->m_ActiveSelf = original.m_ActiveSelf;
    const Transform& st = *original.m_Transform;
    copy->m_Transform->m_LocalPosition = st.m_LocalPosition;
    copy->m_Transform->m_LocalRotation = st.m_LocalRotation;
    copy->m_Transform->m_LocalScale = st.m_LocalScale;
    // A new transform starts out dirty; clearing the flag lets MarkDirty go through and count the
    // change.
    copy->m_Transform->m_Dirty = false;
    copy->m_Transform->MarkDirty();
    objects.emplace_back(&original, copy);
    // Paired by hand, because NewObject already made the Transform and the loop below skips it.
    components.emplace_back(original.m_Transform, copy->m_Transform);
    for (const auto& c : original.m_Components) {
        if (c.get() == original.m_Transform || c->m_Destroyed) continue;
        Component* cc = copy->AddComponent(c->Type());
        cc->m_Enabled = c->m_Enabled;
        components.emplace_back(c.get(), cc);
    }
    for (Transform* child : st.Children()) CloneTree(*child->GetObject(), copy->m_Transform, objects, components);
    return copy;
}

Object* World::CloneUnderConstruction(const Object& original, Transform* parent) {
    std::vector<std::pair<const Object*, Object*>> objects;
    std::vector<std::pair<const Component*, Component*>> components;
    Object* root = CloneTree(original, parent, objects, components);
    CloneMap map;
    for (auto& [a, b] : objects) map.objects[a] = b;
    for (auto& [a, b] : components) map.components[a] = b;
    // By now each copied object and component is in the map, so a reference to something further
    // down the tree resolves to its copy.
    for (auto& [src, dst] : components) {
        auto sf = DescribedFields(const_cast<Component&>(*src));
        auto df = DescribedFields(*dst);
        CopyFields(sf, df, map, src->Type().name);
    }
    // A clone of a template is a scene object.
    auto unmark = [](auto& self, Object* o) -> void {
        o->m_Template = false;
        // Taken from the new parent, not from the original: a template is persistent, but its
        // clone at the scene root is not.
        o->m_Persistent = o->Parent() ? o->Parent()->m_Persistent : false;
        for (Transform* c : o->m_Transform->Children()) self(self, c->GetObject());
    };
    unmark(unmark, root);
    return root;
}

Object* World::Instantiate(const Object& original, Transform* parent) {
    Object* root = CloneUnderConstruction(original, parent);
    FinishConstruction(root);
    return root;
}

Object* World::Instantiate(const Object& original, const Vector3& position, const Quaternion& rotation,
                           Transform* parent) {
    // Placed before activation so Awake and OnEnable see the final placement.
    Object* root = CloneUnderConstruction(original, parent);
    // Both are world values even under a parent; the setters convert them to local ones.
    root->m_Transform->SetPositionAndRotation(position, rotation);
    FinishConstruction(root);
    return root;
}

void World::Destroy(Object* object, float delay) {
    if (!object || object->m_Destroyed) return;
    if (delay > 0.0f) {
        // Due on the scaled clock: a delay of 2 requested at time 10.5 falls due at 12.5. The
        // queued flag stays clear, so a later call without delay can still overtake this one.
        m_DelayedDestroys.push_back({Handle<Object>(object), m_Time.time + static_cast<double>(delay)});
        return;
    }
    if (object->m_DestroyQueued) return;
    // Makes repeated requests before the queue is handled add just one entry.
    object->m_DestroyQueued = true;
    m_DestroyQueue.emplace_back(object);
}

void World::DestroyImmediate(Object* object) {
    if (object && !object->m_Destroyed) DestroyNow(object);
}

void World::Destroy(Component* component) {
    if (!component || component->m_Destroyed || component->m_RemovalQueued) return;
    // Other code uses m_Transform without a null check, so an object may not lose it.
    if (dynamic_cast<Transform*>(component)) {
        Log().warn("a Transform cannot be removed from '{}'", component->GetObject()->Name());
        return;
    }
    component->m_RemovalQueued = true;
    m_ComponentRemovals.emplace_back(component);
}

void World::DestroyComponentNow(Component* c) {
    if (c->m_Destroyed) return;
    if (c->m_Live) {
        // The flag and the three dispatch lists are cleared before OnDisable, so a nested call for
        // this component does not run OnDisable again.
        c->m_Live = false;
        for (int l = 0; l < 3; ++l) RemoveFromList(l, c);
        Guarded(c, "OnDisable", [&] { c->OnDisable(); });
    }
    c->StopAllSequences();
    // A component that never had Awake goes without OnDestroy.
    if (c->m_Awoken) {
        Guarded(c, "OnDestroy", [&] { c->OnDestroy(); });
    }
    c->StopAllSequences();  // OnDestroy may have started one
    c->m_Destroyed = true;
    if (c->m_Object) c->m_Object->ForgetLookups();
    if (c->m_StartQueued) {
        auto it = std::find(m_PendingStart.begin(), m_PendingStart.end(), c);
        // Nulled, not erased, so the other entries keep their positions.
        if (it != m_PendingStart.end()) *it = nullptr;
        c->m_StartQueued = false;
    }
    // Cleared after the callbacks, which therefore still run with the anchor pointing at the
    // component.
    c->m_Anchor->target = nullptr;
}

void World::DestroyNow(Object* o) {
    if (o->m_Destroyed) return;
    // Set before any callback, so a nested call for the same object returns at once.
    o->m_Destroyed = true;
    // A copy is needed because each child erases itself from the parent's list as it goes.
    std::vector<Transform*> children = o->m_Transform->Children();
    for (Transform* child : children) DestroyNow(child->GetObject());
    // Runs in reverse order of adding, so the Transform, which NewObject adds first, goes last.
    for (std::size_t i = o->m_Components.size(); i-- > 0;) {
        // A callback may have shortened the list, so the index is checked again.
        if (i < o->m_Components.size()) DestroyComponentNow(o->m_Components[i].get());
    }
    o->m_ActiveInHierarchy = false;
    o->m_Anchor->target = nullptr;
    if (Transform* parent = o->m_Transform->m_Parent) {
        auto& siblings = parent->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), o->m_Transform), siblings.end());
        o->m_Transform->m_Parent = nullptr;
    }
    o->m_Transform->m_Children.clear();
    std::size_t index = o->m_WorldIndex;
    assert(index < m_Objects.size() && m_Objects[index].get() == o);
    // Frees the object, so o must not be used after this. The empty slot keeps the other objects'
    // m_WorldIndex values valid.
    m_Objects[index].reset();
    m_ObjectsHaveHoles = true;
    --m_ObjectCount;
}

// The destroyed check matters during tear-down: an object is flagged before its callbacks run and
// leaves its slot only after them.
std::vector<Object*> World::Objects() const {
    std::vector<Object*> out;
    out.reserve(m_ObjectCount);
    for (const auto& o : m_Objects)
        if (o && !o->m_Destroyed) out.push_back(o.get());
    return out;
}

std::vector<Object*> World::RootObjects() const {
    std::vector<Object*> out;
    for (const auto& o : m_Objects)
        if (o && !o->m_Destroyed && !o->m_Template && !o->Parent()) out.push_back(o.get());
    return out;
}

namespace {
// For "A/B/C", A must name a root and Transform::Find receives "B/C". Root names may repeat, so
// when a root lacks the path, or leads to an inactive object while activeOnly is set, the next one
// is tried.
Object* FindByPath(const std::vector<std::unique_ptr<Object>>& objects, std::string_view path, bool activeOnly) {
    std::size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (const auto& o : objects) {
        if (!o || o->IsDestroyed() || o->IsTemplate() || o->Parent() || o->Name() != rootName) continue;
        if (slash == std::string_view::npos) {
            if (!activeOnly || o->ActiveInHierarchy()) return o.get();
            continue;
        }
        if (Transform* t = o->GetTransform().Find(path.substr(slash + 1))) {
            if (!activeOnly || t->GetObject()->ActiveInHierarchy()) return t->GetObject();
        }
    }
    return nullptr;
}
}  // namespace

// A plain name matches at any depth, whereas a path must begin at a root.
Object* World::Find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) return FindByPath(m_Objects, nameOrPath, true);
    for (const auto& o : m_Objects)
        if (o && !o->m_Destroyed && o->m_ActiveInHierarchy && o->m_Name == nameOrPath) return o.get();
    return nullptr;
}

Object* World::FindIncludingInactive(std::string_view path) const {
    if (path.find('/') != std::string_view::npos) return FindByPath(m_Objects, path, false);
    // Inactive objects pass here, so templates have to be excluded by name of their flag; Find
    // needs only the active check.
    for (const auto& o : m_Objects)
        if (o && !o->m_Destroyed && !o->m_Template && o->m_Name == path) return o.get();
    return nullptr;
}

// Scans in slot order, so the earliest created active match wins.
Object* World::FindWithTag(std::string_view tag) const {
    for (const auto& o : m_Objects)
        if (o && !o->m_Destroyed && o->m_ActiveInHierarchy && o->m_Tag == tag) return o.get();
    return nullptr;
}

// Gives an empty list when nothing matches. The pointers are not owned and last only as long as
// their objects.
std::vector<Object*> World::FindAllWithTag(std::string_view tag) const {
    std::vector<Object*> out;
    for (const auto& o : m_Objects)
        if (o && !o->m_Destroyed && o->m_ActiveInHierarchy && o->m_Tag == tag) out.push_back(o.get());
    return out;
}


}  // namespace engine
