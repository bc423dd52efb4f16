/*
 * Stores a name and a 32-bit collision mask for each layer. SetCollision writes both layers'
 * masks, so the relation stays symmetric and Collides may be asked either way round. FromJson
 * builds on the same lookups and edits: it places all names first, then switches off the listed
 * pairs.
 */
#include "engine/physics/layer_table.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/load_error.h"

namespace engine {

LayerTable::LayerTable() {
    m_Names[0] = "Default";
    m_Masks.fill(kAllLayers);
}

// Returns its argument so that it can guard an array index in place.
int LayerTable::CheckedLayer(int layer) {
    if (layer < 0 || layer >= kPhysicsLayerCount)
        throw PhysicsError("physics layer " + std::to_string(layer) + " is outside 0..31");
    return layer;
}

const std::string& LayerTable::Name(int layer) const { return m_Names[CheckedLayer(layer)]; }

// Throws before anything is written. Giving a layer its own current name is allowed, and so is
// clearing several layers to "".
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
    // Unnamed layers hold "", so without this an empty name would match the first of them.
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

// With "Ignore Raycast" on layer 2, bit 2 is cleared. The name is looked up on each call, so
// renaming takes effect at once.
uint32_t LayerTable::DefaultRaycastMask() const {
    int ignored = IndexOf("Ignore Raycast");
    return ignored < 0 ? kAllLayers : kAllLayers & ~(1u << ignored);
}

void LayerTable::SetCollision(int a, int b, bool collide) {
    // Both layers are checked before either mask changes, so a throw leaves the table as it was.
    // With a equal to b, the same bit is written twice.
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

namespace {

// The file as written; names are checked against each other once all are read.
struct LayerFile {
    std::vector<std::string> Layers;
    std::vector<std::vector<std::string>> Ignore;

    void Describe(FieldVisitor& v) {
        v.Field("layers", Layers, Required);
        v.Field("ignore", Ignore);
    }
};

}  // namespace

LayerTable LayerTable::FromJson(const nlohmann::json& value, const std::string& file) {
    LayerFile f;
    ReadSettings(value, f, file);
    auto fail = [&](const std::string& field, const std::string& reason) -> LoadError {
        return LoadError(file, "", "", field, reason);
    };
    if (f.Layers.size() > static_cast<size_t>(kPhysicsLayerCount))
        throw fail("layers", "has " + std::to_string(f.Layers.size()) + " entries, at most 32 are allowed");
    LayerTable table;
    // Drops the constructor's "Default"; otherwise a file such as ["A", "Default"] would be
    // refused as a repeat.
    table.m_Names[0].clear();
    for (size_t i = 0; i < f.Layers.size(); ++i) {
        const std::string& name = f.Layers[i];
        if (!name.empty() && table.IndexOf(name) >= 0)
            throw fail("layers[" + std::to_string(i) + "]", "repeats the name '" + name + "'");
        table.m_Names[i] = name;
    }
    for (size_t i = 0; i < f.Ignore.size(); ++i) {
        const auto& pair = f.Ignore[i];
        const std::string where = "ignore[" + std::to_string(i) + "]";
        if (pair.size() != 2) throw fail(where, "must be a pair of layer names");
        // An empty name in a pair also yields -1 and is reported as unknown.
        int a = table.IndexOf(pair[0]);
        int b = table.IndexOf(pair[1]);
        if (a < 0) throw fail(where, "unknown layer '" + pair[0] + "'");
        if (b < 0) throw fail(where, "unknown layer '" + pair[1] + "'");
        table.SetCollision(a, b, false);
    }
    return table;
}

}  // namespace engine
