/*
 * Reads input bindings from JSON and stops at the first fault with an InputError that names the
 * source, the entry and the field. Load and Parse both lead to FromJson, which walks the top-level
 * lists and reads each entry into its record. The Describe overloads give each record's fields and
 * their ranges, while the Validate overloads hold the rules that join two fields or need a look-up
 * of key or control names.
 */
#include "engine/input/input_bindings.h"

#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/load_error.h"
#include "engine/input/gamepad_input.h"
#include "engine/input/json_fields.h"
#include "engine/input/key_names.h"

namespace engine {

// The bindings describe themselves here, beside the file they are read from.
void Describe(FieldVisitor& v, KeyAxisBinding& k) {
    v.Field("name", k.Name, NonEmpty, Required);
    v.Field("negative", k.Negative, NonEmpty);
    v.Field("positive", k.Positive, NonEmpty);
    v.Field("gravity", k.Gravity, Above(0));
    v.Field("sensitivity", k.Sensitivity, Above(0));
    v.Field("snap", k.Snap);
    v.Field("invert", k.Invert);
}

void Describe(FieldVisitor& v, MouseAxisBinding& m) {
    // The names stand in the order of MouseAxis's enumerators X, Y and Wheel; keep the two in
    // step.
    static constexpr const char* kSources[] = {"x", "y", "wheel"};
    v.Field("name", m.Name, NonEmpty, Required);
    v.Field("mouse", m.Source, EnumNames(kSources), Required);
    v.Field("sensitivity", m.Sensitivity);
    v.Field("invert", m.Invert);
}

void Describe(FieldVisitor& v, ButtonBinding& b) {
    v.Field("name", b.Name, NonEmpty, Required);
    v.Field("keys", b.Keys, NonEmpty);
}

void Describe(FieldVisitor& v, GamepadBinding& g) {
    v.Field("name", g.Name, NonEmpty, Required);
    v.Field("button", g.Button);
    v.Field("axis", g.Axis);
    v.Field("invert", g.Invert);
    // The upper limit keeps 1 - DeadZone at 0.1 or more, and GamepadInput::Refresh divides by
    // that.
    v.Field("deadZone", g.DeadZone, Range(0, 0.9f));
}

void Validate(const GamepadBinding& g) {
    // The two tests are equal both when neither field is given and when both are, so one
    // comparison refuses both cases.
    if (g.Button.empty() == g.Axis.empty()) throw FieldError("needs either a \"button\" or an \"axis\"");
    // The triggers are axes by name but are accepted as buttons too, since Refresh turns their
    // value into held or not held.
    if (!g.Button.empty() && !IsGamepadButtonName(g.Button) && g.Button != "lefttrigger" && g.Button != "righttrigger")
        throw FieldError("button", "unknown gamepad button \"" + g.Button + "\" (SDL's names: \"a\", \"start\", \"leftshoulder\", \"dpup\"...)");
    if (!g.Axis.empty() && !IsGamepadAxisName(g.Axis))
        throw FieldError("axis", "unknown gamepad axis \"" + g.Axis + "\" (SDL's names: \"leftx\", \"lefty\", \"rightx\", \"righty\")");
}

namespace {

// The index goes into the field name, so a bad second key of a button is reported at "keys[1]".
void CheckKeys(const std::vector<std::string>& keys, const char* field) {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (!IsKnownKeyName(keys[i]))
            throw FieldError(std::string(field) + "[" + std::to_string(i) + "]",
                             "unknown key name \"" + keys[i] + "\" (use SDL's key names, e.g. \"Left Shift\", or \"Mouse0\")");
}

}  // namespace

void Validate(const KeyAxisBinding& k) {
    CheckKeys(k.Negative, "negative");
    CheckKeys(k.Positive, "positive");
    // Either side may be empty, which gives an axis that moves one way only, but not both. The
    // message mentions "mouse" because FromJson reads an entry without that field as a key axis.
    if (k.Negative.empty() && k.Positive.empty())
        throw FieldError("needs keys in \"negative\" or \"positive\", or a \"mouse\" source");
}

void Validate(const ButtonBinding& b) {
    CheckKeys(b.Keys, "keys");
    if (b.Keys.empty()) throw FieldError("keys", "must list at least one key");
}

InputBindings InputBindings::Load(const std::string& path) { return FromJson(ReadJsonFile(path), path); }

InputBindings InputBindings::Parse(std::string_view text, const std::string& sourceName) {
    return FromJson(ParseJsonText(text, sourceName), sourceName);
}

InputBindings InputBindings::FromJson(const nlohmann::json& root, const std::string& sourceName) {
    // The lists hold two kinds of axis, told apart by "mouse", so the top level is walked here and
    // each entry is read as its record.
    auto fail = [&](const std::string& object, const FieldError& e) -> InputError {
        return InputError(sourceName, object, "", e.Field(), e.Reason());
    };
    if (!root.is_object()) throw InputError(sourceName, "", "", "", std::string("expected a JSON object, found ") + root.type_name());
    // Unknown keys are refused because listOf treats an absent list as empty: a misspelt "button"
    // would otherwise drop all its bindings without a word.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != "axes" && it.key() != "buttons" && it.key() != "gamepad" && it.key() != "comment")
            throw fail("", FieldError(it.key(), "no such field"));
    auto listOf = [&](const char* key) -> const nlohmann::json& {
        // Static, because listOf returns a reference and the empty list has to outlive the call.
        static const nlohmann::json empty = nlohmann::json::array();
        if (!root.contains(key)) return empty;
        const auto& list = root.at(key);
        if (!list.is_array()) throw fail("", FieldError(key, std::string("expected a list, found ") + list.type_name()));
        return list;
    };
    // Runs before the entry has been checked, so it tests each step and gives an empty name for
    // anything malformed; the fault is then placed by the entry's position.
    auto nameOf = [](const nlohmann::json& entry) {
        return entry.is_object() && entry.contains("name") && entry["name"].is_string() ? entry["name"].get<std::string>() : "";
    };
    // Reads one entry as its record, naming the entry in a fault.
    auto read = [&](const nlohmann::json& entry, const std::string& where, auto& record, std::set<std::string>& names,
                    const char* duplicate) {
        const std::string name = nameOf(entry);
        try {
            ReadValues(entry, record, {"comment"});
            // The set belongs to the caller, which thereby decides which entries may not share a
            // name.
            if (!names.insert(record.Name).second) throw FieldError("name", duplicate);
        } catch (const FieldError& e) {
            throw fail(name, e.Within(where));
        }
    };

    InputBindings out;
    // Shared by key and mouse axes, so the two kinds cannot use the same name either.
    std::set<std::string> axisNames;
    const auto& axes = listOf("axes");
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const std::string where = "axes[" + std::to_string(i) + "]";
        // The presence of "mouse" decides, not its value: an entry with "mouse": 5 fails as a
        // mouse axis with a bad source rather than as a key axis with an unknown field.
        if (axes[i].is_object() && axes[i].contains("mouse")) {
            MouseAxisBinding m;
            read(axes[i], where, m, axisNames, "another axis has this name");
            out.MouseAxes.push_back(std::move(m));
        } else {
            KeyAxisBinding k;
            read(axes[i], where, k, axisNames, "another axis has this name");
            out.KeyAxes.push_back(std::move(k));
        }
    }
    std::set<std::string> buttonNames;
    const auto& buttons = listOf("buttons");
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        ButtonBinding b;
        read(buttons[i], "buttons[" + std::to_string(i) + "]", b, buttonNames, "another button has this name");
        out.Buttons.push_back(std::move(b));
    }
    const auto& pad = listOf("gamepad");
    for (std::size_t i = 0; i < pad.size(); ++i) {
        GamepadBinding g;
        // A new set for each entry means the insert in read always succeeds, so names may repeat
        // here and the empty duplicate message is never used.
        std::set<std::string> repeatsAllowed;
        read(pad[i], "gamepad[" + std::to_string(i) + "]", g, repeatsAllowed, "");
        out.Gamepad.push_back(std::move(g));
    }
    return out;
}

}  // namespace engine
