#include "engine/input/input_bindings.h"

#include <set>

#include <nlohmann/json.hpp>

#include "engine/input/json_fields.h"
#include "engine/input/key_names.h"

namespace engine {

namespace {

std::vector<std::string> KeyList(const JsonFields& f, std::string_view key) {
    auto keys = f.StringList(key);
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (!IsKnownKeyName(keys[i]))
            f.Fail(std::string(key) + "[" + std::to_string(i) + "]",
                   "unknown key name \"" + keys[i] + "\" (use SDL's key names, e.g. \"Left Shift\", or \"Mouse0\")");
    return keys;
}

float PositiveRate(const JsonFields& f, std::string_view key, float defaultValue) {
    auto v = f.OptionalNumber(key);
    if (!v) return defaultValue;
    if (!(*v > 0)) f.Fail(key, "must be greater than 0");
    return static_cast<float>(*v);
}

}  // namespace

InputBindings InputBindings::Load(const std::string& path) { return FromJson(ReadJsonFile(path), path); }

InputBindings InputBindings::Parse(std::string_view text, const std::string& sourceName) {
    return FromJson(ParseJsonText(text, sourceName), sourceName);
}

InputBindings InputBindings::FromJson(const nlohmann::json& root, const std::string& sourceName) {
    JsonFields top(root, sourceName);
    top.AllowOnly({"axes", "buttons"});
    InputBindings out;

    auto listOf = [&](const char* key) -> const nlohmann::json& {
        static const nlohmann::json empty = nlohmann::json::array();
        if (!root.contains(key)) return empty;
        const auto& list = root.at(key);
        if (!list.is_array()) top.Fail(key, "must be an array");
        return list;
    };

    std::set<std::string> axisNames;
    const auto& axes = listOf("axes");
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const std::string where = sourceName + ": axes[" + std::to_string(i) + "]";
        const std::string name = JsonFields(axes[i], where).String("name");
        JsonFields f(axes[i], where + " \"" + name + "\"");
        if (!axisNames.insert(name).second) f.Fail("name", "another axis has this name");
        if (f.Has("mouse")) {
            f.AllowOnly({"name", "mouse", "sensitivity", "invert"});
            MouseAxisBinding m;
            m.Name = name;
            std::string source = f.String("mouse");
            if (source == "x")
                m.Source = MouseAxis::X;
            else if (source == "y")
                m.Source = MouseAxis::Y;
            else if (source == "wheel")
                m.Source = MouseAxis::Wheel;
            else
                f.Fail("mouse", "must be \"x\", \"y\" or \"wheel\", not \"" + source + "\"");
            m.Sensitivity = static_cast<float>(f.OptionalNumber("sensitivity").value_or(0.1));
            m.Invert = f.Bool("invert", false);
            out.MouseAxes.push_back(std::move(m));
        } else {
            f.AllowOnly({"name", "negative", "positive", "gravity", "sensitivity", "snap", "invert"});
            KeyAxisBinding k;
            k.Name = name;
            k.Negative = KeyList(f, "negative");
            k.Positive = KeyList(f, "positive");
            if (k.Negative.empty() && k.Positive.empty())
                f.FailEntry("needs keys in \"negative\" or \"positive\", or a \"mouse\" source");
            k.Gravity = PositiveRate(f, "gravity", 3);
            k.Sensitivity = PositiveRate(f, "sensitivity", 3);
            k.Snap = f.Bool("snap", true);
            k.Invert = f.Bool("invert", false);
            out.KeyAxes.push_back(std::move(k));
        }
    }

    std::set<std::string> buttonNames;
    const auto& buttons = listOf("buttons");
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const std::string where = sourceName + ": buttons[" + std::to_string(i) + "]";
        const std::string name = JsonFields(buttons[i], where).String("name");
        JsonFields f(buttons[i], where + " \"" + name + "\"");
        f.AllowOnly({"name", "keys"});
        if (!buttonNames.insert(name).second) f.Fail("name", "another button has this name");
        ButtonBinding b;
        b.Name = name;
        b.Keys = KeyList(f, "keys");
        if (b.Keys.empty()) f.Fail("keys", "must list at least one key");
        out.Buttons.push_back(std::move(b));
    }
    return out;
}

}  // namespace engine
