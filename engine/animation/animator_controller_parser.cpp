// Reading and checking controller files. Every error names the file and the element path
// (layer, state, transition, condition) so a designer can find the line at once.

#include <cmath>
#include <filesystem>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "engine/animation/animator_controller.h"

namespace engine {

using nlohmann::json;

class AnimatorControllerParser {
public:
    explicit AnimatorControllerParser(std::string source) : m_Source(std::move(source)) {}

    std::shared_ptr<AnimatorController> Parse(const json& root) {
        auto controller = std::shared_ptr<AnimatorController>(new AnimatorController());
        m_Controller = controller.get();
        RequireObject(root, "controller");
        CheckKeys(root, "controller", {"name", "parameters", "layers"});
        controller->m_Name = root.contains("name") ? String(root, "name", "controller")
                                                   : std::filesystem::path(m_Source).stem().string();
        if (root.contains("parameters")) ParseParameters(Array(root, "parameters", "controller"));
        const json& layers = Array(root, "layers", "controller");
        if (layers.empty()) Fail("controller", "\"layers\" must hold at least one layer");
        for (size_t i = 0; i < layers.size(); ++i) ParseLayer(layers[i], i);
        return controller;
    }

private:
    std::string m_Source;
    AnimatorController* m_Controller = nullptr;

    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw AnimatorLoadError(m_Source + ": " + where + ": " + what);
    }

    static std::string Element(const std::string& list, size_t index, const std::string& name) {
        std::string s = list + "[" + std::to_string(index) + "]";
        if (!name.empty()) s += " \"" + name + "\"";
        return s;
    }

    void RequireObject(const json& j, const std::string& where) const {
        if (!j.is_object()) Fail(where, "must be a JSON object");
    }

    void CheckKeys(const json& j, const std::string& where, std::initializer_list<const char*> allowed) const {
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (const char* key : allowed) known = known || it.key() == key;
            if (!known) Fail(where, "unknown key \"" + it.key() + "\"");
        }
    }

    const json& Array(const json& j, const char* key, const std::string& where) const {
        if (!j.contains(key)) Fail(where, std::string("missing \"") + key + "\"");
        const json& value = j.at(key);
        if (!value.is_array()) Fail(where, std::string("\"") + key + "\" must be an array");
        return value;
    }

    std::string String(const json& j, const char* key, const std::string& where) const {
        if (!j.contains(key)) Fail(where, std::string("missing \"") + key + "\"");
        const json& value = j.at(key);
        if (!value.is_string() || value.get<std::string>().empty())
            Fail(where, std::string("\"") + key + "\" must be a non-empty string");
        return value.get<std::string>();
    }

    float Number(const json& j, const char* key, const std::string& where, float fallback) const {
        if (!j.contains(key)) return fallback;
        const json& value = j.at(key);
        if (!value.is_number()) Fail(where, std::string("\"") + key + "\" must be a number");
        float f = value.get<float>();
        if (!std::isfinite(f)) Fail(where, std::string("\"") + key + "\" must be finite");
        return f;
    }

    bool Bool(const json& j, const char* key, const std::string& where, bool fallback) const {
        if (!j.contains(key)) return fallback;
        const json& value = j.at(key);
        if (!value.is_boolean()) Fail(where, std::string("\"") + key + "\" must be true or false");
        return value.get<bool>();
    }

    int FloatParameter(const json& j, const char* key, const std::string& where) const {
        if (!j.contains(key)) return -1;
        std::string name = String(j, key, where);
        int index = m_Controller->ParameterIndex(name);
        if (index < 0) Fail(where, std::string("\"") + key + "\" names unknown parameter \"" + name + "\"");
        if (m_Controller->m_Parameters[static_cast<size_t>(index)].Type != AnimatorParameterType::Float)
            Fail(where, std::string("\"") + key + "\" parameter \"" + name + "\" must be a float");
        return index;
    }

    void ParseParameters(const json& list) {
        for (size_t i = 0; i < list.size(); ++i) {
            const json& p = list[i];
            std::string where = Element("parameters", i, "");
            RequireObject(p, where);
            AnimatorParameter param;
            param.Name = String(p, "name", where);
            where = Element("parameters", i, param.Name);
            CheckKeys(p, where, {"name", "type", "default"});
            std::string type = String(p, "type", where);
            const json* def = p.contains("default") ? &p.at("default") : nullptr;
            if (type == "float") {
                param.Type = AnimatorParameterType::Float;
                param.DefaultFloat = Number(p, "default", where, 0.0f);
            } else if (type == "int") {
                param.Type = AnimatorParameterType::Int;
                if (def && !def->is_number_integer()) Fail(where, "\"default\" must be an integer");
                param.DefaultInt = def ? def->get<int>() : 0;
            } else if (type == "bool") {
                param.Type = AnimatorParameterType::Bool;
                param.DefaultBool = Bool(p, "default", where, false);
            } else if (type == "trigger") {
                param.Type = AnimatorParameterType::Trigger;
                if (def) Fail(where, "a trigger has no \"default\" (it always starts unset)");
            } else {
                Fail(where, "\"type\" must be float, int, bool or trigger, not \"" + type + "\"");
            }
            if (m_Controller->m_ParameterIndex.count(param.Name))
                Fail(where, "duplicate parameter name");
            m_Controller->m_ParameterIndex.emplace(param.Name, static_cast<int>(m_Controller->m_Parameters.size()));
            m_Controller->m_Parameters.push_back(std::move(param));
        }
    }

    void ParseLayer(const json& j, size_t layerIndex) {
        std::string where = Element("layers", layerIndex, "");
        RequireObject(j, where);
        AnimatorLayerData layer;
        layer.Name = String(j, "name", where);
        where = Element("layers", layerIndex, layer.Name);
        CheckKeys(j, where, {"name", "weight", "defaultState", "states", "transitions"});
        layer.Weight = Number(j, "weight", where, 1.0f);
        if (layer.Weight < 0.0f || layer.Weight > 1.0f) Fail(where, "\"weight\" must be within 0..1");
        if (m_Controller->m_LayerIndex.count(layer.Name)) Fail(where, "duplicate layer name");

        AnimatorController::NameMap stateIndex;
        const json& states = Array(j, "states", where);
        if (states.empty()) Fail(where, "\"states\" must hold at least one state");
        for (size_t i = 0; i < states.size(); ++i) {
            AnimatorStateData state = ParseState(states[i], where + " > " + Element("states", i, ""));
            std::string stateWhere = where + " > " + Element("states", i, state.Name);
            if (state.Name == "Any State") Fail(stateWhere, "\"Any State\" is reserved for transitions");
            if (stateIndex.count(state.Name)) Fail(stateWhere, "duplicate state name");
            stateIndex.emplace(state.Name, static_cast<int>(layer.States.size()));
            layer.States.push_back(std::move(state));
        }

        layer.DefaultState = 0;
        if (j.contains("defaultState")) {
            std::string name = String(j, "defaultState", where);
            auto it = stateIndex.find(name);
            if (it == stateIndex.end()) Fail(where, "\"defaultState\" names unknown state \"" + name + "\"");
            layer.DefaultState = it->second;
        }

        if (j.contains("transitions")) {
            const json& transitions = Array(j, "transitions", where);
            for (size_t i = 0; i < transitions.size(); ++i) {
                AnimatorTransition t =
                    ParseTransition(transitions[i], where + " > " + Element("transitions", i, ""), stateIndex);
                int index = static_cast<int>(layer.Transitions.size());
                if (t.From < 0)
                    layer.AnyStateTransitions.push_back(index);
                else
                    layer.States[static_cast<size_t>(t.From)].Transitions.push_back(index);
                layer.Transitions.push_back(std::move(t));
            }
        }

        m_Controller->m_LayerIndex.emplace(layer.Name, static_cast<int>(m_Controller->m_Layers.size()));
        m_Controller->m_Layers.push_back(std::move(layer));
        m_Controller->m_StateIndex.push_back(std::move(stateIndex));
    }

    AnimatorStateData ParseState(const json& j, std::string where) {
        RequireObject(j, where);
        AnimatorStateData state;
        state.Name = String(j, "name", where);
        where += " \"" + state.Name + "\"";
        CheckKeys(j, where, {"name", "length", "loop", "speed", "speedParameter", "rootMotion", "tag"});
        state.Length = Number(j, "length", where, 1.0f);
        if (state.Length <= 0.0f) Fail(where, "\"length\" must be > 0 seconds");
        state.Loop = Bool(j, "loop", where, false);
        state.Speed = Number(j, "speed", where, 1.0f);
        if (state.Speed < 0.0f) Fail(where, "\"speed\" must be >= 0");
        state.SpeedParameter = FloatParameter(j, "speedParameter", where);
        if (j.contains("tag")) state.Tag = String(j, "tag", where);
        if (j.contains("rootMotion")) {
            const json& rm = j.at("rootMotion");
            std::string rmWhere = where + " > rootMotion";
            RequireObject(rm, rmWhere);
            CheckKeys(rm, rmWhere, {"forward", "forwardParameter", "turn", "turnParameter"});
            state.RootForwardSpeed = Number(rm, "forward", rmWhere, 0.0f);
            state.RootForwardParameter = FloatParameter(rm, "forwardParameter", rmWhere);
            state.RootTurnSpeed = Number(rm, "turn", rmWhere, 0.0f);
            state.RootTurnParameter = FloatParameter(rm, "turnParameter", rmWhere);
        }
        return state;
    }

    int StateOf(const json& j, const char* key, const std::string& where,
                const AnimatorController::NameMap& states) const {
        std::string name = String(j, key, where);
        if (std::string_view(key) == "from" && name == "Any State") return -1;
        auto it = states.find(name);
        if (it == states.end())
            Fail(where, std::string("\"") + key + "\" names unknown state \"" + name + "\" of this layer");
        return it->second;
    }

    AnimatorTransition ParseTransition(const json& j, const std::string& where,
                                       const AnimatorController::NameMap& states) {
        RequireObject(j, where);
        CheckKeys(j, where, {"from", "to", "conditions", "exitTime", "duration", "offset", "canTransitionToSelf"});
        AnimatorTransition t;
        t.From = StateOf(j, "from", where, states);
        t.To = StateOf(j, "to", where, states);
        t.HasExitTime = j.contains("exitTime");
        t.ExitTime = Number(j, "exitTime", where, 0.0f);
        if (t.ExitTime < 0.0f) Fail(where, "\"exitTime\" must be >= 0");
        t.Duration = Number(j, "duration", where, 0.0f);
        if (t.Duration < 0.0f) Fail(where, "\"duration\" must be >= 0");
        t.Offset = Number(j, "offset", where, 0.0f);
        if (t.Offset < 0.0f || t.Offset > 1.0f) Fail(where, "\"offset\" must be within 0..1");
        t.CanTransitionToSelf = Bool(j, "canTransitionToSelf", where, false);
        if (t.From >= 0 && j.contains("canTransitionToSelf"))
            Fail(where, "\"canTransitionToSelf\" applies only to transitions from \"Any State\"");
        if (t.From < 0 && t.HasExitTime) Fail(where, "a transition from \"Any State\" cannot have \"exitTime\"");
        if (j.contains("conditions")) {
            const json& list = Array(j, "conditions", where);
            for (size_t i = 0; i < list.size(); ++i)
                t.Conditions.push_back(ParseCondition(list[i], where + " > " + Element("conditions", i, "")));
        }
        if (!t.HasExitTime && t.Conditions.empty())
            Fail(where, "needs \"exitTime\" or at least one condition");
        return t;
    }

    AnimatorCondition ParseCondition(const json& j, std::string where) const {
        RequireObject(j, where);
        CheckKeys(j, where, {"param", "is", "greater", "less", "equals", "notEqual"});
        std::string name = String(j, "param", where);
        where += " \"" + name + "\"";
        AnimatorCondition c;
        c.Parameter = m_Controller->ParameterIndex(name);
        if (c.Parameter < 0) Fail(where, "unknown parameter");
        AnimatorParameterType type = m_Controller->m_Parameters[static_cast<size_t>(c.Parameter)].Type;

        const char* ops[] = {"is", "greater", "less", "equals", "notEqual"};
        const char* op = nullptr;
        for (const char* candidate : ops) {
            if (!j.contains(candidate)) continue;
            if (op) Fail(where, "more than one comparison");
            op = candidate;
        }
        std::string_view opView = op ? op : "";
        switch (type) {
        case AnimatorParameterType::Trigger:
            if (op) Fail(where, "a trigger condition has no comparison (it holds while the trigger is set)");
            c.Mode = AnimatorConditionMode::IsTrue;
            break;
        case AnimatorParameterType::Bool:
            if (opView != "is") Fail(where, "a bool condition needs \"is\": true or false");
            c.Mode = Bool(j, "is", where, true) ? AnimatorConditionMode::IsTrue : AnimatorConditionMode::IsFalse;
            break;
        case AnimatorParameterType::Float:
            if (opView != "greater" && opView != "less")
                Fail(where, "a float condition needs \"greater\" or \"less\"");
            c.Mode = opView == "greater" ? AnimatorConditionMode::Greater : AnimatorConditionMode::Less;
            c.Threshold = Number(j, op, where, 0.0f);
            break;
        case AnimatorParameterType::Int:
            if (!op || opView == "is")
                Fail(where, "an int condition needs \"equals\", \"notEqual\", \"greater\" or \"less\"");
            if (!j.at(op).is_number_integer()) Fail(where, std::string("\"") + op + "\" must be an integer");
            c.Mode = opView == "greater"  ? AnimatorConditionMode::Greater
                     : opView == "less"   ? AnimatorConditionMode::Less
                     : opView == "equals" ? AnimatorConditionMode::Equals
                                          : AnimatorConditionMode::NotEqual;
            c.Threshold = static_cast<float>(j.at(op).get<int>());
            break;
        }
        return c;
    }
};

std::shared_ptr<const AnimatorController> AnimatorController::FromJson(const nlohmann::json& json,
                                                                        const std::string& sourceName) {
    return AnimatorControllerParser(sourceName).Parse(json);
}

}  // namespace engine
