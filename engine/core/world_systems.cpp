#include "engine/core/world.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

// The systems' places in the frame: each phase runs its systems after the ones they name, and
// otherwise in the order they were added.

namespace engine {

namespace {

std::string SystemName(std::type_index type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

const char* PhaseName(FramePhase phase) {
    static const char* names[kFramePhaseCount] = {"no",         "frame begin", "fixed step", "update",
                                                  "navigate",   "animate",     "audio",      "late update",
                                                  "render",     "end of frame"};
    return names[static_cast<int>(phase)];
}

constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

// The latest system of a type (a type added twice is found as its last one); kAbsent when none.
std::size_t FindSystem(const std::vector<std::type_index>& types, std::type_index type) {
    for (std::size_t i = types.size(); i-- > 0;)
        if (types[i] == type) return i;
    return kAbsent;
}

using PhaseLists = std::array<std::vector<std::size_t>, kFramePhaseCount>;

// Each phase's systems as indices, every one after those it names from its own phase and
// otherwise in add order. Systems the world lacks are skipped here: CheckSystemDependencies
// names them before a frame runs.
PhaseLists SortIntoPhases(const std::vector<std::type_index>& types, const std::vector<SystemOrder>& orders) {
    const std::size_t n = types.size();
    std::vector<std::vector<std::size_t>> waitsFor(n);  // systems of the same phase to run first
    for (std::size_t i = 0; i < n; ++i) {
        const FramePhase phase = orders[i].Phase;
        for (std::type_index after : orders[i].After) {
            const std::size_t j = FindSystem(types, after);
            if (j == kAbsent) continue;
            const FramePhase other = orders[j].Phase;
            if (phase == FramePhase::None || other == FramePhase::None || other < phase) continue;
            if (other > phase)
                throw SystemOrderError("system " + SystemName(types[i]) + " runs in the " + PhaseName(phase) +
                                       " phase but must run after " + SystemName(after) +
                                       ", which runs later, in the " + PhaseName(other) + " phase");
            waitsFor[i].push_back(j);
        }
    }
    PhaseLists lists;
    std::vector<bool> placed(n, false);
    auto ready = [&](std::size_t i) {
        return std::all_of(waitsFor[i].begin(), waitsFor[i].end(), [&](std::size_t j) { return placed[j]; });
    };
    for (std::size_t p = 0; p < lists.size(); ++p) {
        std::vector<std::size_t> left;
        for (std::size_t i = 0; i < n; ++i)
            if (static_cast<std::size_t>(orders[i].Phase) == p) left.push_back(i);
        while (!left.empty()) {
            auto next = std::find_if(left.begin(), left.end(), ready);
            if (next != left.end()) {
                placed[*next] = true;
                lists[p].push_back(*next);
                left.erase(next);
                continue;
            }
            // Every system left waits for another one left: follow the waits until one repeats.
            std::vector<std::size_t> path;
            std::size_t at = left.front();
            while (std::find(path.begin(), path.end(), at) == path.end()) {
                path.push_back(at);
                at = *std::find_if(waitsFor[at].begin(), waitsFor[at].end(), [&](std::size_t j) { return !placed[j]; });
            }
            std::string cycle;
            for (auto it = std::find(path.begin(), path.end(), at); it != path.end(); ++it)
                cycle += SystemName(types[*it]) + " runs after ";
            throw SystemOrderError("systems of the " + std::string(PhaseName(static_cast<FramePhase>(p))) +
                                   " phase wait for each other: " + cycle + SystemName(types[at]));
        }
    }
    return lists;
}

}  // namespace

std::size_t detail::NewTypeSlot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

void World::AdoptSystem(std::type_index type, std::unique_ptr<WorldSystem> system) {
    // Sorted with the newcomer before anything changes, so a failed add leaves the world as it was.
    std::vector<std::type_index> types = m_SystemTypes;
    std::vector<SystemOrder> orders = m_SystemOrders;
    types.push_back(type);
    orders.push_back(system->Order());
    const PhaseLists lists = SortIntoPhases(types, orders);

    m_SystemTypes = std::move(types);
    m_SystemOrders = std::move(orders);
    m_SystemIndex[type] = system.get();
    ++m_SystemsAdded;
    m_Systems.push_back(std::move(system));
    for (std::size_t p = 0; p < lists.size(); ++p) {
        m_Phases[p].clear();
        for (std::size_t i : lists[p]) m_Phases[p].push_back(m_Systems[i].get());
    }
    m_SystemDependenciesChecked = false;
}

void World::CheckSystemDependencies() {
    for (std::size_t i = 0; i < m_Systems.size(); ++i)
        for (std::type_index after : m_SystemOrders[i].After)
            if (FindSystem(m_SystemTypes, after) == kAbsent)
                throw SystemOrderError("system " + SystemName(m_SystemTypes[i]) + " must run after " +
                                       SystemName(after) + ", which this world does not have");
    m_SystemDependenciesChecked = true;
}

void World::RunPhase(FramePhase phase, float dt) {
    // By index: a system's step may add another system, which re-sorts the lists.
    const auto& systems = m_Phases[static_cast<std::size_t>(phase)];
    for (std::size_t i = 0; i < systems.size(); ++i) systems[i]->Run(*this, dt);
}

}  // namespace engine
