#pragma once
// An animator controller: parameters, layers, states and transitions, loaded once from a
// content file and shared, unchanged, by every animator instance that plays it.
//
// File format (JSON object):
//
//   {
//     "name": "street_fighter",                    optional, defaults to the file's stem
//     "parameters": [
//       { "name": "Forward",   "type": "float",   "default": 0.0 },
//       { "name": "OnGround",  "type": "bool",    "default": true },
//       { "name": "HitNumber", "type": "int",     "default": -1 },
//       { "name": "Die",       "type": "trigger" }
//     ],
//     "layers": [                                  at least one; the first is the base layer
//       {
//         "name": "Base Layer",
//         "weight": 1.0,                           optional, 0..1 (default 1)
//         "defaultState": "Grounded",              optional, defaults to the first state
//         "states": [
//           { "name": "Grounded",
//             "length": 1.0,                       seconds per cycle, > 0 (default 1)
//             "loop": true,                        default false
//             "speed": 1.0,                        playback rate, >= 0 (default 1)
//             "speedParameter": "AnimSpeed",       optional float parameter multiplying speed
//             "rootMotion": {                      optional
//               "forward": 4.0,                    m/s along the character's forward
//               "forwardParameter": "Forward",     optional float parameter multiplying it
//               "turn": 90.0,                      deg/s about up, positive turns right
//               "turnParameter": "Turn" },         optional float parameter multiplying it
//             "tag": "Locomotion" }                optional
//         ],
//         "transitions": [                         checked in file order; any-state ones first
//           { "from": "Grounded",                  a state of this layer, or "Any State"
//             "to": "Airborne",
//             "conditions": [                      all must hold
//               { "param": "OnGround", "is": false },            bool: "is": true | false
//               { "param": "Forward",  "greater": 0.1 },         float: "greater" | "less"
//               { "param": "HitNumber", "equals": 2 },           int: "equals" | "notEqual" |
//                                                                     "greater" | "less"
//               { "param": "Die" } ],                            trigger: set (consumed on use)
//             "exitTime": 0.9,                     optional normalized time of the source
//             "duration": 0.1,                     fraction of the target's length (default 0)
//             "offset": 0.0,                       target's starting normalized time (default 0)
//             "canTransitionToSelf": false }       any-state only (default false)
//         ]
//       }
//     ]
//   }
//
// A transition needs an exit time or at least one condition; an any-state transition cannot
// have an exit time. Names are unique within their list. Unknown keys are errors, so a typo
// never silently changes behaviour.

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/animation/animator_types.h"

namespace engine {

class AnimatorController {
public:
    /// Reads and checks a controller file; throws AnimatorLoadError naming the file and element.
    static std::shared_ptr<const AnimatorController> LoadFile(const std::string& path);
    /// Builds a controller from parsed JSON; sourceName stands for the file in error messages.
    static std::shared_ptr<const AnimatorController> FromJson(const nlohmann::json& json,
                                                              const std::string& sourceName);
    /// Parses JSON text; sourceName stands for the file in error messages.
    static std::shared_ptr<const AnimatorController> FromString(std::string_view text,
                                                                const std::string& sourceName);

    const std::string& Name() const { return m_Name; }
    const std::vector<AnimatorParameter>& Parameters() const { return m_Parameters; }
    const std::vector<AnimatorLayerData>& Layers() const { return m_Layers; }
    int LayerCount() const { return static_cast<int>(m_Layers.size()); }

    /// Index of a parameter, or -1.
    int ParameterIndex(std::string_view name) const;
    /// Index of a layer, or -1.
    int LayerIndex(std::string_view name) const;
    /// Index of a state in a layer, or -1 (also for a layer out of range).
    int StateIndex(int layer, std::string_view name) const;
    /// First layer holding a state of that name, or -1.
    int FindLayerOfState(std::string_view name) const;

    /// Logs text as a warning the first time this controller sees key; later calls are silent.
    /// Safe from any thread: many instances share one controller.
    void WarnOnce(const std::string& key, const std::string& text) const;

    AnimatorController(const AnimatorController&) = delete;
    AnimatorController& operator=(const AnimatorController&) = delete;

private:
    AnimatorController() = default;
    friend class AnimatorControllerParser;

    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using NameMap = std::unordered_map<std::string, int, StringHash, std::equal_to<>>;

    std::string m_Name;
    std::vector<AnimatorParameter> m_Parameters;
    std::vector<AnimatorLayerData> m_Layers;
    NameMap m_ParameterIndex;
    NameMap m_LayerIndex;
    std::vector<NameMap> m_StateIndex;

    mutable std::mutex m_WarnMutex;
    mutable std::set<std::string, std::less<>> m_Warned;
};

}  // namespace engine
