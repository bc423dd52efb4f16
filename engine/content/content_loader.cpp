/*
 * Turns JSON files into world objects, and reports faults as ContentError with file, object path,
 * component and field. Building has two passes: BuildObject creates the object tree and notes each
 * component entry as Pending, then ApplyFields fills the fields, when the objects they may refer
 * to exist. Scenes and templates share both passes; templates are cached per World and cloned for
 * use. LoadBuildList should run before objects are built, because layer names are looked up in the
 * list it reads. A failed build destroys what it had created before the error travels on.
 */
#include "engine/content/content_loader.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"

namespace engine {

namespace {
// The keys BuildObject accepts; another key is an error, so a typo does not pass unnoticed.
// "comment" is allowed but not read. A new key has to be added here as well as handled there.
const std::vector<std::string> kObjectKeys = {"name", "tag", "layer", "active", "position", "rotation",
                                              "scale", "template", "components", "children", "comment"};
}  // namespace

// A component whose fields are still to be read. json points into the parsed document, so that
// document must stay alive and unchanged until ApplyFields has run.
struct ContentLoader::Pending {
    Object* object;
    Component* component;
    const Json* json;
    std::string path;
};

ContentLoader::ContentLoader(std::filesystem::path root) : m_Root(std::move(root)) {}

Json ContentLoader::ReadJson(const std::string& relativePath) const {
    try {
        return LoadJsonFile((m_Root / relativePath).string(), relativePath);
    } catch (const LoadError& e) {
        throw ContentError(e.File(), "", "", "", e.Reason());
    }
}

void Describe(FieldVisitor& v, SceneInfo& s) {
    v.Field("name", s.name, NonEmpty, Required);
    v.Field("path", s.path, NonEmpty, Required);
}

namespace {

// The two files of the build, as records (the physics system reads the layers file in full).
struct LayersFile {
    std::vector<std::string> Layers;
    std::vector<std::vector<std::string>> Ignore;
    void Describe(FieldVisitor& v) {
        v.Field("layers", Layers, Required);
        v.Field("ignore", Ignore);
    }
    void OnValidate() const {
        // Object layers run from 0 to 31, so a longer list would hold names that BuildObject must
        // refuse.
        if (Layers.size() > 32) throw FieldError("layers", "at most 32 layers");
    }
};

struct BuildList {
    std::vector<SceneInfo> Scenes;
    void Describe(FieldVisitor& v) { v.Field("scenes", Scenes, Required); }
};

}  // namespace

// Reads the optional layers file and the required build.json. Without a layers file m_Layers keeps
// its present content. The layer names are moved into the loader only after the whole file has
// been read without an error.
std::vector<SceneInfo> ContentLoader::LoadBuildList() {
    auto read = [&](const std::string& file, auto& record) {
        const Json j = ReadJson(file);
        try {
            ReadValues(j, record, {"comment"});
        } catch (const FieldError& e) {
            throw ContentError(file, "", "", e.Field(), e.Reason());
        }
    };
    const std::string layersFile = "physics/layers.json";
    if (std::filesystem::exists(m_Root / layersFile)) {
        LayersFile layers;
        read(layersFile, layers);
        m_Layers = std::move(layers.Layers);
    }
    BuildList build;
    read("build.json", build);
    return build.Scenes;
}

// The builder captures this, so the loader must outlive the world's use of it.
void ContentLoader::Install(World& world) {
    world.SetBuildList(LoadBuildList());
    world.SetSceneBuilder([this](World& w, const SceneInfo& info) { return BuildScene(w, info); });
}

// Returns -1 for an unknown name, which BuildObject's range check then turns into an error.
int ContentLoader::LayerIndex(const std::string& name) const {
    auto it = std::find(m_Layers.begin(), m_Layers.end(), name);
    return it == m_Layers.end() ? -1 : static_cast<int>(it - m_Layers.begin());
}

// Creates one object and its children, depth first, and appends their component entries to pending
// without reading the fields. parentPath is used for error messages, so a wheel below a car is
// reported as "Car/Wheel". The object is returned still under construction; finishing it is up to
// the caller.
Object* ContentLoader::BuildObject(World& world, const Json& j, Transform* parent, const std::string& file,
                                   std::vector<Pending>& pending, const std::string& parentPath) {
    if (!j.is_object()) throw ContentError(file, parentPath, "", "", "an object entry must be a JSON object");
    std::string name = "Object";
    if (j.contains("name")) {
        if (!j["name"].is_string() || j["name"].get_ref<const std::string&>().empty())
            throw ContentError(file, parentPath, "", "name", "expected a non-empty text, found " + detail::Excerpt(j["name"]));
        name = j["name"].get<std::string>();
    }
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find(kObjectKeys.begin(), kObjectKeys.end(), it.key()) == kObjectKeys.end())
            throw ContentError(file, path, "", it.key(), "unknown object key");

    auto fail = [&](const std::string& field, const std::string& msg) -> ContentError {
        return ContentError(file, path, "", field, msg);
    };

    Object* o = nullptr;
    bool fromTemplate = false;
    if (j.contains("template")) {
        if (!j["template"].is_string() || j["template"].get_ref<const std::string&>().empty())
            throw fail("template", "expected a template name");
        // The name must be a plain file name within templates/, so separators are refused: "car"
        // leads to templates/car.json, while "cars/red" fails.
        const std::string tplName = j["template"].get<std::string>();
        // The object that names a missing template is the fault to point at.
        if (tplName.find_first_of("/\\") != std::string::npos || !std::filesystem::exists(m_Root / ("templates/" + tplName + ".json")))
            throw fail("template", "no template '" + tplName + "' (templates/" + tplName + ".json)");
        Object* tpl = Template(world, tplName);
        o = world.CloneUnderConstruction(*tpl, parent);
        // Without a name of its own the clone keeps the template's, and the path is rebuilt from
        // it so that errors do not speak of "Object".
        if (j.contains("name")) o->SetName(name);
        else path = parentPath.empty() ? o->Name() : parentPath + "/" + o->Name();
        fromTemplate = true;
    } else {
        o = world.CreateObjectUnderConstruction(name, parent);
    }
    try {
        if (j.contains("tag")) {
            if (!j["tag"].is_string()) throw fail("tag", "expected text");
            o->SetTag(j["tag"].get<std::string>());
        }
        if (j.contains("layer")) {
            const Json& l = j["layer"];
            std::int64_t layer = -1;
            // Each form that does not fit leaves layer at -1 and fails in the check below.
            // Non-negative numbers are parsed as unsigned and compared before the conversion, so a
            // huge value cannot wrap into the valid range: 7 passes, while 32 stays at -1.
            if (l.is_string()) layer = LayerIndex(l.get<std::string>());
            else if (l.is_number_integer() && !l.is_number_unsigned()) layer = l.get<std::int64_t>();
            else if (l.is_number_unsigned() && l.get<std::uint64_t>() <= 31) layer = l.get<std::int64_t>();
            if (layer < 0 || layer > 31) throw fail("layer", "unknown layer " + detail::Excerpt(l));
            o->SetLayer(static_cast<int>(layer));
        }
        if (j.contains("active")) {
            if (!j["active"].is_boolean()) throw fail("active", "expected true or false");
            o->SetActive(j["active"].get<bool>());
        }
        Transform& t = o->GetTransform();
        try {
            if (j.contains("position")) t.SetLocalPosition(detail::Vector3FromJson(j["position"]));
            if (j.contains("rotation")) t.SetLocalRotation(detail::QuaternionFromJson(j["rotation"]));
            if (j.contains("scale")) t.SetLocalScale(detail::Vector3FromJson(j["scale"]));
        } catch (const FieldError& e) {
            // The three share one handler, so the message names them together and the reason tells
            // what was wrong.
            throw fail("position/rotation/scale", e.Reason());
        }
        if (j.contains("components")) {
            const Json& cs = j["components"];
            if (!cs.is_array()) throw fail("components", "expected a list");
            for (const auto& c : cs) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    throw fail("components", "each component needs a \"type\"");
                std::string typeName = c["type"].get<std::string>();
                const ComponentType* type = ComponentRegistry::Instance().Find(typeName);
                if (!type) throw ContentError(file, path, typeName, "", "unknown component type");
                Component* comp = nullptr;
                // The Transform exists on the object already, so its entry edits that one. On a
                // clone, an entry likewise edits the component of that type and adds one when
                // there is none. On a plain object each other entry adds a component.
                if (typeName == "Transform") comp = &o->GetTransform();
                else if (fromTemplate) comp = o->GetComponentByTypeName(typeName);
                if (!comp) {
                    if (!type->create) throw ContentError(file, path, typeName, "", "this type cannot be added");
                    comp = o->AddComponent(*type);
                }
                if (c.contains("enabled")) {
                    if (!c["enabled"].is_boolean()) throw ContentError(file, path, typeName, "enabled", "expected true or false");
                    comp->SetEnabled(c["enabled"].get<bool>());
                }
                // The enabled flag has been applied by now; the remaining keys wait, because a
                // field may name an object that comes later in the file.
                pending.push_back({o, comp, &c, path});
            }
        }
        if (j.contains("children")) {
            const Json& ch = j["children"];
            if (!ch.is_array()) throw fail("children", "expected a list");
            for (const auto& c : ch) BuildObject(world, c, &o->GetTransform(), file, pending, path);
        }
    } catch (...) {
        // The outermost call alone destroys, since its object holds the partly built children. An
        // inner call just passes the error on, which avoids destroying a child twice.
        if (!parent) world.DestroyImmediate(o);
        throw;
    }
    return o;
}

namespace {
// Turns the object paths found in field values into objects while ApplyFields runs. It holds
// references to the roots and the loader, so it must not outlive that call. Failures are thrown as
// FieldError, to which ApplyFields adds file, object and component.
class PathResolver final : public LoadContext {
public:
    PathResolver(ContentLoader& loader, World& world, const std::vector<Object*>& roots, Object* templateRoot)
        : m_Loader(loader), m_World(world), m_Roots(roots), m_TemplateRoot(templateRoot) {}

    Object* ResolveObject(const Json& value) override {
        if (!value.is_string()) detail::TypeMismatch("an object path", value);
        std::string path = value.get<std::string>();
        // The prefix has 9 characters, so "template:coin" asks for the template "coin". It is
        // tested first and thus works in scenes and templates alike. The result is the cached
        // template itself, not a clone.
        if (path.rfind("template:", 0) == 0) {
            try {
                return m_Loader.Template(m_World, path.substr(9));
            } catch (const ContentError& e) {
                throw FieldError(std::string("template '") + path.substr(9) + "' failed: " + e.what());
            }
        }
        // Within a template, paths start below its root: "Body/Wheel" is searched from there, "."
        // is the root itself, and objects of the scene cannot be reached.
        if (m_TemplateRoot) {
            if (path == ".") return m_TemplateRoot;
            if (Transform* t = m_TemplateRoot->GetTransform().Find(path)) return t->GetObject();
            throw FieldError("no object '" + path + "' in this template");
        }
        // "Car/Wheel" splits into the root "Car" and the rest "Wheel"; a path without a slash is a
        // root's name as a whole. When roots share a name, the search goes on past one that lacks
        // the rest, so the first full match in list order wins.
        std::size_t slash = path.find('/');
        std::string rootName = path.substr(0, slash);
        for (Object* root : m_Roots) {
            if (root->Name() != rootName) continue;
            if (slash == std::string::npos) return root;
            if (Transform* t = root->GetTransform().Find(path.substr(slash + 1))) return t->GetObject();
        }
        throw FieldError("no object '" + path + "' in this scene");
    }

private:
    ContentLoader& m_Loader;
    World& m_World;
    const std::vector<Object*>& m_Roots;
    Object* m_TemplateRoot;
};
}  // namespace

// Writes the noted entries into their components, then validates them. A key that is left out
// keeps the value the component already has, which is how a clone retains its template's settings.
// The first fault ends the run, and the callers then destroy the objects.
void ContentLoader::ApplyFields(World& world, std::vector<Pending>& pending, const std::vector<Object*>& roots,
                                Object* templateRoot, const std::string& file) {
    PathResolver resolver(*this, world, roots, templateRoot);
    for (auto& p : pending) {
        const std::string& typeName = p.component->Type().name;
        auto fields = DescribedFields(*p.component);
        for (auto it = p.json->begin(); it != p.json->end(); ++it) {
            const std::string& key = it.key();
            if (key == "type" || key == "enabled") continue;
            auto f = std::find_if(fields.begin(), fields.end(), [&](const FieldRef& r) { return r.name == key; });
            // Apart from "type" and "enabled", which BuildObject has handled, a key must match a
            // described field.
            if (f == fields.end()) throw ContentError(file, p.path, typeName, key, "no such field");
            try {
                f->ops->fromJson(it.value(), f->value, resolver, f->limits);
            } catch (const FieldError& e) {
                throw ContentError(file, p.path, typeName, e.Within(key).Field(), e.Reason());
            } catch (const Json::exception& e) {
                // A reader that trusted a value's type: still a fault of this field, not a crash.
                throw ContentError(file, p.path, typeName, key, std::string("unexpected value: ") + e.what());
            }
        }
        for (const auto& f : fields)
            if (f.limits.required && !p.json->contains(f.name))
                throw ContentError(file, p.path, typeName, f.name, "missing");
    }
    // Every field and reference is in place now, so a component can judge its whole setup.
    for (auto& p : pending) {
        try {
            p.component->OnValidate();
        } catch (const FieldError& e) {
            throw ContentError(file, p.path, p.component->Type().name, e.Field(), e.Reason());
        }
    }
}

// Returns the world's cached template of that name, or loads it and caches it. An entry that tests
// false does not count, and the file is then loaded again.
Object* ContentLoader::Template(World& world, const std::string& name) {
    auto& cache = m_Templates[&world];
    if (auto it = cache.find(name); it != cache.end() && it->second) return it->second.Get();
    // m_Loading holds the names now being built. If template A has a child made from A, the inner
    // call finds no cache entry yet but does find A here, and throws instead of recursing without
    // end. A loop through a second template is caught the same way.
    if (std::find(m_Loading.begin(), m_Loading.end(), name) != m_Loading.end())
        throw ContentError("templates/" + name + ".json", "", "", "", "template refers to itself");
    const std::string file = "templates/" + name + ".json";
    m_Loading.push_back(name);
    Object* root = nullptr;
    try {
        Json j = ReadJson(file);
        std::vector<Pending> pending;
        root = BuildObject(world, j, nullptr, file, pending, "");
        world.MakeTemplate(root);
        // Fields are read before FinishConstruction, so components get their values first. The
        // root passed as templateRoot makes paths count from it.
        ApplyFields(world, pending, {root}, root, file);
        world.FinishConstruction(root);
    } catch (...) {
        m_Loading.pop_back();
        // root is still null when BuildObject itself threw, because that call has already
        // destroyed its object; it is set when a later step failed.
        if (root) world.DestroyImmediate(root);
        throw;
    }
    m_Loading.pop_back();
    // Cached only after complete success, so a broken template is not handed out later.
    cache[name] = root;
    return root;
}

std::vector<Object*> ContentLoader::BuildScene(World& world, const SceneInfo& scene) {
    // An asynchronous load has read this file on its worker already.
    if (const PreparedScene* prepared = world.Prepared())
        if (const PreparedContent* content = prepared->Part<PreparedContent>(); content && content->Path == scene.path)
            return BuildSceneFrom(world, scene.path, *content->Document);
    return BuildSceneFrom(world, scene.path, ReadJson(scene.path));
}

// Reads a scene on a worker thread and tries it out in a scratch World, so that its faults show
// before the main thread builds it. An error leaves through this call, and prepared then gets no
// part. The loader's layers and generators are copied, so they must be in place beforehand.
void ContentLoader::Prepare(const SceneInfo& scene, PreparedScene& prepared,
                            const std::function<void(float)>& progress) const {
    // The worker's own loader: templates it loads must not touch this one's, which the main thread uses.
    ContentLoader worker(m_Root);
    worker.m_Layers = m_Layers;
    worker.m_Generators = m_Generators;
    auto part = std::make_shared<PreparedContent>();
    part->Path = scene.path;
    part->Document = std::make_shared<const Json>(worker.ReadJson(scene.path));
    progress(0.25f);
    // The scratch World belongs to the part, so it lives on with the result rather than being torn
    // down in this function.
    part->Scratch = std::make_shared<World>();
    if (ScratchSystems) ScratchSystems(*part->Scratch);
    // Building it where nothing runs checks every object, field, reference and template.
    worker.BuildSceneFrom(*part->Scratch, scene.path, *part->Document);
    worker.m_Templates.clear();
    progress(1.0f);
    prepared.Put(std::move(part));
}

// Builds a scene's listed objects first, then its generators, and applies the fields last, so a
// field may refer to a generated root by name. The roots are returned in that order and still
// under construction.
std::vector<Object*> ContentLoader::BuildSceneFrom(World& world, const std::string& file, const Json& j) {
    if (!j.is_object()) throw ContentError(file, "", "", "", "a scene file must be a JSON object");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "objects" && it.key() != "generators" && it.key() != "name" && it.key() != "comment")
            throw ContentError(file, "", "", it.key(), "unknown scene key");
    std::vector<Object*> roots;
    std::vector<Pending> pending;
    try {
        if (j.contains("objects")) {
            if (!j["objects"].is_array()) throw ContentError(file, "", "", "objects", "expected a list");
            // A root is added to the list only once BuildObject has returned it; one that failed
            // midway has been destroyed there, so the handler below does not meet it again.
            for (const auto& o : j["objects"]) roots.push_back(BuildObject(world, o, nullptr, file, pending, ""));
        }
        if (j.contains("generators")) {
            if (!j["generators"].is_array()) throw ContentError(file, "", "", "generators", "expected a list");
            for (const auto& g : j["generators"]) {
                if (!g.is_object() || !g.contains("type") || !g["type"].is_string())
                    throw ContentError(file, "", "", "generators", "each generator needs a \"type\"");
                std::string type = g["type"].get<std::string>();
                auto gen = m_Generators.find(type);
                if (gen == m_Generators.end()) throw ContentError(file, type, "", "", "unknown generator");
                const bool named = g.contains("name") && g["name"].is_string() && !g["name"].get_ref<const std::string&>().empty();
                if (g.contains("name") && !named)
                    throw ContentError(file, type, "", "name", "expected a non-empty text, found " + detail::Excerpt(g["name"]));
                // A generator without a name gives its root the type as name. That root is listed
                // before the generator runs, so it is destroyed as well if the generator throws.
                Object* root = world.CreateObjectUnderConstruction(named ? g["name"].get<std::string>() : type, nullptr);
                roots.push_back(root);
                try {
                    gen->second(world, g, &root->GetTransform());
                } catch (const FieldError& e) {
                    throw ContentError(file, root->Name(), "", e.Field(), e.Reason());
                }
            }
        }
        ApplyFields(world, pending, roots, nullptr, file);
    } catch (...) {
        for (Object* r : roots) world.DestroyImmediate(r);
        throw;
    }
    return roots;
}

// Builds the scenes of the build list one after another in a scratch World, then the files in
// templates/, so that templates no scene uses are checked too. The first fault ends it with an
// exception. prepare, when given, sets up the World before anything is built.
void ContentLoader::Validate(const std::function<void(World&)>& prepare) {
    auto scenes = LoadBuildList();
    World scratch;
    if (prepare) prepare(scratch);
    for (const auto& s : scenes) {
        auto roots = BuildScene(scratch, s);
        for (Object* r : roots) scratch.DestroyImmediate(r);
    }
    if (std::filesystem::exists(m_Root / "templates"))
        for (const auto& entry : std::filesystem::directory_iterator(m_Root / "templates"))
            if (entry.path().extension() == ".json") Template(scratch, entry.path().stem().string());
    // The cache is keyed by the World's address and scratch ends with this function; a later World
    // at the same address would otherwise find these entries.
    m_Templates.erase(&scratch);
}

}  // namespace engine
