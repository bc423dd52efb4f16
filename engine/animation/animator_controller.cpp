/*
 * Loads controllers from a file or from text, answers name lookups on them and interprets state
 * info. Both load paths end in FromJson and report failures as AnimatorLoadError, so callers
 * handle one error type. Lookups return -1 for an unknown name.
 */
#include "engine/animation/animator_controller.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"

namespace engine {

std::shared_ptr<const AnimatorController> AnimatorController::LoadFile(const std::string& path) {
    try {
        return FromJson(LoadJsonFile(path), path);
    } catch (const AnimatorLoadError&) {
        // Passed on as it is; the handler below would replace the element it names with empty
        // strings.
        throw;
    } catch (const LoadError& e) {
        throw AnimatorLoadError(e.File(), "", "", "", e.Reason());
    }
}

std::shared_ptr<const AnimatorController> AnimatorController::FromString(std::string_view text,
                                                                          const std::string& sourceName) {
    nlohmann::json json;
    try {
        json = ParseJson(text, sourceName);
    } catch (const LoadError& e) {
        throw AnimatorLoadError(e.File(), "", "", "", e.Reason());
    }
    // Outside the try, so errors from FromJson keep their own details.
    return FromJson(json, sourceName);
}

int AnimatorController::ParameterIndex(std::string_view name) const {
    auto it = m_ParameterIndex.find(name);
    return it == m_ParameterIndex.end() ? -1 : it->second;
}

int AnimatorController::LayerIndex(std::string_view name) const {
    auto it = m_LayerIndex.find(name);
    return it == m_LayerIndex.end() ? -1 : it->second;
}

int AnimatorController::StateIndex(int layer, std::string_view name) const {
    if (layer < 0 || layer >= LayerCount()) return -1;
    const NameMap& states = m_StateIndex[static_cast<size_t>(layer)];
    auto it = states.find(name);
    return it == states.end() ? -1 : it->second;
}

int AnimatorController::FindLayerOfState(std::string_view name) const {
    // Lowest layer wins: a name held by layers 1 and 6 gives 1.
    for (int layer = 0; layer < LayerCount(); ++layer)
        if (StateIndex(layer, name) >= 0) return layer;
    return -1;
}

void AnimatorController::WarnOnce(const std::string& key, const std::string& text) const {
    {
        std::lock_guard lock(m_WarnMutex);
        // The lock covers only the set, so no thread waits on it while another writes to the log.
        if (!m_Warned.insert(key).second) return;
    }
    Log().warn("{}", text);
}

bool AnimatorStateInfo::IsName(std::string_view name) const {
    if (!State) return false;
    // The bare name matches in whichever layer the state is.
    if (name == State->Name) return true;
    // "Layer.State", as editors print full paths.
    if (!Layer || name.size() != Layer->Name.size() + 1 + State->Name.size()) return false;
    // The length check above keeps these indexes in range: "Base Layer.Die" needs 10 + 1 + 3 = 14
    // characters.
    return name.substr(0, Layer->Name.size()) == Layer->Name && name[Layer->Name.size()] == '.' &&
           name.substr(Layer->Name.size() + 1) == State->Name;
}

int AnimatorStateInfo::Cycles() const { return static_cast<int>(std::floor(NormalizedTime)); }

float AnimatorStateInfo::CycleTime() const {
    if (!State) return 0.0f;
    // A one-shot state stays at its end, 1.3 giving 1, while a loop wraps, 2.7 giving 0.7.
    if (!State->Loop) return std::clamp(NormalizedTime, 0.0f, 1.0f);
    return NormalizedTime - std::floor(NormalizedTime);
}

}  // namespace engine
