// Reading and checking controller files. The file is read as records through the field
// pipeline (types, ranges, unknown keys); what ties the records together (parameter and state
// names, which comparison suits which parameter) is checked here. Every error names the file,
// the element (layer, state) and the field's path in the file.

#include <cmath>
#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/animation/animator_controller.h"

namespace engine {

namespace {

// The file as written.
struct RootMotionEntry {
    // Rates per second of state playback: AnimatorInstance multiplies them by the seconds the
    // state advanced, and by the named parameter's current value if there is one.
    float Forward = 0, Turn = 0;
    std::optional<std::string> ForwardParameter, TurnParameter;
    void Describe(FieldVisitor& v) {
        v.Field("forward", Forward);
        v.Field("forwardParameter", ForwardParameter, NonEmpty);
        v.Field("turn", Turn);
        v.Field("turnParameter", TurnParameter, NonEmpty);
    }
};

struct StateEntry {
    std::string Name;
    // Length is the state's duration in seconds at rate 1. State times elsewhere are normalized,
    // so 1.0 means one full Length.
    float Length = 1, Speed = 1;
    bool Loop = false;
    std::optional<std::string> SpeedParameter, Tag;
    RootMotionEntry RootMotion;
    void Describe(FieldVisitor& v) {
        v.Field("name", Name, NonEmpty, Required);
        // Zero has to be refused here because AnimatorInstance::Update divides by the length
        // without checking it again.
        v.Field("length", Length, Above(0));
        v.Field("loop", Loop);
        v.Field("speed", Speed, AtLeast(0));
        v.Field("speedParameter", SpeedParameter, NonEmpty);
        v.Field("rootMotion", RootMotion);
        v.Field("tag", Tag, NonEmpty);
    }
};

// One test of a transition. The comparisons are optionals so that BuildCondition can tell which
// were written, since false and 0 are meaningful values.
struct ConditionEntry {
    std::string Param;
    std::optional<bool> Is;
    // These two are floats even for an int parameter, so BuildCondition checks separately that
    // such a bound is whole. The int fields below need no such check, because 1.5 already fails
    // while being read.
    std::optional<float> Greater, Less;
    std::optional<int> Equals, NotEqual;
    void Describe(FieldVisitor& v) {
        v.Field("param", Param, NonEmpty, Required);
        v.Field("is", Is);
        v.Field("greater", Greater);
        v.Field("less", Less);
        v.Field("equals", Equals);
        v.Field("notEqual", NotEqual);
    }
};

struct TransitionEntry {
    std::string From, To;
    std::vector<ConditionEntry> Conditions;
    // Normalized time in the source state. There is no upper limit: 2.5 means two and a half
    // lengths, which a state's time can reach because it is not wrapped or cut at 1.
    std::optional<float> ExitTime;
    // Duration is a fraction of the target state's length, not seconds: 0.2 into a state of length
    // 0.5 fades for 0.1 seconds. Offset is the normalized time at which the target starts.
    float Duration = 0, Offset = 0;
    // Optional so that BuildTransition can refuse the key on an ordinary transition even when its
    // value is false.
    std::optional<bool> CanTransitionToSelf;
    void Describe(FieldVisitor& v) {
        v.Field("from", From, NonEmpty, Required);
        v.Field("to", To, NonEmpty, Required);
        v.Field("conditions", Conditions);
        v.Field("exitTime", ExitTime, AtLeast(0));
        v.Field("duration", Duration, AtLeast(0));
        v.Field("offset", Offset, Range(0, 1));
        v.Field("canTransitionToSelf", CanTransitionToSelf);
    }
};

struct LayerEntry {
    std::string Name;
    float Weight = 1;
    // When absent, the layer starts in its first state.
    std::optional<std::string> DefaultState;
    std::vector<StateEntry> States;
    std::vector<TransitionEntry> Transitions;
    void Describe(FieldVisitor& v) {
        v.Field("name", Name, NonEmpty, Required);
        v.Field("weight", Weight, Range(0, 1));
        v.Field("defaultState", DefaultState, NonEmpty);
        v.Field("states", States, Required);
        v.Field("transitions", Transitions);
    }
    void OnValidate() const {
        // The instance indexes the layer's states by its current state with no check for an empty
        // list, so a layer without states must not get through. The field is given relative to
        // this layer; the reported path becomes for instance "layers[0].states".
        if (States.empty()) throw FieldError("states", "must hold at least one state");
    }
};

struct ParameterEntry {
    // The spellings accepted for "type". An unknown one is answered with this list in this order.
    static constexpr const char* kTypes[] = {"float", "int", "bool", "trigger"};
    std::string Name;
    AnimatorParameterType Type = AnimatorParameterType::Float;
    // "default" follows "type", so it is read once the type is known (ReadDefault).
    void Describe(FieldVisitor& v) {
        v.Field("name", Name, NonEmpty, Required);
        v.Field("type", Type, EnumNames(kTypes), Required);
    }
};

// The top level without "parameters", which Parse reads separately beforehand.
struct ControllerEntry {
    std::optional<std::string> Name;
    std::vector<LayerEntry> Layers;
    void Describe(FieldVisitor& v) {
        v.Field("name", Name, NonEmpty);
        v.Field("layers", Layers, Required);
    }
    void OnValidate() const {
        if (Layers.empty()) throw FieldError("layers", "must hold at least one layer");
    }
};

// Builds one step of a field path: Index("states", 2) gives "states[2]".
std::string Index(const char* list, size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

// The named elements a field's path runs through ("layers[0].states[2].length" -> "L > Walk"), so a
// fault found while reading names the layer and state as the checks after reading do.
std::string ElementOf(const nlohmann::json& root, const std::string& path) {
    std::string element;
    const nlohmann::json* node = &root;
    size_t i = 0;
    // Walks the path and the JSON together, one key or one index per turn. It stops at the end of
    // the path or as soon as the path leads to something the file lacks, keeping the names
    // gathered so far.
    while (i < path.size() && node) {
        // After a "]" the position rests on the dot before the next key, so it is stepped over
        // here.
        if (path[i] == '.') ++i;
        if (path[i] == '[') {
            size_t end = path.find(']', i);
            if (end == std::string::npos || !node->is_array()) break;
            size_t index = std::stoul(path.substr(i + 1, end - i - 1));
            // An index past the end gives null, which ends the loop instead of reading outside the
            // array.
            node = index < node->size() ? &(*node)[index] : nullptr;
            i = end + 1;
            // The name comes from raw JSON that may be the very thing at fault, so an element
            // whose name is missing or not a string adds nothing.
            if (node && node->is_object() && node->contains("name") && (*node)["name"].is_string())
                element += (element.empty() ? "" : " > ") + (*node)["name"].get<std::string>();
        } else {
            size_t end = path.find_first_of(".[", i);
            std::string key = path.substr(i, end == std::string::npos ? std::string::npos : end - i);
            // A missing key also ends the walk. For "layers[0].states[0].length" with no length
            // written, the layer and state names are already collected by then.
            node = node->is_object() && node->contains(key) ? &(*node)[key] : nullptr;
            i = end == std::string::npos ? path.size() : end;
        }
    }
    return element;
}

}  // namespace

// Turns one JSON document into a controller. Parse reads the parameters, then the rest of the file
// into the entry structs, then builds the layers, where names become indices. Layers need the
// parameters finished, transitions need the states of their layer finished, and conditions need
// the parameter types, so this order must stay.
class AnimatorControllerParser {
public:
    explicit AnimatorControllerParser(std::string source) : m_Source(std::move(source)) {}

    std::shared_ptr<AnimatorController> Parse(const nlohmann::json& root) {
        auto controller = std::shared_ptr<AnimatorController>(new AnimatorController());
        // The helpers fill the controller through this plain pointer, while the local shared_ptr
        // owns it. If a check throws, the half-built controller goes with that shared_ptr and the
        // caller never gets it.
        m_Controller = controller.get();
        ControllerEntry file;
        try {
            // Parameters come first: their types decide how their defaults are read.
            if (!root.is_object()) throw FieldError("expected a JSON object, found " + std::string(root.type_name()));
            if (root.contains("parameters")) ReadParameters(root.at("parameters"));
            // The last argument names the keys handled elsewhere; otherwise "parameters" would be
            // reported as an unknown field.
            ReadValues(root, file, {"parameters"});
        } catch (const FieldError& e) {
            // A FieldError knows just a path, so the element's name is looked up again in the
            // JSON.
            throw AnimatorLoadError(m_Source, ElementOf(root, e.Field()), "", e.Field(), e.Reason());
        }
        // Without a written name the file's stem serves: "some/dir/walker.json" gives "walker".
        controller->m_Name = file.Name ? *file.Name : std::filesystem::path(m_Source).stem().string();
        // Built in file order, so a layer's index in the controller equals its index in the file
        // and in error paths.
        for (size_t i = 0; i < file.Layers.size(); ++i) BuildLayer(file.Layers[i], i);
        return controller;
    }

private:
    std::string m_Source;
    AnimatorController* m_Controller = nullptr;

    // Marked noreturn because callers rely on it to end the path: StateOf, for example,
    // dereferences its iterator right after a failed lookup would have thrown.
    [[noreturn]] void Fail(const std::string& element, const std::string& field, const std::string& what) const {
        throw AnimatorLoadError(m_Source, element, "", field, what);
    }

    void ReadParameters(const nlohmann::json& list) {
        // The list does not go through a Describe, so its kind has to be checked by hand.
        if (!list.is_array()) throw FieldError("parameters", std::string("expected a list, found ") + list.type_name());
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string where = Index("parameters", i);
            ParameterEntry entry;
            AnimatorParameter param;
            try {
                ReadValues(list[i], entry, {"default"});
                param.Name = entry.Name;
                param.Type = entry.Type;
                // Without a "default" the parameter keeps the initial values of AnimatorParameter.
                // This runs after ReadValues because the type decides how the value is read.
                if (list[i].contains("default")) ReadDefault(list[i].at("default"), param);
            } catch (const FieldError& e) {
                // Within puts the list position in front, so "default" becomes for instance
                // "parameters[4].default". The name is empty if reading failed before it was set.
                Fail(entry.Name, e.Within(where).Field(), e.Reason());
            }
            // Must come before the emplace, which leaves an existing entry alone: the second
            // parameter would be stored but could not be found by name.
            if (m_Controller->m_ParameterIndex.count(param.Name)) Fail(param.Name, where + ".name", "duplicate parameter name");
            // The size before the push is the slot this parameter is about to take. The name is
            // also needed here before the parameter is moved away.
            m_Controller->m_ParameterIndex.emplace(param.Name, static_cast<int>(m_Controller->m_Parameters.size()));
            m_Controller->m_Parameters.push_back(std::move(param));
        }
    }

    // The default is a field of the parameter's own type.
    static void ReadDefault(const nlohmann::json& value, AnimatorParameter& param) {
        // These one-field structs let the field pipeline check the value's type, so a bad default
        // is reported like any other field.
        struct Float {
            float Value = 0;
            void Describe(FieldVisitor& v) { v.Field("default", Value); }
        };
        struct Int {
            int Value = 0;
            void Describe(FieldVisitor& v) { v.Field("default", Value); }
        };
        struct Bool {
            bool Value = false;
            void Describe(FieldVisitor& v) { v.Field("default", Value); }
        };
        // The bare value is wrapped as an object, for instance {"default": 0.5}, since ReadValues
        // works on objects.
        const nlohmann::json object = {{"default", value}};
        switch (param.Type) {
            case AnimatorParameterType::Float: {
                Float f;
                ReadValues(object, f);
                param.DefaultFloat = f.Value;
                break;
            }
            case AnimatorParameterType::Int: {
                Int n;
                ReadValues(object, n);
                param.DefaultInt = n.Value;
                break;
            }
            case AnimatorParameterType::Bool: {
                Bool b;
                ReadValues(object, b);
                param.DefaultBool = b.Value;
                break;
            }
            case AnimatorParameterType::Trigger:
                // Reached for any written value, even false or null, because the caller tests just
                // for the key's presence.
                throw FieldError("default", "a trigger has no default (it always starts unset)");
        }
    }

    // Resolves an optional parameter name to its index. It returns -1 when no name is written,
    // which the instance takes as "no factor", and fails on an unknown name or another type.
    int FloatParameter(const std::optional<std::string>& name, const std::string& element, const std::string& field) const {
        if (!name) return -1;
        int index = m_Controller->ParameterIndex(*name);
        if (index < 0) Fail(element, field, "names unknown parameter \"" + *name + "\"");
        // The instance multiplies by the parameter's Float slot, which setting an int or bool does
        // not touch, so another type would scale by the wrong value.
        if (m_Controller->m_Parameters[static_cast<size_t>(index)].Type != AnimatorParameterType::Float)
            Fail(element, field, "parameter \"" + *name + "\" must be a float");
        return index;
    }

    // Resolves the names of one layer and appends it to the controller. States go first, then the
    // default state, then transitions.
    void BuildLayer(const LayerEntry& entry, size_t layerIndex) {
        const std::string where = Index("layers", layerIndex);
        AnimatorLayerData layer;
        layer.Name = entry.Name;
        layer.Weight = entry.Weight;
        if (m_Controller->m_LayerIndex.count(layer.Name)) Fail(layer.Name, where + ".name", "duplicate layer name");

        // Maps state names to positions in layer.States. It serves the default state and the
        // transitions below and finally moves into the controller.
        AnimatorController::NameMap stateIndex;
        for (size_t i = 0; i < entry.States.size(); ++i) {
            const StateEntry& s = entry.States[i];
            const std::string element = layer.Name + " > " + s.Name;
            const std::string field = where + "." + Index("states", i);
            // StateOf takes this name as a source to mean no particular state, so a real state
            // called that could never be the source of a transition.
            if (s.Name == "Any State") Fail(element, field + ".name", "\"Any State\" is reserved for transitions");
            if (stateIndex.count(s.Name)) Fail(element, field + ".name", "duplicate state name");
            AnimatorStateData state;
            state.Name = s.Name;
            state.Length = s.Length;
            state.Loop = s.Loop;
            state.Speed = s.Speed;
            state.SpeedParameter = FloatParameter(s.SpeedParameter, element, field + ".speedParameter");
            state.Tag = s.Tag.value_or("");
            state.RootForwardSpeed = s.RootMotion.Forward;
            state.RootForwardParameter =
                FloatParameter(s.RootMotion.ForwardParameter, element, field + ".rootMotion.forwardParameter");
            state.RootTurnSpeed = s.RootMotion.Turn;
            state.RootTurnParameter = FloatParameter(s.RootMotion.TurnParameter, element, field + ".rootMotion.turnParameter");
            stateIndex.emplace(state.Name, static_cast<int>(layer.States.size()));
            layer.States.push_back(std::move(state));
        }

        layer.DefaultState = 0;
        if (entry.DefaultState) {
            auto it = stateIndex.find(*entry.DefaultState);
            if (it == stateIndex.end())
                Fail(layer.Name, where + ".defaultState", "names unknown state \"" + *entry.DefaultState + "\"");
            layer.DefaultState = it->second;
        }

        // Runs after all states are in the map, so a transition may name a state listed anywhere
        // in the layer.
        for (size_t i = 0; i < entry.Transitions.size(); ++i) {
            AnimatorTransition t = BuildTransition(entry.Transitions[i], layer.Name, where + "." + Index("transitions", i), stateIndex);
            // Transitions live in one list per layer, and sources hold indices into it. File order
            // is kept, and it is the priority: the instance takes the first transition that
            // passes. In a layer whose second transition leaves "Any State", AnyStateTransitions
            // holds 1 and the source states hold the others.
            int index = static_cast<int>(layer.Transitions.size());
            if (t.From < 0)
                layer.AnyStateTransitions.push_back(index);
            else
                layer.States[static_cast<size_t>(t.From)].Transitions.push_back(index);
            layer.Transitions.push_back(std::move(t));
        }

        // The name is copied into the index before the layer is moved. m_Layers and m_StateIndex
        // must grow together, because one layer index addresses both.
        m_Controller->m_LayerIndex.emplace(layer.Name, static_cast<int>(m_Controller->m_Layers.size()));
        m_Controller->m_Layers.push_back(std::move(layer));
        m_Controller->m_StateIndex.push_back(std::move(stateIndex));
    }

    int StateOf(const std::string& name, bool from, const std::string& element, const std::string& field,
                const AnimatorController::NameMap& states) const {
        // -1 stands for "Any State" as a source. As a target the name falls through to the lookup
        // and fails, since no state may carry it.
        if (from && name == "Any State") return -1;
        auto it = states.find(name);
        if (it == states.end()) Fail(element, field, "names unknown state \"" + name + "\" of this layer");
        return it->second;
    }

    AnimatorTransition BuildTransition(const TransitionEntry& entry, const std::string& layer, const std::string& where,
                                       const AnimatorController::NameMap& states) const {
        const std::string element = layer + " > " + entry.From + " -> " + entry.To;
        AnimatorTransition t;
        t.From = StateOf(entry.From, true, element, where + ".from", states);
        t.To = StateOf(entry.To, false, element, where + ".to", states);
        // The flag is kept apart from the value because 0 is a valid exit time.
        t.HasExitTime = entry.ExitTime.has_value();
        t.ExitTime = entry.ExitTime.value_or(0.0f);
        t.Duration = entry.Duration;
        t.Offset = entry.Offset;
        t.CanTransitionToSelf = entry.CanTransitionToSelf.value_or(false);
        // Tests that the key was written, not its value, so an explicit false fails too.
        if (t.From >= 0 && entry.CanTransitionToSelf)
            Fail(element, where + ".canTransitionToSelf", "applies only to transitions from \"Any State\"");
        if (t.From < 0 && t.HasExitTime) Fail(element, where + ".exitTime", "a transition from \"Any State\" cannot have one");
        for (size_t i = 0; i < entry.Conditions.size(); ++i)
            t.Conditions.push_back(BuildCondition(entry.Conditions[i], element, where + "." + Index("conditions", i)));
        // An empty condition list counts as fulfilled in the instance, so such a transition would
        // fire at its first evaluation.
        if (!t.HasExitTime && t.Conditions.empty()) Fail(element, where, "needs \"exitTime\" or at least one condition");
        return t;
    }

    AnimatorCondition BuildCondition(const ConditionEntry& entry, const std::string& element, const std::string& where) const {
        AnimatorCondition c;
        c.Parameter = m_Controller->ParameterIndex(entry.Param);
        if (c.Parameter < 0) Fail(element, where + ".param", "unknown parameter \"" + entry.Param + "\"");
        // Counts the comparisons written. Past the next check there is at most one, which lets the
        // cases below choose a mode by testing one field after another.
        const int given = int(entry.Is.has_value()) + int(entry.Greater.has_value()) + int(entry.Less.has_value()) +
                          int(entry.Equals.has_value()) + int(entry.NotEqual.has_value());
        if (given > 1) Fail(element, where, "more than one comparison");
        switch (m_Controller->m_Parameters[static_cast<size_t>(c.Parameter)].Type) {
            case AnimatorParameterType::Trigger:
                if (given) Fail(element, where, "a trigger condition has no comparison (it holds while the trigger is set)");
                // A trigger shares the bool slot in the instance, so "is set" is the same test as
                // for a true bool.
                c.Mode = AnimatorConditionMode::IsTrue;
                break;
            case AnimatorParameterType::Bool:
                // With at most one comparison given, this catches both a missing comparison and
                // one of the wrong kind.
                if (!entry.Is) Fail(element, where, "a bool condition needs \"is\": true or false");
                c.Mode = *entry.Is ? AnimatorConditionMode::IsTrue : AnimatorConditionMode::IsFalse;
                break;
            case AnimatorParameterType::Float:
                if (!entry.Greater && !entry.Less) Fail(element, where, "a float condition needs \"greater\" or \"less\"");
                c.Mode = entry.Greater ? AnimatorConditionMode::Greater : AnimatorConditionMode::Less;
                c.Threshold = entry.Greater ? *entry.Greater : *entry.Less;
                break;
            case AnimatorParameterType::Int: {
                if (!given || entry.Is)
                    Fail(element, where, "an int condition needs \"equals\", \"notEqual\", \"greater\" or \"less\"");
                const std::optional<float>& bound = entry.Greater ? entry.Greater : entry.Less;
                // The instance compares ints after cutting the threshold to an int. A "less" of
                // 0.5 would become 0 and refuse the value 0, so fractions are rejected here.
                if (bound && std::floor(*bound) != *bound)
                    Fail(element, where + (entry.Greater ? ".greater" : ".less"), "must be an integer");
                c.Mode = entry.Greater  ? AnimatorConditionMode::Greater
                         : entry.Less   ? AnimatorConditionMode::Less
                         : entry.Equals ? AnimatorConditionMode::Equals
                                        : AnimatorConditionMode::NotEqual;
                // Int operands are stored as float too, because all modes share one threshold; the
                // instance casts them back.
                c.Threshold = bound ? *bound : static_cast<float>(entry.Equals ? *entry.Equals : *entry.NotEqual);
                break;
            }
        }
        return c;
    }
};

// Throws AnimatorLoadError when the content is refused. sourceName appears in the messages and
// supplies the fallback name. The result is const, so instances can share it.
std::shared_ptr<const AnimatorController> AnimatorController::FromJson(const nlohmann::json& json,
                                                                        const std::string& sourceName) {
    return AnimatorControllerParser(sourceName).Parse(json);
}

}  // namespace engine
