#pragma once
// Loads the build list, scenes and templates from JSON files under the content folder.
//
// build.json:   {"scenes": [{"name": "Main Menu", "path": "scenes/main_menu.json"}, ...]}
// layers:       physics/layers.json {"layers": ["Default", ...]} gives layer names (index = position)
// scene file:   {"objects": [OBJECT, ...], "generators": [{"type": "City", ...}, ...]}
//               ("comment" is allowed in scene files and objects, and ignored)
// template:     templates/NAME.json holds one OBJECT (the template's root)
// OBJECT:       {"name": "Hero", "tag": "Player", "layer": "Player" | 8, "active": true,
//                "position": [x, y, z], "rotation": [ex, ey, ez] (degrees), "scale": [x, y, z],
//                "template": "NAME"          (optional: start as a copy of templates/NAME.json)
//                "components": [{"type": "TypeName", "enabled": true, FIELD: VALUE, ...}],
//                "children": [OBJECT, ...]}
// On a template copy, a listed component of a type the copy already has sets fields of that
// component instead of adding another one.
//
// References: a field holding an object or component names an object by path: "Canvas/Pause"
// from the scene's roots (in a template, from the template's root; "." is the root itself),
// or "template:NAME" for a template.
//
// Any fault (bad JSON, unknown component, unknown field, wrong type, dangling reference) throws
// ContentError naming the file, the object, the component and the field; nothing is half-loaded.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/load_error.h"
#include "engine/core/world.h"

namespace engine {

/// A scene, template or build list that cannot be loaded, in the one format of LoadError.
class ContentError : public LoadError {
public:
    using LoadError::LoadError;
};

/// A scene file read and checked on an asynchronous load's worker: its document, and the scene built
/// (never woken) in a scratch world that later preparation steps read (the navigation geometry).
struct PreparedContent {
    std::string Path;
    std::shared_ptr<const Json> Document;  ///< never null once prepared
    std::shared_ptr<World> Scratch;
};

/// Makes objects from parameters in a scene file (the city generator, for one).
/// It builds under construction below `root` and throws FieldError for bad parameters.
using SceneGenerator = std::function<void(World&, const Json& params, Transform* root)>;

class ContentLoader {
public:
    explicit ContentLoader(std::filesystem::path root);

    const std::filesystem::path& Root() const { return m_Root; }
    /// Reads build.json and the layer names.
    std::vector<SceneInfo> LoadBuildList();
    /// Gives the world its build list and makes it load scenes through this loader.
    void Install(World& world);
    /// Builds a scene's objects under construction; returns the roots. During an asynchronous load's
    /// activation it builds from the document its preparation read.
    std::vector<Object*> BuildScene(World& world, const SceneInfo& scene);
    /// The preparation step of an asynchronous load (any thread; it touches no world but its own):
    /// reads the scene file and builds it into a scratch world, which checks it; puts PreparedContent.
    /// Throws ContentError as BuildScene does.
    void Prepare(const SceneInfo& scene, PreparedScene& prepared, const std::function<void(float)>& progress) const;
    /// Systems a scratch world needs for the later preparation steps (physics, for the geometry).
    std::function<void(World&)> ScratchSystems;
    /// The template of this name (loaded on first use, kept by the world).
    Object* Template(World& world, const std::string& name);
    /// Layer index of a name; -1 when unknown.
    int LayerIndex(const std::string& name) const;
    void AddGenerator(const std::string& type, SceneGenerator generator) { m_Generators[type] = std::move(generator); }
    /// Reads and parses a JSON file under the content folder; ContentError when it cannot.
    Json ReadJson(const std::string& relativePath) const;
    /// Checks every scene of the build list and every template by loading them into a scratch
    /// world, which `prepare` may give the systems that components check themselves against.
    void Validate(const std::function<void(World&)>& prepare = {});

private:
    struct Pending;
    std::vector<Object*> BuildSceneFrom(World& world, const std::string& file, const Json& document);
    Object* BuildObject(World& world, const Json& j, Transform* parent, const std::string& file,
                        std::vector<Pending>& pending, const std::string& parentPath);
    void ApplyFields(World& world, std::vector<Pending>& pending, const std::vector<Object*>& roots,
                     Object* templateRoot, const std::string& file);

    std::filesystem::path m_Root;
    std::vector<std::string> m_Layers;
    std::map<std::string, SceneGenerator> m_Generators;
    std::map<const World*, std::map<std::string, Handle<Object>>> m_Templates;
    std::vector<std::string> m_Loading;  // templates being loaded, to catch cycles
};

}  // namespace engine
