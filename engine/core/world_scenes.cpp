#include "engine/core/world.h"

#include <stdexcept>

#include "engine/log/log.h"

namespace engine {

// --- Scenes ----------------------------------------------------------------------------

// A requested load happens at the end of the frame; an asynchronous one is ready (0.9) a frame
// before it activates.
void World::RunPendingLoad() {
    if (!m_PendingLoad) return;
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

}  // namespace engine
