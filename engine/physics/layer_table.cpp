#include "engine/physics/layer_table.h"

#include <nlohmann/json.hpp>

namespace engine {

LayerTable::LayerTable() {
    m_Names[0] = "Default";
    m_Masks.fill(kAllLayers);
}

int LayerTable::CheckedLayer(int layer) {
    if (layer < 0 || layer >= kPhysicsLayerCount)
        throw PhysicsError("physics layer " + std::to_string(layer) + " is outside 0..31");
    return layer;
}

const std::string& LayerTable::Name(int layer) const { return m_Names[CheckedLayer(layer)]; }

void LayerTable::SetName(int layer, std::string name) {
    CheckedLayer(layer);
    if (!name.empty()) {
        int existing = IndexOf(name);
        if (existing >= 0 && existing != layer)
            throw PhysicsError("physics layer name '" + name + "' is already layer " + std::to_string(existing));
    }
    m_Names[layer] = std::move(name);
}

int LayerTable::IndexOf(std::string_view name) const {
    if (name.empty()) return -1;
    for (int i = 0; i < kPhysicsLayerCount; ++i)
        if (m_Names[i] == name) return i;
    return -1;
}

uint32_t LayerTable::MaskOf(std::initializer_list<std::string_view> names) const {
    uint32_t mask = 0;
    for (std::string_view name : names) {
        int layer = IndexOf(name);
        if (layer < 0) throw PhysicsError("unknown physics layer '" + std::string(name) + "'");
        mask |= 1u << layer;
    }
    return mask;
}

uint32_t LayerTable::DefaultRaycastMask() const {
    int ignored = IndexOf("Ignore Raycast");
    return ignored < 0 ? kAllLayers : kAllLayers & ~(1u << ignored);
}

void LayerTable::SetCollision(int a, int b, bool collide) {
    CheckedLayer(a);
    CheckedLayer(b);
    if (collide) {
        m_Masks[a] |= 1u << b;
        m_Masks[b] |= 1u << a;
    } else {
        m_Masks[a] &= ~(1u << b);
        m_Masks[b] &= ~(1u << a);
    }
}

bool LayerTable::Collides(int a, int b) const { return (m_Masks[CheckedLayer(a)] >> CheckedLayer(b)) & 1u; }

LayerTable LayerTable::FromJson(const nlohmann::json& value) {
    if (!value.is_object()) throw PhysicsError("layer table: expected an object with \"layers\"");
    auto layers = value.find("layers");
    if (layers == value.end() || !layers->is_array())
        throw PhysicsError("layer table: \"layers\" must be an array of names");
    if (layers->size() > static_cast<size_t>(kPhysicsLayerCount))
        throw PhysicsError("layer table: \"layers\" has " + std::to_string(layers->size()) +
                           " entries, at most 32 are allowed");
    LayerTable table;
    table.m_Names[0].clear();
    for (size_t i = 0; i < layers->size(); ++i) {
        const auto& entry = (*layers)[i];
        if (!entry.is_string())
            throw PhysicsError("layer table: layers[" + std::to_string(i) + "] must be a string");
        std::string name = entry.get<std::string>();
        if (!name.empty() && table.IndexOf(name) >= 0)
            throw PhysicsError("layer table: layers[" + std::to_string(i) + "] repeats the name '" + name + "'");
        table.m_Names[i] = std::move(name);
    }
    auto ignore = value.find("ignore");
    if (ignore == value.end()) return table;
    if (!ignore->is_array()) throw PhysicsError("layer table: \"ignore\" must be an array of name pairs");
    for (size_t i = 0; i < ignore->size(); ++i) {
        const auto& pair = (*ignore)[i];
        std::string where = "layer table: ignore[" + std::to_string(i) + "]";
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
            throw PhysicsError(where + " must be a pair of layer names");
        int a = table.IndexOf(pair[0].get<std::string>());
        int b = table.IndexOf(pair[1].get<std::string>());
        if (a < 0) throw PhysicsError(where + ": unknown layer '" + pair[0].get<std::string>() + "'");
        if (b < 0) throw PhysicsError(where + ": unknown layer '" + pair[1].get<std::string>() + "'");
        table.SetCollision(a, b, false);
    }
    return table;
}

}  // namespace engine
