#include "engine/core/world.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "engine/log/log.h"

namespace engine {

namespace {
World* g_Current = nullptr;
constexpr int kUpdate = 0, kFixed = 1, kLate = 2;
constexpr std::uint32_t kListMask[3] = {kCallsUpdate, kCallsFixedUpdate, kCallsLateUpdate};
}  // namespace

World::World() { g_Current = this; }

World::~World() {
    m_TearingDown = true;
    m_PendingLoad.reset();
    for (auto& o : m_Objects)
        if (o && !o->Parent()) DestroyNow(o.get());
    m_Objects.clear();
    m_Systems.clear();
    m_SystemIndex.clear();
    if (g_Current == this) g_Current = nullptr;
}

World& World::Current() {
    assert(g_Current && "no world exists");
    return *g_Current;
}

World* World::CurrentOrNull() { return g_Current; }

void World::MakeCurrent() { g_Current = this; }

void World::ReportComponentFault(const Component* component, std::string_view callback, const char* what) {
    ++m_ComponentFaults;
    const Object* o = component ? component->GetObject() : nullptr;
    Log().error("{} on '{}' failed in {}: {}", component ? component->Type().name : std::string("?"),
                o ? o->Path() : std::string("?"), callback, what);
}

// --- Objects ---------------------------------------------------------------------------

Object* World::NewObject(std::string name, Transform* parent, bool constructing) {
    auto owned = std::unique_ptr<Object>(new Object(*this, std::move(name)));
    Object* o = owned.get();
    o->m_Constructing = constructing;
    o->m_WorldIndex = m_Objects.size();
    m_Objects.push_back(std::move(owned));
    ++m_ObjectCount;
    o->AddComponent<Transform>();
    if (parent) {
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
    collect(collect, root);
    for (Object* o : tree) o->m_Constructing = true;
    for (Object* o : tree) {
        Object* parent = o->Parent();
        o->m_ActiveInHierarchy = o->m_ActiveSelf && !o->m_Template && (parent ? parent->m_ActiveInHierarchy : true);
    }
    for (Object* o : tree) o->m_Constructing = false;
    ActivateTree(root);
}

void World::ActivateTree(Object* root) {
    if (root->m_Destroyed) return;
    if (root->m_ActiveInHierarchy) {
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
    Object* root = object->GetTransform().Root()->GetObject();
    auto mark = [](auto& self, Object* o) -> void {
        o->m_Persistent = true;
        for (Transform* c : o->m_Transform->Children()) self(self, c->GetObject());
    };
    mark(mark, root);
}

namespace {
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
    copy->m_Transform->m_Dirty = false;
    copy->m_Transform->MarkDirty();
    objects.emplace_back(&original, copy);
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
    for (auto& [src, dst] : components) {
        auto sf = DescribedFields(const_cast<Component&>(*src));
        auto df = DescribedFields(*dst);
        CopyFields(sf, df, map, src->Type().name);
    }
    // A clone of a template is a scene object.
    auto unmark = [](auto& self, Object* o) -> void {
        o->m_Template = false;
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
    root->m_Transform->SetPositionAndRotation(position, rotation);
    FinishConstruction(root);
    return root;
}

void World::Destroy(Object* object, float delay) {
    if (!object || object->m_Destroyed) return;
    if (delay > 0.0f) {
        m_DelayedDestroys.push_back({Handle<Object>(object), m_Time.time + static_cast<double>(delay)});
        return;
    }
    if (object->m_DestroyQueued) return;
    object->m_DestroyQueued = true;
    m_DestroyQueue.emplace_back(object);
}

void World::DestroyImmediate(Object* object) {
    if (object && !object->m_Destroyed) DestroyNow(object);
}

void World::Destroy(Component* component) {
    if (!component || component->m_Destroyed || component->m_RemovalQueued) return;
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
        c->m_Live = false;
        for (int l = 0; l < 3; ++l) RemoveFromList(l, c);
        try {
            c->OnDisable();
        } catch (const std::exception& e) {
            ReportComponentFault(c, "OnDisable", e.what());
        }
    }
    c->StopAllSequences();
    if (c->m_Awoken) {
        try {
            c->OnDestroy();
        } catch (const std::exception& e) {
            ReportComponentFault(c, "OnDestroy", e.what());
        }
    }
    c->StopAllSequences();  // OnDestroy may have started one
    c->m_Destroyed = true;
    if (c->m_StartQueued) {
        auto it = std::find(m_PendingStart.begin(), m_PendingStart.end(), c);
        if (it != m_PendingStart.end()) *it = nullptr;
        c->m_StartQueued = false;
    }
    c->m_Anchor->target = nullptr;
}

void World::DestroyNow(Object* o) {
    if (o->m_Destroyed) return;
    o->m_Destroyed = true;
    std::vector<Transform*> children = o->m_Transform->Children();
    for (Transform* child : children) DestroyNow(child->GetObject());
    for (std::size_t i = o->m_Components.size(); i-- > 0;) {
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
    m_Objects[index].reset();
    m_ObjectsHaveHoles = true;
    --m_ObjectCount;
}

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

Object* World::Find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) return FindByPath(m_Objects, nameOrPath, true);
    for (const auto& o : m_Objects)
        if (o && !o->m_Destroyed && o->m_ActiveInHierarchy && o->m_Name == nameOrPath) return o.get();
    return nullptr;
}

Object* World::FindIncludingInactive(std::string_view path) const {
    if (path.find('/') != std::string_view::npos) return FindByPath(m_Objects, path, false);
    for (const auto& o : m_Objects)
        if (o && !o->m_Destroyed && !o->m_Template && o->m_Name == path) return o.get();
    return nullptr;
}

Object* World::FindWithTag(std::string_view tag) const {
    for (const auto& o : m_Objects)
        if (o && !o->m_Destroyed && o->m_ActiveInHierarchy && o->m_Tag == tag) return o.get();
    return nullptr;
}

std::vector<Object*> World::FindAllWithTag(std::string_view tag) const {
    std::vector<Object*> out;
    for (const auto& o : m_Objects)
        if (o && !o->m_Destroyed && o->m_ActiveInHierarchy && o->m_Tag == tag) out.push_back(o.get());
    return out;
}

// --- Lifecycle -------------------------------------------------------------------------

void World::RefreshLive(Component* c) {
    Object* o = c->m_Object;
    if (c->m_Destroyed || o->m_Constructing || o->m_Destroyed) return;
    if (o->m_ActiveInHierarchy && !c->m_Awoken) {
        c->m_Awoken = true;
        try {
            c->Awake();
        } catch (const std::exception& e) {
            ReportComponentFault(c, "Awake", e.what());
        }
        if (c->m_Destroyed) return;
    }
    bool shouldLive = o->m_ActiveInHierarchy && c->m_Enabled && !o->m_Destroyed && !c->m_RemovalQueued;
    if (shouldLive && !c->m_Live) {
        c->m_Live = true;
        for (int l = 0; l < 3; ++l)
            if (c->m_Callbacks & kListMask[l]) AddToList(l, c);
        if (!c->m_Started && !c->m_StartQueued) {
            c->m_StartQueued = true;
            m_PendingStart.push_back(c);
        }
        try {
            c->OnEnable();
        } catch (const std::exception& e) {
            ReportComponentFault(c, "OnEnable", e.what());
        }
    } else if (!shouldLive && c->m_Live) {
        c->m_Live = false;
        for (int l = 0; l < 3; ++l) RemoveFromList(l, c);
        try {
            c->OnDisable();
        } catch (const std::exception& e) {
            ReportComponentFault(c, "OnDisable", e.what());
        }
    }
}

void World::OnObjectActiveChanged(Object* o) {
    for (std::size_t i = 0; i < o->m_Components.size(); ++i) {
        Component* c = o->m_Components[i].get();
        RefreshLive(c);
        if (!o->m_ActiveInHierarchy) c->StopAllSequences();
    }
}

void World::AddToList(int list, Component* c) {
    auto& l = m_Lists[list];
    c->m_ListIndex[list] = static_cast<int>(l.items.size());
    l.items.push_back(c);
}

void World::RemoveFromList(int list, Component* c) {
    int index = c->m_ListIndex[list];
    if (index < 0) return;
    auto& l = m_Lists[list];
    c->m_ListIndex[list] = -1;
    if (l.iterating) {
        l.items[static_cast<std::size_t>(index)] = nullptr;
        l.hasHoles = true;
        return;
    }
    Component* last = l.items.back();
    l.items[static_cast<std::size_t>(index)] = last;
    if (last) last->m_ListIndex[list] = index;
    l.items.pop_back();
}

void World::Compact(int list) {
    auto& l = m_Lists[list];
    std::size_t w = 0;
    for (std::size_t r = 0; r < l.items.size(); ++r) {
        Component* c = l.items[r];
        if (!c) continue;
        c->m_ListIndex[list] = static_cast<int>(w);
        l.items[w++] = c;
    }
    l.items.resize(w);
    l.hasHoles = false;
}

template <class Fn>
void World::Dispatch(int list, Fn&& fn) {
    auto& l = m_Lists[list];
    l.iterating = true;
    const std::size_t n = l.items.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = l.items[i];
        if (!c || !c->m_Started) continue;
        try {
            fn(c);
        } catch (const std::exception& e) {
            static const char* names[3] = {"Update", "FixedUpdate", "LateUpdate"};
            ReportComponentFault(c, names[list], e.what());
        }
    }
    l.iterating = false;
    if (l.hasHoles) Compact(list);
}

void World::RunPendingStarts() {
    // Starts may enable further components; those start in this same pass.
    for (std::size_t i = 0; i < m_PendingStart.size(); ++i) {
        Component* c = m_PendingStart[i];
        if (!c) continue;
        m_PendingStart[i] = nullptr;
        c->m_StartQueued = false;
        if (!c->m_Live || c->m_Started) continue;  // disabled again before its first frame
        c->m_Started = true;
        try {
            c->Start();
        } catch (const std::exception& e) {
            ReportComponentFault(c, "Start", e.what());
        }
    }
    m_PendingStart.clear();
}

// --- Scheduled calls -------------------------------------------------------------------

void World::Invoke(Component* component, NameId method, float delay, float repeatRate) {
    if (!component) return;
    if (!component->Type().methods.Find(method)) {
        Log().warn("Trying to Invoke method: {}.{} couldn't be called.", component->Type().name, NameOf(method));
        return;
    }
    m_Invokes.push_back({Handle<Component>(component), method, m_Time.time + std::max(0.0f, delay), repeatRate, false});
}

void World::CancelInvoke(const Component* component, NameId method) {
    for (auto& p : m_Invokes)
        if (p.target.Get() == component && (method < 0 || p.method == method)) p.dead = true;
    if (!m_RunningInvokes) std::erase_if(m_Invokes, [](const PendingInvoke& p) { return p.dead; });
}

int World::PendingInvokeCount() const {
    int n = 0;
    for (const auto& p : m_Invokes)
        if (!p.dead && p.target) ++n;
    return n;
}

bool World::IsInvoking(const Component* component, NameId method) const {
    for (const auto& p : m_Invokes)
        if (!p.dead && p.target.Get() == component && p.method == method) return true;
    return false;
}

void World::RunInvokes() {
    if (m_Invokes.empty()) return;
    // Calls may schedule or cancel others: walk by index (the vector may grow) and sweep after.
    m_RunningInvokes = true;
    const std::size_t n = m_Invokes.size();
    for (std::size_t i = 0; i < n; ++i) {
        PendingInvoke& p = m_Invokes[i];
        if (p.dead) continue;
        Component* c = p.target.Get();
        if (!c || c->m_Destroyed) {
            p.dead = true;
            continue;
        }
        if (m_Time.time < p.due) continue;
        NameId method = p.method;
        if (p.repeat > 0.0f) p.due += p.repeat;
        else p.dead = true;
        if (const MethodEntry* entry = c->Type().methods.Find(method)) {
            try {
                entry->call(*c, nullptr);
            } catch (const std::exception& e) {
                ReportComponentFault(c, NameOf(method), e.what());
            }
        }
    }
    m_RunningInvokes = false;
    std::erase_if(m_Invokes, [](const PendingInvoke& p) { return p.dead; });
}

// --- Deferred work and scenes ----------------------------------------------------------

void World::RunDeferred() {
    if (!m_DelayedDestroys.empty()) {
        std::vector<DelayedDestroy> current;
        current.swap(m_DelayedDestroys);
        for (auto& d : current) {
            Object* o = d.target.Get();
            if (!o || o->m_Destroyed) continue;
            if (m_Time.time >= d.due) Destroy(o);
            else m_DelayedDestroys.push_back(d);
        }
    }
    while (!m_ComponentRemovals.empty() || !m_DestroyQueue.empty()) {
        std::vector<Handle<Component>> removals;
        removals.swap(m_ComponentRemovals);
        for (auto& h : removals) {
            Component* c = h.Get();
            if (!c) continue;
            Object* o = c->m_Object;
            DestroyComponentNow(c);
            auto& cs = o->m_Components;
            for (auto it = cs.begin(); it != cs.end(); ++it)
                if (it->get() == c) {
                    cs.erase(it);
                    break;
                }
        }
        std::vector<Handle<Object>> queue;
        queue.swap(m_DestroyQueue);
        for (auto& h : queue)
            if (Object* o = h.Get()) DestroyNow(o);
    }
    if (m_ObjectsHaveHoles) {
        std::size_t w = 0;
        for (std::size_t r = 0; r < m_Objects.size(); ++r) {
            if (!m_Objects[r]) continue;
            m_Objects[r]->m_WorldIndex = w;
            if (w != r) m_Objects[w] = std::move(m_Objects[r]);
            ++w;
        }
        m_Objects.resize(w);
        m_ObjectsHaveHoles = false;
    }
    if (m_PendingLoad) {
        PendingLoad& load = *m_PendingLoad;
        if (load.async && !load.ready) {
            load.ready = true;
            load.async->progress = 0.9f;
            return;
        }
        if (load.async && !load.async->allowSceneActivation) return;
        int index = load.buildIndex;
        auto async = load.async;
        m_PendingLoad.reset();
        DoLoad(index);
        if (async) {
            async->progress = 1.0f;
            async->isDone = true;
        }
    }
}

int World::BuildIndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < m_BuildList.size(); ++i)
        if (m_BuildList[i].name == name) return static_cast<int>(i);
    return -1;
}

void World::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(m_BuildList.size())) {
        Log().error("Scene with build index {} couldn't be loaded because it is not in the build list", buildIndex);
        return;
    }
    m_PendingLoad = PendingLoad{buildIndex, nullptr, false};
}

void World::LoadScene(std::string_view name) {
    int index = BuildIndexOf(name);
    if (index < 0) {
        Log().error("Scene '{}' couldn't be loaded because it is not in the build list", name);
        return;
    }
    LoadScene(index);
}

std::shared_ptr<AsyncLoad> World::LoadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncLoad>();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(m_BuildList.size())) {
        Log().error("Scene with build index {} couldn't be loaded because it is not in the build list", buildIndex);
        return op;  // never completes, as a failed load never does
    }
    m_PendingLoad = PendingLoad{buildIndex, op, false};
    return op;
}

std::shared_ptr<AsyncLoad> World::LoadSceneAsync(std::string_view name) {
    int index = BuildIndexOf(name);
    if (index < 0) {
        Log().error("Scene '{}' couldn't be loaded because it is not in the build list", name);
        return std::make_shared<AsyncLoad>();
    }
    return LoadSceneAsync(index);
}

void World::LoadSceneImmediately(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(m_BuildList.size()))
        throw std::runtime_error("scene build index " + std::to_string(buildIndex) + " is not in the build list");
    m_PendingLoad.reset();
    DoLoad(buildIndex);
}

void World::UnloadScene() {
    for (auto& s : m_Systems) s->OnSceneUnloading(*this);
    std::vector<Object*> roots;
    for (auto& o : m_Objects)
        if (o && !o->m_Destroyed && !o->m_Persistent && !o->Parent()) roots.push_back(o.get());
    for (Object* o : roots) DestroyNow(o);
    // Scheduled calls and delayed destructions of the old scene go with it.
    std::erase_if(m_Invokes, [](const PendingInvoke& p) {
        Component* c = p.target.Get();
        return !c || !c->GetObject()->IsPersistent();
    });
    std::erase_if(m_DelayedDestroys, [](const DelayedDestroy& d) { return !d.target; });
    m_DestroyQueue.clear();
    m_ComponentRemovals.clear();
}

void World::DoLoad(int buildIndex) {
    const SceneInfo info = m_BuildList.at(static_cast<std::size_t>(buildIndex));
    UnloadScene();
    std::vector<Object*> roots;
    if (m_SceneBuilder) {
        std::size_t before = m_Objects.size();
        try {
            roots = m_SceneBuilder(*this, info);
        } catch (...) {
            // Nothing is half-loaded: drop whatever the builder made before it failed.
            for (std::size_t i = before; i < m_Objects.size(); ++i)
                if (m_Objects[i] && !m_Objects[i]->m_Destroyed && !m_Objects[i]->Parent() &&
                    !m_Objects[i]->m_Template)
                    DestroyNow(m_Objects[i].get());
            throw;
        }
    }
    m_ActiveScene = buildIndex;
    m_ActiveSceneName = info.name;
    m_Time.timeSinceLevelLoad = 0.0;
    ++m_SceneLoads;
    for (auto& s : m_Systems) s->OnSceneLoaded(*this);
    for (Object* root : roots) FinishConstruction(root);
    for (auto& s : m_Systems) s->OnSceneStarted(*this);
}

// --- Frame -----------------------------------------------------------------------------

void World::Tick(float realDeltaTime) {
    for (auto& s : m_Systems) s->OnFrameBegin(*this);

    float dt = std::clamp(realDeltaTime, 0.0f, m_Time.maximumDeltaTime);
    m_Time.unscaledDeltaTime = dt;
    m_Time.deltaTime = dt * m_Time.timeScale;
    m_Time.unscaledTime += dt;
    m_Time.time += m_Time.deltaTime;
    m_Time.timeSinceLevelLoad += m_Time.deltaTime;
    ++m_Time.frameCount;

    // Fixed steps catch up with scaled time; none while the time scale is 0.
    if (m_Time.fixedDeltaTime > 0.0f) {
        m_Time.inFixedStep = true;
        while (m_Time.fixedTime + m_Time.fixedDeltaTime <= m_Time.time + 1e-7) {
            Dispatch(kFixed, [](Component* c) { c->FixedUpdate(); });
            for (auto& s : m_Systems) s->OnFixedStep(*this, m_Time.fixedDeltaTime);
            m_Time.fixedTime += m_Time.fixedDeltaTime;
        }
        m_Time.inFixedStep = false;
    }

    RunPendingStarts();
    Dispatch(kUpdate, [](Component* c) { c->Update(); });
    RunInvokes();
    m_Scheduler.ResumeFrame();
    for (auto& s : m_Systems) s->OnAnimate(*this, m_Time.deltaTime);
    Dispatch(kLate, [](Component* c) { c->LateUpdate(); });
    for (auto& s : m_Systems) s->OnRender(*this);
    m_Scheduler.ResumeEndOfFrame();
    RunDeferred();
}

}  // namespace engine
