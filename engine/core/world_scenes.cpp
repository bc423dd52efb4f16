#include "engine/core/world.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "engine/log/log.h"

namespace engine {

// --- Scenes ----------------------------------------------------------------------------

// The preparers' run for one asynchronous load. The worker owns nothing of the world: it reads
// the scene's files and builds into its own parts; the main thread takes them once it finished.
struct World::LoadJob {
    SceneInfo scene;
    std::vector<ScenePreparer> preparers;
    std::shared_ptr<AsyncLoad> async;
    PreparedScene prepared;
    std::string error;
    std::atomic<bool> finished = false;
    std::thread worker;

    void Run() {
        try {
            const float share = 0.9f / static_cast<float>(preparers.size());
            for (std::size_t i = 0; i < preparers.size(); ++i) {
                const float base = share * static_cast<float>(i);
                preparers[i](scene, prepared, [this, base, share](float done) {
                    async->progress = base + share * std::clamp(done, 0.0f, 1.0f);
                });
                async->progress = base + share;
            }
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "unknown fault";
        }
        finished = true;
    }
};

void World::StartJob(PendingLoad& load) {
    auto job = std::make_shared<LoadJob>();
    job->scene = m_BuildList.at(static_cast<std::size_t>(load.buildIndex));
    job->preparers = m_Preparers;
    job->async = load.async;
    job->worker = std::thread([raw = job.get()] { raw->Run(); });
    load.job = std::move(job);
}

// A newer request wins; the superseded worker finishes on its own and is joined later.
void World::AbandonPendingLoad() {
    if (m_PendingLoad && m_PendingLoad->job) m_AbandonedJobs.push_back(std::move(m_PendingLoad->job));
    m_PendingLoad.reset();
}

void World::ReapJobs(bool wait) {
    std::erase_if(m_AbandonedJobs, [wait](const std::shared_ptr<LoadJob>& job) {
        if (!wait && !job->finished) return false;
        if (job->worker.joinable()) job->worker.join();
        return true;
    });
}

// A requested load happens at the end of the frame. An asynchronous one first runs its preparers
// on the worker (progress up to 0.9), is then ready for a frame, and activates at the end of the
// next frame that allows it; a failed preparation leaves the running scene as it was.
void World::RunPendingLoad() {
    ReapJobs(false);
    if (!m_PendingLoad) return;
    PendingLoad& load = *m_PendingLoad;
    if (load.job) {
        if (!load.job->finished && !m_WaitForLoads) return;
        if (load.job->worker.joinable()) load.job->worker.join();
        if (!load.job->error.empty()) {
            const std::string& name = m_BuildList[static_cast<std::size_t>(load.buildIndex)].name;
            Log().error("Scene '{}' couldn't be loaded: {}", name, load.job->error);
            load.async->failed = true;
            load.async->error = load.job->error;
            m_PendingLoad.reset();
            return;
        }
    }
    if (load.async && !load.ready) {
        load.ready = true;
        load.async->progress = 0.9f;
        return;
    }
    if (load.async && !load.async->allowSceneActivation) return;
    int index = load.buildIndex;
    auto async = load.async;
    auto job = std::move(load.job);
    m_PendingLoad.reset();
    m_Prepared = job ? &job->prepared : nullptr;
    try {
        DoLoad(index);
    } catch (...) {
        m_Prepared = nullptr;
        throw;
    }
    m_Prepared = nullptr;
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
    AbandonPendingLoad();
    m_PendingLoad = PendingLoad{buildIndex, nullptr, false, nullptr};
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
    AbandonPendingLoad();
    m_PendingLoad = PendingLoad{buildIndex, op, false, nullptr};
    if (!m_Preparers.empty()) StartJob(*m_PendingLoad);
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
    AbandonPendingLoad();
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
