#pragma once
// The 32 named physics layers and which pairs of them collide.
//
// Scene content describes it as a JSON object:
//
//   {
//     "layers": ["Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "Ground", "Player"],
//     "ignore": [["Player", "Ignore Raycast"], ["Ragdoll", "Ragdoll"]]
//   }
//
// "layers" names layers 0, 1, 2... in order (at most 32; "" leaves a layer unnamed; names are
// unique). Every pair of layers collides except the pairs listed in "ignore" (optional), each
// given by two layer names (the same name twice stops a layer colliding with itself).
// Layers that do not collide produce no contacts, no collision events and no trigger events;
// queries are filtered by their own layer mask, not by this table.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/physics/physics_types.h"

namespace engine {

class LayerTable {
public:
    /// Layer 0 is "Default", the others are unnamed; every pair collides.
    LayerTable();

    /// Reads the format above; throws LoadError naming `file` and the faulty entry.
    static LayerTable FromJson(const nlohmann::json& value, const std::string& file = "layers.json");

    /// Name of a layer [0..31]; "" when unnamed.
    const std::string& Name(int layer) const;
    /// Names a layer [0..31]; throws when another layer has the name.
    void SetName(int layer, std::string name);
    /// Index of a named layer, or -1.
    int IndexOf(std::string_view name) const;
    /// Mask of the named layers; throws PhysicsError for an unknown name.
    uint32_t MaskOf(std::initializer_list<std::string_view> names) const;
    /// Every layer except one named "Ignore Raycast" (the mask used where no mask is given).
    uint32_t DefaultRaycastMask() const;

    /// Whether colliders on layers a and b [0..31] touch each other.
    void SetCollision(int a, int b, bool collide);
    bool Collides(int a, int b) const;
    /// Layers that collide with a layer [0..31] (bit i = layer i).
    uint32_t CollisionMask(int layer) const { return m_Masks[CheckedLayer(layer)]; }

    bool operator==(const LayerTable&) const = default;

private:
    static int CheckedLayer(int layer);

    std::array<std::string, kPhysicsLayerCount> m_Names;
    std::array<uint32_t, kPhysicsLayerCount> m_Masks;
};

}  // namespace engine
