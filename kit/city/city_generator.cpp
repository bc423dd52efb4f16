/*
 * Turns a computed city layout into objects in the world. The content loader calls the generator
 * registered under "City", which reads the parameters, makes the layout and hands it to BuildCity.
 * That walks the layout's boxes, creating each with the colliders, drawing and navigation areas
 * its kind needs, then adds the edge walls and finally empty anchor objects for scene content to
 * refer to. Everything hangs under the given root and is left under construction, so the caller
 * has to finish the root afterwards.
 */
#include "kit/city/city_generator.h"

#include <cmath>
#include <random>
#include <string>

#include "engine/content/content_loader.h"
#include "engine/navigation/nav_mesh_modifier_volume.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/shape_renderer.h"
#include "kit/character/cover.h"
#include "kit/city/city_map.h"

namespace kit {

using engine::Color;
using engine::Object;
using engine::Quaternion;
using engine::Vector3;

// The component it looks for is put on the city's root by BuildCity, together with the layout.
CityMap* CityMap::Find(engine::World& world) { return world.FindObjectOfType<CityMap>(); }

namespace {

// Muted facades: sandstone, slate, pale concrete, brick, dark steel, cream.
const Color kFacades[] = {{0.66f, 0.6f, 0.5f, 1}, {0.44f, 0.5f, 0.58f, 1}, {0.72f, 0.7f, 0.66f, 1},
                          {0.56f, 0.38f, 0.32f, 1}, {0.34f, 0.38f, 0.43f, 1}, {0.78f, 0.74f, 0.62f, 1}};

// Holds references to the caller's world and layers, so it must not outlive the BuildCity call
// that makes it.
struct Builder {
    engine::World& world;
    engine::Transform* root;
    const CityLayers& layers;

    // Position and yaw (degrees) are relative to the parent. A negative layer means none was asked
    // for, and the object keeps the one it was created with.
    Object* Make(const std::string& name, engine::Transform* parent, const Vector3& position, float yaw, int layer) {
        Object* o = world.CreateObjectUnderConstruction(name, parent);
        o->GetTransform().SetLocalPosition(position);
        if (yaw != 0.0f) o->GetTransform().SetLocalRotation(Quaternion::Euler(0, yaw, 0));
        if (layer >= 0) o->SetLayer(layer);
        return o;
    }
    engine::Transform* Group(const char* name) {
        return &world.CreateObjectUnderConstruction(name, root)->GetTransform();
    }
    void Solid(Object* o, const Vector3& size) {
        auto* box = o->AddComponent<engine::BoxCollider>();
        box->Size = size;
    }
    // Returns the renderer so that a caller can adjust it further, as the crates do for their
    // shadow.
    engine::ShapeRenderer* Draw(Object* o, engine::Shape shape, const Vector3& size, const Color& color,
                                engine::SurfacePattern pattern = engine::SurfacePattern::Plain) {
        auto* r = o->AddComponent<engine::ShapeRenderer>();
        r->Shape = shape;
        r->Size = size;
        r->Color = color;
        r->Pattern = pattern;
        return r;
    }
    void Area(Object* o, const Vector3& size, const char* area) {
        auto* v = o->AddComponent<engine::NavMeshModifierVolume>();
        v->Size = size;
        v->Area = area;
    }
};

}  // namespace

void BuildCity(engine::World& world, const CityLayout& layout, engine::Transform* root, const CityLayers& layers) {
    Builder b{world, root, layers};
    root->GetObject()->AddComponent<CityMap>()->Layout = layout;
    // Seeded from the layout, so the same city gets the same facades on every build with a given
    // standard library.
    std::mt19937_64 rng(layout.Params.Seed ^ 0x5eedull);
    std::uniform_int_distribution<int> facade(0, static_cast<int>(std::size(kFacades)) - 1);

    engine::Transform* streets = b.Group("Streets");
    engine::Transform* buildings = b.Group("Buildings");
    engine::Transform* arenas = b.Group("Arenas");
    // Numbers run per kind and make up the object names. Low and tall cover share one counter, so
    // "Low Cover 0" may be followed by "Tall Cover 1".
    int roads = 0, walks = 0, houses = 0, covers = 0, props = 0;
    for (const CityBox& box : layout.Boxes) {
        switch (box.Piece) {
            case CityPiece::Ground: {
                Object* o = b.Make("Ground", streets, box.Center, 0, layers.Ground);
                b.Solid(o, box.Size);
                b.Draw(o, engine::Shape::Box, box.Size, {0.16f, 0.17f, 0.19f, 1});
                break;
            }
            case CityPiece::Road: {
                // Asphalt runs along the plane's local z: turn the east-west roads.
                bool alongX = box.Size.x > box.Size.z;
                // A road 80 long in x and 8 wide in z becomes 8 by 80, and the 90 degree yaw below
                // lays its long side back along x.
                Vector3 size = alongX ? Vector3{box.Size.z, box.Size.y, box.Size.x} : box.Size;
                Vector3 at = box.Center;
                at.y += alongX ? 0.01f : 0.0f;  // crossings: one road drawn over the other, no flicker
                // Roads are drawn and marked for navigation but get no collider, and so no layer
                // either.
                Object* o = b.Make("Road " + std::to_string(roads++), streets, at, alongX ? 90.0f : 0.0f, -1);
                b.Draw(o, engine::Shape::Plane, {size.x, 1, size.z}, {0.22f, 0.23f, 0.25f, 1}, engine::SurfacePattern::Road);
                // The volume is 2 m high and centred on the road, reaching a metre above and
                // below, so that the flat surface lies well inside it.
                b.Area(o, {size.x, 2.0f, size.z}, "Road");
                break;
            }
            case CityPiece::Sidewalk: {
                Object* o = b.Make("Sidewalk " + std::to_string(walks++), streets, box.Center, 0, layers.Ground);
                b.Solid(o, box.Size);
                b.Draw(o, engine::Shape::Box, box.Size, {0.62f, 0.62f, 0.6f, 1}, engine::SurfacePattern::Tiles);
                b.Area(o, {box.Size.x, 2.0f, box.Size.z}, "Ped");
                break;
            }
            case CityPiece::Building: {
                Object* o = b.Make("Building " + std::to_string(houses++), buildings, box.Center, box.Yaw, layers.Building);
                b.Solid(o, box.Size);
                // The only draw from rng, one per building in box order. Another draw, or a
                // changed order, would recolour the buildings that follow.
                b.Draw(o, engine::Shape::Box, box.Size, kFacades[facade(rng)], engine::SurfacePattern::Windows);
                break;
            }
            case CityPiece::CoverLow:
            case CityPiece::CoverTall: {
                bool tall = box.Piece == CityPiece::CoverTall;
                Object* o = b.Make((tall ? "Tall Cover " : "Low Cover ") + std::to_string(covers++), arenas, box.Center,
                                   box.Yaw, layers.Cover);
                b.Solid(o, box.Size);
                b.Draw(o, engine::Shape::Box, box.Size, tall ? Color{0.42f, 0.47f, 0.52f, 1} : Color{0.58f, 0.57f, 0.52f, 1});
                o->AddComponent<Cover>();
                break;
            }
            case CityPiece::Prop: {
                Object* o = b.Make("Crate " + std::to_string(props++), arenas, box.Center, box.Yaw, layers.Prop);
                b.Solid(o, box.Size);
                // Crates alone get a Rigidbody, so they can be knocked about; the other solid
                // pieces are bare colliders and stay put.
                auto* body = o->AddComponent<engine::Rigidbody>();
                body->Mass = 15.0f;
                b.Draw(o, engine::Shape::Box, box.Size, {0.6f, 0.43f, 0.24f, 1})->CastShadow = true;
                break;
            }
            // Edge walls are built from layout.Walls after this loop; a wall among the boxes would
            // be passed over.
            case CityPiece::Wall: break;  // the layout keeps walls apart
        }
    }
    // Invisible: a collider and nothing drawn.
    engine::Transform* edge = b.Group("Edge");
    for (size_t i = 0; i < layout.Walls.size(); ++i)
        b.Solid(b.Make("Wall " + std::to_string(i), edge, layout.Walls[i].Center, 0, layers.Boundary), layout.Walls[i].Size);

    // Anchors for scene content: where to start, what to climb, where fights happen.
    engine::Transform* anchors = root;
    // Anchors are bare objects with a name, a place and a heading; nothing is drawn and nothing
    // collides.
    for (size_t i = 0; i < layout.SpawnPoints.size(); ++i) {
        // Face into the block's street corner, along the diagonal towards the city's middle.
        Vector3 p = layout.SpawnPoints[i];
        Vector3 mid = (layout.Min + layout.Max) * 0.5f;
        Vector3 d = mid - p;
        // x comes first because yaw is measured from +z towards +x: d = (1, 0, 1) gives 45 degrees
        // and (1, 0, 0) gives 90. The factor turns radians into degrees.
        float yaw = (d.x == 0 && d.z == 0) ? 0.0f : std::atan2(d.x, d.z) * 57.29578f;
        b.Make("Spawn " + std::to_string(i), anchors, p, yaw, -1);
    }
    for (size_t i = 0; i < layout.Rooftops.size(); ++i) b.Make("Rooftop " + std::to_string(i), anchors, layout.Rooftops[i], 0, -1);
    int arena = 0;
    // The index i serves Blocks and SpawnPoints alike, so spawn point i has to belong to block i.
    // Arenas are numbered among themselves: if blocks 0 and 3 are arenas, they become "Arena 0"
    // and "Arena 1".
    for (size_t i = 0; i < layout.Blocks.size(); ++i) {
        if (!layout.Blocks[i].Arena) continue;
        Object* a = b.Make("Arena " + std::to_string(arena++), anchors, layout.Blocks[i].Center, 0, -1);
        // A start on the arena's sidewalk corner, facing its middle.
        Vector3 start = layout.SpawnPoints[i] - layout.Blocks[i].Center;
        // Placed relative to the arena, whose centre is then the origin, so the heading is simply
        // the negated offset: a start at (-10, 0, -10) faces 45 degrees.
        b.Make("Start", &a->GetTransform(), start, std::atan2(-start.x, -start.z) * 57.29578f, -1);
    }
}

void RegisterCityGenerator(engine::ContentLoader& loader) {
    // The loader is captured by reference and asked for the layers each time a city is generated,
    // so it must live as long as the generator can be called.
    loader.AddGenerator("City", [&loader](engine::World& world, const engine::Json& params, engine::Transform* root) {
        CityParams p = CityParams::FromJson(params);
        // Filled by position: this order has to match the order of the fields in CityLayers.
        CityLayers layers{loader.LayerIndex("Ground"), loader.LayerIndex("Building"), loader.LayerIndex("Cover"),
                          loader.LayerIndex("Prop"), loader.LayerIndex("Boundary")};
        BuildCity(world, MakeCityLayout(p), root, layers);
    });
}

}  // namespace kit
