#pragma once
// The world: every object, the frame loop, clocks, scheduled calls, scenes and the engine
// systems (physics, navigation, animation, audio, rendering) that plug into the frame.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/prepared_scene.h"
#include "engine/core/random.h"
#include "engine/core/scheduler.h"
#include "engine/core/time.h"

namespace engine {

class World;

/// The frame's phases, in the order they run (docs/DESIGN.md, "How a frame runs").
enum class FramePhase {
    None,        ///< no per-frame work: the system only serves calls and scene hooks
    FrameBegin,  ///< before the clocks advance (input sampling)
    FixedStep,   ///< once per fixed step, after FixedUpdate (the physics step and its callbacks)
    Update,      ///< after Update
    Navigate,    ///< after the scheduled calls and timed sequences: agents move their objects
    Animate,     ///< animators advance and hand on their root motion
    Audio,       ///< sounds follow their objects and the mixer advances
    LateUpdate,  ///< after LateUpdate
    Render,      ///< rendering and interface
    EndOfFrame,  ///< after the end-of-frame sequences, before destroyed objects go away
};
inline constexpr int kFramePhaseCount = static_cast<int>(FramePhase::EndOfFrame) + 1;

/// Where a system runs in the frame: its phase, and the systems of that phase it must run after
/// (systems of earlier phases have run already; one of a later phase is an error).
struct SystemOrder {
    FramePhase Phase = FramePhase::None;
    std::vector<std::type_index> After;
};

/// A system order that cannot hold: a cycle, a system run after one of a later phase, or after
/// one the world does not have. The message names the systems.
class SystemOrderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// An engine service that takes part in the frame (physics, navigation, animation...).
template <class T>
struct InstanceSlot {
    Handle<T> handle;
};

class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    /// Where this system runs in the frame; read once, when it is added to a world.
    virtual SystemOrder Order() const { return {}; }
    /// Its work in its phase. dt: the capped real frame time at frame begin, fixedDeltaTime in the
    /// fixed step, deltaTime otherwise [s].
    virtual void Run(World&, float /*dt*/) {}
    /// The scene's objects are about to go away.
    virtual void OnSceneUnloading(World&) {}
    /// A scene's objects exist and have their fields, before their Awake.
    virtual void OnSceneLoaded(World&) {}
    /// A scene's objects have had Awake and OnEnable.
    virtual void OnSceneStarted(World&) {}
};

struct SceneInfo {
    std::string name;
    std::string path;
};

/// A scene load requested with LoadSceneAsync; polled once per frame.
struct AsyncLoad {
    /// Follows the preparers' work from 0 to 0.9 (ready), 1 once activated.
    std::atomic<float> progress = 0.0f;
    bool isDone = false;
    /// While false, the scene stays ready (0.9) and is not activated.
    bool allowSceneActivation = true;
    /// The load stopped with this fault (logged in one line); the running scene stays.
    bool failed = false;
    std::string error;
};

/// Fills the world with a scene's objects, built under construction, and returns the roots
/// (installed by the content loader). It throws when the scene cannot be loaded.
using SceneBuilder = std::function<std::vector<Object*>(World&, const SceneInfo&)>;

namespace detail {
// A small number per type, given out on first use, so a world can keep what it found for a type in
// a plain array instead of hashing the type's name on every look-up.
std::size_t NewTypeSlot();
template <class T>
std::size_t TypeSlot() {
    static const std::size_t slot = NewTypeSlot();
    return slot;
}
}  // namespace detail

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- Clocks and randomness ---
    GameTime& Time() { return m_Time; }
    const GameTime& Time() const { return m_Time; }
    float DeltaTime() const { return m_Time.DeltaTime(); }
    float TimeScale() const { return m_Time.timeScale; }
    /// Sets the global time scale (0 freezes scaled time, physics, animation, scheduled calls).
    void SetTimeScale(float scale) { m_Time.timeScale = scale < 0 ? 0 : scale; }
    engine::Random& Random() { return m_Random; }

    // --- Frame ---
    /// Runs one frame of realDeltaTime real seconds (capped by maximumDeltaTime).
    void Tick(float realDeltaTime);
    bool QuitRequested() const { return m_QuitRequested; }
    /// Application quit: the host loop ends after this frame.
    void Quit() { m_QuitRequested = true; }

    // --- Objects ---
    /// A new, active, empty object at the root of the active scene.
    Object* CreateObject(std::string name = "Object");
    /// A new object built without lifecycle calls until FinishConstruction (for content).
    Object* CreateObjectUnderConstruction(std::string name, Transform* parent);
    /// Runs the held-back lifecycle of an object tree built under construction.
    void FinishConstruction(Object* root);
    /// Marks a tree as a template: never active, never found, kept across scene loads.
    void MakeTemplate(Object* root);
    /// Clones an object tree; references inside it point at the copies.
    Object* Instantiate(const Object& original, Transform* parent = nullptr);
    Object* Instantiate(const Object& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
    /// Clones without running any lifecycle until FinishConstruction (for content).
    Object* CloneUnderConstruction(const Object& original, Transform* parent);
    /// Destroys an object and its children at the end of the frame (or after delay scaled seconds).
    void Destroy(Object* object, float delay = 0.0f);
    /// Destroys at once, with OnDisable and OnDestroy (loaders and tear-down; game code uses Destroy).
    void DestroyImmediate(Object* object);
    /// Removes a component at the end of the frame.
    void Destroy(Component* component);
    /// Keeps a root object alive across scene loads.
    void DontDestroyOnLoad(Object* object);

    /// Every live object (templates included), in creation order.
    std::vector<Object*> Objects() const;
    /// Root objects of the scene and persistent roots.
    std::vector<Object*> RootObjects() const;
    /// The first active object with this name, or at this slash path from a root.
    Object* Find(std::string_view nameOrPath) const;
    /// Like Find, but inactive objects are found too (never templates).
    Object* FindIncludingInactive(std::string_view path) const;
    /// The first active object with this tag.
    Object* FindWithTag(std::string_view tag) const;
    std::vector<Object*> FindAllWithTag(std::string_view tag) const;
    /// First component of type T on an object of the loaded scenes.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (const auto& o : m_Objects)
            if (o && !o->m_Template && !o->m_Destroyed && (includeInactive || o->m_ActiveInHierarchy))
                if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& o : m_Objects)
            if (o && !o->m_Template && !o->m_Destroyed && (includeInactive || o->m_ActiveInHierarchy))
                for (T* t : o->GetComponents<T>()) out.push_back(t);
        return out;
    }
    std::size_t ObjectCount() const { return m_ObjectCount; }

    // --- Systems ---
    template <class T>
    T* GetSystem() const {
        // Asked many times a frame; systems are only ever added, so an answer (none included) holds
        // until the next one is.
        const std::size_t slot = detail::TypeSlot<T>();
        if (slot >= m_SystemSlots.size()) m_SystemSlots.resize(slot + 1);
        SystemSlot& kept = m_SystemSlots[slot];
        if (kept.AddedBefore != m_SystemsAdded) {
            auto it = m_SystemIndex.find(std::type_index(typeid(T)));
            kept.System = it == m_SystemIndex.end() ? nullptr : it->second;
            kept.AddedBefore = m_SystemsAdded;
        }
        return static_cast<T*>(kept.System);
    }
    /// Adds a system; its place in the frame comes from its Order(), not from when it is added.
    /// Throws SystemOrderError (and adds nothing) when the order has a cycle or runs it after a
    /// system of a later phase; a system it runs after that is never added fails the next Tick.
    template <class T, class... Args>
    T& AddSystem(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *s;
        AdoptSystem(std::type_index(typeid(T)), std::move(s));
        return ref;
    }
    /// Systems of a phase in the order they run.
    const std::vector<WorldSystem*>& SystemsIn(FramePhase phase) const {
        return m_Phases[static_cast<std::size_t>(phase)];
    }
    template <class T>
    T& GetOrAddSystem() {
        if (T* s = GetSystem<T>()) return *s;
        return AddSystem<T>();
    }

    // --- Per-world state ---
    /// The slot of a per-world singleton: the handle a component sets when it becomes its world's
    /// instance (a "static" instance of the game, one per world).
    template <class T>
    Handle<T>& Instance() {
        return State<InstanceSlot<T>>().handle;
    }
    /// State of this world kept by a layer above the engine (a registry, a set of hooks): made on
    /// first use, gone with the world, never called by the frame, so it is safe to make from any
    /// callback. T must be default-constructible.
    template <class T>
    T& State() {
        // States are never dropped before their world, so one found stays where it is.
        const std::size_t index = detail::TypeSlot<T>();
        if (index < m_StateSlots.size() && m_StateSlots[index]) return *static_cast<T*>(m_StateSlots[index]);
        std::shared_ptr<void>& slot = m_States[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        if (index >= m_StateSlots.size()) m_StateSlots.resize(index + 1, nullptr);
        m_StateSlots[index] = slot.get();
        return *static_cast<T*>(slot.get());
    }
    /// The state of this type, or nullptr when nothing made it yet.
    template <class T>
    T* FindState() const {
        const std::size_t index = detail::TypeSlot<T>();
        if (index < m_StateSlots.size() && m_StateSlots[index]) return static_cast<T*>(m_StateSlots[index]);
        auto it = m_States.find(std::type_index(typeid(T)));
        return it == m_States.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // --- Scenes ---
    void SetBuildList(std::vector<SceneInfo> scenes) { m_BuildList = std::move(scenes); }
    const std::vector<SceneInfo>& BuildList() const { return m_BuildList; }
    void SetSceneBuilder(SceneBuilder builder) { m_SceneBuilder = std::move(builder); }
    /// Build index of a scene name; -1 when it is not in the build list.
    int BuildIndexOf(std::string_view name) const;
    /// Replaces the scene at the end of this frame.
    void LoadScene(int buildIndex);
    void LoadScene(std::string_view name);
    /// Loads in the background: ready (0.9) at the end of this frame, activated at the end of the next.
    std::shared_ptr<AsyncLoad> LoadSceneAsync(int buildIndex);
    std::shared_ptr<AsyncLoad> LoadSceneAsync(std::string_view name);
    /// Adds a step that asynchronous loads run on a worker thread before the scene replaces the
    /// running one (reading and checking content, building the navigation mesh).
    void AddScenePreparer(ScenePreparer preparer) { m_Preparers.push_back(std::move(preparer)); }
    /// Whether the end of a frame waits for a running load's worker: headless runs do, so that they
    /// repeat frame for frame whatever the machine's speed; a game in a window never waits.
    void SetWaitForLoads(bool wait) { m_WaitForLoads = wait; }
    /// While an asynchronous load activates its scene: what its preparers made; nullptr otherwise.
    const PreparedScene* Prepared() const { return m_Prepared; }
    /// Loads a scene now (start-up and tests); throws what the builder throws.
    void LoadSceneImmediately(int buildIndex);
    int ActiveSceneBuildIndex() const { return m_ActiveScene; }
    const std::string& ActiveSceneName() const { return m_ActiveSceneName; }
    /// How many scene loads have completed.
    int SceneLoadCount() const { return m_SceneLoads; }

    // --- Scheduled calls ---
    void Invoke(Component* component, NameId method, float delay, float repeatRate = -1.0f);
    void CancelInvoke(const Component* component, NameId method);  // method -1: all of them
    bool IsInvoking(const Component* component, NameId method) const;
    int PendingInvokeCount() const;

    Scheduler& Sequences() { return m_Scheduler; }

    /// Faults thrown by component callbacks, logged and survived.
    int ComponentFaults() const { return m_ComponentFaults; }
    /// Reports a fault thrown by a component callback (logged once per message, counted).
    void ReportComponentFault(const Component* component, std::string_view callback, const char* what);

    // Used by Object and Component.
    void RefreshLive(Component* c);
    void OnObjectActiveChanged(Object* o);

private:
    friend class Object;
    friend class Component;

    struct DispatchList {
        std::vector<Component*> items;
        bool iterating = false;
        bool hasHoles = false;
    };
    struct PendingInvoke {
        Handle<Component> target;
        NameId method;
        double due;
        float repeat;
        bool dead;
    };
    struct DelayedDestroy {
        Handle<Object> target;
        double due;
    };
    struct LoadJob;
    struct PendingLoad {
        int buildIndex = -1;
        std::shared_ptr<AsyncLoad> async;
        bool ready = false;
        std::shared_ptr<LoadJob> job;  // the preparers' run on the worker thread
    };

    /// Runs one component callback; what it throws is reported as a fault and the frame goes on.
    template <class Fn>
    void Guarded(Component* component, std::string_view callback, Fn&& call) {
        try {
            call();
        } catch (const std::exception& e) {
            ReportComponentFault(component, callback, e.what());
        }
    }
    Object* NewObject(std::string name, Transform* parent, bool constructing);
    void AddToList(int list, Component* c);
    void RemoveFromList(int list, Component* c);
    void Compact(int list);
    template <class Fn>
    void Dispatch(int list, Fn&& fn);
    void RunPendingStarts();
    void RunInvokes();
    void RunDeferred();
    void RunPhase(FramePhase phase, float dt);
    void AdoptSystem(std::type_index type, std::unique_ptr<WorldSystem> system);
    void CheckSystemDependencies();
    void RunPendingLoad();
    void StartJob(PendingLoad& load);
    void AbandonPendingLoad();
    void ReapJobs(bool wait);
    void DestroyNow(Object* o);
    void DestroyComponentNow(Component* c);
    void ActivateTree(Object* root);
    void UnloadScene();
    void DoLoad(int buildIndex);
    Object* CloneTree(const Object& original, Transform* parent,
                      std::vector<std::pair<const Object*, Object*>>& objects,
                      std::vector<std::pair<const Component*, Component*>>& components);

    // First, so that it outlives the objects and systems whose teardown may still read it.
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_States;
    std::vector<void*> m_StateSlots;  // by detail::TypeSlot: the states of m_States already asked for
    std::uint64_t m_LastObjectId = 0;
    GameTime m_Time;
    engine::Random m_Random;
    Scheduler m_Scheduler{m_Time};
    std::vector<std::unique_ptr<Object>> m_Objects;
    std::size_t m_ObjectCount = 0;
    bool m_ObjectsHaveHoles = false;
    DispatchList m_Lists[3];
    std::vector<Component*> m_PendingStart;
    std::vector<PendingInvoke> m_Invokes;
    std::vector<DelayedDestroy> m_DelayedDestroys;
    std::vector<Handle<Object>> m_DestroyQueue;
    std::vector<Handle<Component>> m_ComponentRemovals;
    std::vector<std::unique_ptr<WorldSystem>> m_Systems;  // in the order they were added
    std::vector<SystemOrder> m_SystemOrders;               // parallel to m_Systems
    std::vector<std::type_index> m_SystemTypes;            // parallel to m_Systems
    std::array<std::vector<WorldSystem*>, kFramePhaseCount> m_Phases;
    bool m_SystemDependenciesChecked = true;
    std::unordered_map<std::type_index, WorldSystem*> m_SystemIndex;
    // By detail::TypeSlot: what GetSystem found, valid while no system was added since.
    struct SystemSlot {
        WorldSystem* System = nullptr;
        std::uint64_t AddedBefore = ~std::uint64_t{0};
    };
    mutable std::vector<SystemSlot> m_SystemSlots;
    std::uint64_t m_SystemsAdded = 0;
    std::vector<SceneInfo> m_BuildList;
    SceneBuilder m_SceneBuilder;
    std::optional<PendingLoad> m_PendingLoad;
    std::vector<ScenePreparer> m_Preparers;
    std::vector<std::shared_ptr<LoadJob>> m_AbandonedJobs;  // superseded loads whose worker still runs
    const PreparedScene* m_Prepared = nullptr;
    bool m_WaitForLoads = false;
    int m_ActiveScene = -1;
    std::string m_ActiveSceneName;
    int m_SceneLoads = 0;
    bool m_QuitRequested = false;
    int m_ComponentFaults = 0;
    bool m_TearingDown = false;
    bool m_RunningInvokes = false;
};

}  // namespace engine
