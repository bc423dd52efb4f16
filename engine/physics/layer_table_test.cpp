/*
 * Covers the layer table from three sides: a well-formed file read back through the lookups, edits
 * made in code, and broken files matched against their error text.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/load_error.h"
#include "engine/physics/layer_table.h"

using namespace engine;

namespace {

TEST(LayerTable, LoadsNamesAndIgnoredPairs) {
    auto table = LayerTable::FromJson(nlohmann::json::parse(R"({
        "layers": ["Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "Ground", "Player", "Ragdoll"],
        "ignore": [["Player", "Ignore Raycast"], ["Ragdoll", "Ragdoll"]]
    })"));
    EXPECT_EQ(table.Name(7), "Player");
    EXPECT_EQ(table.Name(3), "");
    EXPECT_EQ(table.Name(20), "");
    EXPECT_EQ(table.IndexOf("Ground"), 6);
    EXPECT_EQ(table.IndexOf("Nope"), -1);
    EXPECT_EQ(table.IndexOf(""), -1);
    // The file lists Player with Ignore Raycast once; both orders must report it, and the Ragdoll
    // pair clears a layer against itself.
    EXPECT_FALSE(table.Collides(7, 2));
    EXPECT_FALSE(table.Collides(2, 7));
    EXPECT_FALSE(table.Collides(8, 8));
    EXPECT_TRUE(table.Collides(7, 8));
    // Layer 31 lies beyond the nine listed names, yet keeps the default of colliding with
    // everything.
    EXPECT_TRUE(table.Collides(0, 31));
    EXPECT_EQ(table.CollisionMask(7), kAllLayers & ~(1u << 2));
    EXPECT_EQ(table.MaskOf({"Ground", "Player"}), (1u << 6) | (1u << 7));
    EXPECT_EQ(table.DefaultRaycastMask(), kAllLayers & ~(1u << 2));
    EXPECT_THROW(table.MaskOf({"Ground", "Typo"}), PhysicsError);
}

TEST(LayerTable, EditsStaySymmetric) {
    LayerTable table;
    EXPECT_EQ(table.Name(0), "Default");
    EXPECT_EQ(table.DefaultRaycastMask(), kAllLayers);
    table.SetName(31, "Last");
    table.SetCollision(31, 0, false);
    EXPECT_FALSE(table.Collides(0, 31));
    EXPECT_EQ(table.CollisionMask(0), kAllLayers & ~(1u << 31));
    // Switched back on with the arguments swapped, which only restores both masks if each call
    // writes both sides.
    table.SetCollision(0, 31, true);
    EXPECT_TRUE(table.Collides(31, 0));
    // "Last" already belongs to layer 31, so layer 5 may not take it.
    EXPECT_THROW(table.SetName(5, "Last"), PhysicsError);
    EXPECT_THROW(table.SetCollision(32, 0, false), PhysicsError);
    EXPECT_THROW(table.Collides(-1, 0), PhysicsError);
}

TEST(LayerTable, MalformedTablesNameTheirFault) {
    struct Case {
        const char* Json;
        const char* Fragment;
    };
    // Fragments are matched as substrings of the message. The repeat is reported at index 2, the
    // later of the two, and the last table holds 33 names, "0" to "32", one over the limit.
    const Case cases[] = {
        {R"([])", "layers.json: expected a JSON object"},
        {R"({"ignore": []})", "layers.json: field 'layers': missing"},
        {R"({"layers": ["A", 3]})", "layers.json: field 'layers[1]': expected a string"},
        {R"({"layers": ["A", "B", "A"]})", "layers.json: field 'layers[2]': repeats the name 'A'"},
        {R"({"layers": ["A"], "ignore": [["A", "B"]]})", "layers.json: field 'ignore[0]': unknown layer 'B'"},
        {R"({"layers": ["A"], "ignore": [["A"]]})", "layers.json: field 'ignore[0]': must be a pair"},
        {R"({"layers": ["A"], "ignore": "A"})", "layers.json: field 'ignore': expected a list"},
        {R"({"layers": ["0","1","2","3","4","5","6","7","8","9","10","11","12","13","14","15","16",
                        "17","18","19","20","21","22","23","24","25","26","27","28","29","30","31","32"]})",
         "at most 32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Json);
        try {
            LayerTable::FromJson(nlohmann::json::parse(c.Json));
            // Records a failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Fragment), std::string::npos) << e.what();
        }
    }
}

}  // namespace
