/*
 * Assembles one run of the game and advances it frame by frame. The constructor adds the engine
 * systems to the world, registers component types and report sections, installs the game's own
 * parts and the content, and loads the first scene last, once everything it relies on is in place.
 * Scripted timeline events reach the world through callbacks set on the input module's player,
 * with clicks and camera turns passing through two replaceable handlers. Each tick hands input its
 * time before the world moves, and the report and summary read whatever state the last frame left.
 */
#include "app/session.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/input/input_bindings.h"
#include "engine/input/input_timeline.h"
#include "engine/log/log.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/render/camera.h"
#include "engine/render/render_components.h"
#include "engine/navigation/navigation.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/physics_components.h"
#include "engine/ui/ui_system.h"
#include "game/ads/ads_setup.h"
#include "game/guns/gun_effects.h"
#include "game/hud/hud_report.h"
#include "game/guns/ui_weapon_switch.h"
#include "game/menus/shop.h"
#include "game/npc/fright_log.h"
#include "game/level/cutscene_log.h"
#include "game/setup.h"
#include "game/level/world_floor.h"
#include "kit/character/character_health.h"
#include "kit/character/character_motor.h"
#include "kit/character/follow_camera.h"
#include "kit/city/navigation_geometry.h"
#include "kit/city/population_controller.h"

namespace tether {

namespace fs = std::filesystem;

// The first source that answers wins. The option and a non-empty TETHER_CONTENT are returned as
// given, without looking for build.json, so a mistyped path is not silently replaced by another
// folder. An empty variable counts as unset.
fs::path FindContentDir(const std::optional<std::string>& option, const char* argv0) {
    if (option) return *option;
    if (const char* env = std::getenv("TETHER_CONTENT"); env && *env) return env;
    std::error_code ec;
    // The link resolves to the real binary, so the search starts where it lives even when it was
    // launched through a symlink or PATH. argv0 is used only when the link cannot be read.
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec && argv0) exe = fs::absolute(argv0, ec);
    // Climbs from the executable's folder: /src/build/app/tether tries /src/build/app, /src/build,
    // /src and then /. The root check ends the loop, because the parent of / is / again and never
    // becomes empty.
    for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (fs::exists(dir / "content" / "build.json")) return dir / "content";
        if (dir == dir.root_path()) break;
    }
    // Installed: PREFIX/bin/tether with PREFIX/share/tether/content.
    if (!exe.empty()) {
        // Two steps up drop the file name and then bin: /usr/local/bin/tether gives
        // /usr/local/share/tether/content.
        fs::path installed = exe.parent_path().parent_path() / "share" / "tether" / "content";
        if (fs::exists(installed / "build.json")) return installed;
    }
#ifdef TETHER_SOURCE_DIR
    return fs::path(TETHER_SOURCE_DIR) / "content";
#else
    return "content";
#endif
}

// Empty variables count as unset here too. With no home folder to use, the result is relative to
// the working directory. The path is only chosen here, not created.
fs::path FindDataDir(const std::optional<std::string>& option) {
    if (option) return *option;
    if (const char* env = std::getenv("TETHER_DATA_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "tether";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share" / "tether";
    return "tether-data";
}

// Has to run before a scene is loaded, since content can create only the component types it knows.
// The registry is reached through Instance() and not through a world, so registrations are not
// tied to one session.
void RegisterEngineComponents() {
    engine::RegisterUiComponents();
    auto& r = engine::ComponentRegistry::Instance();
    r.Register<engine::Animator>();
    r.Register<engine::AudioSource>();
    engine::RegisterRenderComponents();
    engine::RegisterPhysicsComponents();
    engine::RegisterNavigationComponents();
}

// The world owns the systems. The raw member pointers and the references captured by the lambdas
// below only borrow them, and many lambdas also capture this, so the session must stay at one
// address, which its deleted copy operations ensure.
Session::Session(const SessionSettings& settings)
    : m_World(std::make_unique<engine::World>()), m_Content(settings.contentDir) {
    // Without a given seed the clock supplies one, so runs differ. It is logged and reported,
    // which lets a run be repeated by passing the same number. It is set before any system or
    // scene can draw a random number.
    m_Seed = settings.seed ? *settings.seed
                           : static_cast<unsigned long long>(
                                 std::chrono::steady_clock::now().time_since_epoch().count());
    m_World->Random().SetSeed(m_Seed);
    // Headless runs are not paced by a clock, so a load's worker is given the frame it started in.
    m_World->SetWaitForLoads(settings.headless);

    // Each system states its place in the frame (WorldSystem::Order), so the order here is free.
    m_Storage = &m_World->AddSystem<engine::StorageSystem>(settings.dataDir);
    engine::InputBindings bindings = engine::InputBindings::Load((settings.contentDir / "input" / "bindings.json").string());
    m_Input = &m_World->AddSystem<engine::InputModule>(std::move(bindings));
    m_Report = &m_World->AddSystem<engine::ReportSystem>();
    auto& ui = m_World->AddSystem<engine::UISystem>();
    // One table serves both the running world's physics and the scratch worlds made for loading,
    // so both follow the same layer rules. The ScratchSystems lambda below copies it because it
    // outlives this constructor.
    const engine::LayerTable layers = engine::LoadLayerTable((settings.contentDir / "physics" / "layers.json").string());
    m_World->AddSystem<engine::PhysicsSystem>(layers);
    auto& navigation = m_World->AddSystem<engine::NavigationSystem>(
        engine::NavigationSettings::Load((settings.contentDir / "navigation" / "settings.json").string()));
    // Joining an empty data folder with navmesh would give a relative folder in the working
    // directory, so CacheDirectory then keeps its default.
    if (!settings.dataDir.empty()) navigation.CacheDirectory = settings.dataDir / "navmesh";
    // The world's own physics: the running scene's, or a scratch scene's on a load's worker.
    navigation.GeometrySource = [&navigation](engine::World& w, engine::NavBuildInput& input) {
        if (auto* physics = w.GetSystem<engine::PhysicsSystem>())
            kit::FillCityNavigationGeometry(w, *physics, navigation.Settings().WalkableLayers, input);
    };
    // Asynchronous loads read and check the scene, then build its navigation mesh, on a worker.
    m_Content.ScratchSystems = [layers](engine::World& w) { w.AddSystem<engine::PhysicsSystem>(layers); };
    // Registered before the navigation preparer, which takes the PreparedContent part that this
    // step leaves in prepared.
    m_World->AddScenePreparer([this](const engine::SceneInfo& scene, engine::PreparedScene& prepared,
                                     const std::function<void(float)>& progress) {
        m_Content.Prepare(scene, prepared, progress);
    });
    // Does nothing when the content step left no scratch world. Otherwise that world's physics
    // takes in the scene first, because the mesh is built from geometry that GeometrySource reads
    // out of physics. The result travels back in prepared.
    m_World->AddScenePreparer([&navigation](const engine::SceneInfo&, engine::PreparedScene& prepared,
                                            const std::function<void(float)>&) {
        auto* content = prepared.Part<engine::PreparedContent>();
        if (!content || !content->Scratch) return;
        engine::World& scratch = *content->Scratch;
        if (auto* physics = scratch.GetSystem<engine::PhysicsSystem>()) physics->OnSceneLoaded(scratch);
        prepared.Put(navigation.Prepare(scratch));
    });
    // Every controller is read now, so a malformed one stops the run before its first frame.
    m_World->AddSystem<engine::AnimationSystem>((settings.contentDir / "animators").string()).Library().LoadAll();
    // Headless it only computes visibility; the window loop attaches a renderer to it.
    m_World->AddSystem<engine::RenderSystem>();
    engine::AudioSystemOptions audio;
    audio.Silent = settings.headless;
    audio.ClipDirectory = (settings.contentDir / "sounds").string();
    m_World->AddSystem<engine::AudioModule>(audio);
    RegisterEngineComponents();
    // The timeline calls this member at the moment of each click, so a handler assigned after
    // construction takes effect even with a timeline already installed.
    ClickHandler = [this, &ui](const std::string& path, const std::string& label) {
        return ui.Click(*m_World, path, label);
    };
    // Each section is a function that runs when a report is built, not now. It can therefore be
    // added before a scene exists, and it describes the world as it stands at that later moment.
    m_Report->Add("panels", [&ui](engine::World& w) { return ui.ActivePanels(w); });
    m_Report->Add("hud", [](engine::World& w) { return game::HudReport(w); });

    m_Report->Add("scene", [](engine::World& w) {
        return engine::Json{{"index", w.ActiveSceneBuildIndex()}, {"name", w.ActiveSceneName()}};
    });
    m_Report->Add("timeScale", [](engine::World& w) { return w.TimeScale(); });
    m_Report->Add("frames", [](engine::World& w) { return w.Time().frameCount; });
    m_Report->Add("unscaledTime", [](engine::World& w) { return w.Time().unscaledTime; });
    m_Report->Add("time", [](engine::World& w) { return w.Time().time; });
    m_Report->Add("seed", [this](engine::World&) { return m_Seed; });
    m_Report->Add("objects", [](engine::World& w) { return w.ObjectCount(); });
    m_Report->Add("componentFaults", [](engine::World& w) { return w.ComponentFaults(); });
    // Null when no object carries the Player tag. The health and alive keys, and likewise weapon
    // and inCover, appear only when the hero has the matching component, so a reader must allow
    // for their absence.
    m_Report->Add("hero", [](engine::World& w) {
        engine::Object* hero = w.FindWithTag("Player");
        if (!hero) return engine::Json();
        engine::Vector3 p = hero->GetTransform().Position();
        engine::Json h{{"position", {p.x, p.y, p.z}}};
        if (auto* health = hero->GetComponent<kit::CharacterHealth>()) {
            h["health"] = health->Health();
            h["alive"] = !health->IsDead();
        }
        if (auto* motor = hero->GetComponent<kit::CharacterMotor>()) {
            h["weapon"] = motor->CurrentWeapon();
            h["inCover"] = motor->IsInCover();
        }
        return h;
    });
    m_Report->Add("weaponSwitch", [](engine::World& w) { return game::UIWeaponSwitch::Report(w); });
    m_Report->Add("gunEffects", [](engine::World& w) { return game::GunEffects::Report(w); });
    m_Report->Add("shop", [](engine::World& w) { return game::Shop::Report(w); });
    m_Report->Add("population", [](engine::World& w) {
        kit::PopulationController* p = kit::PopulationController::Instance(w);
        if (!p) return engine::Json();
        return engine::Json{{"pedestrians", p->PedestrianCount()}, {"vehicles", p->VehicleCount()},
                            {"police", p->PoliceCount()}, {"policeCap", p->MaxPolice}};
    });
    m_Report->Add("pedestrians", [](engine::World& w) { return game::PedestrianReport(w); });
    m_Report->Add("prefs", [this](engine::World&) {
        engine::Json p = engine::Json::object();
        for (const auto& e : m_Storage->Prefs().Entries()) p[e.Key] = e.Value;
        return p;
    });
    // Names only, one entry per event, so an event logged twice appears twice.
    m_Report->Add("analytics", [this](engine::World&) {
        engine::Json a = engine::Json::array();
        for (const auto& e : m_Storage->Analytics().Events()) a.push_back(e.Name);
        return a;
    });

    game::AddCutsceneReport(*m_Report);
    // "camera" (the main camera, and the hero camera's steadiness) comes with the hero's install.

    game::Install(*m_World, m_Content);
    // The explicit setting beats TETHER_REMOTE_CONFIG. When neither gives a value, the empty
    // optional is passed on and the choice is left to AddAdServices.
    std::optional<std::string> remoteConfig = settings.remoteConfig;
    if (const char* env = std::getenv("TETHER_REMOTE_CONFIG"); !remoteConfig && env && *env) remoteConfig = env;
    game::AddAdServices(*m_World, settings.contentDir, &m_Storage->RemoteConfig(), remoteConfig);
    m_Report->Add("ads", game::AdsReport);
    m_Report->Add("floor", [](engine::World& w) {
        auto* floor = w.GetSystem<game::WorldFloor>();
        return floor ? floor->Report() : engine::Json();
    });
    m_Content.Install(*m_World);

    // Timeline camera turns go to the camera that follows the hero.
    CameraHandler = [this](std::optional<float> yaw, std::optional<float> pitch, bool relative) {
        // Looked up at each turn and not kept, since a scene load can replace the camera.
        auto* camera = m_World->FindObjectOfType<kit::FollowCamera>();
        if (!camera) {
            engine::Log().warn("timeline: no follow camera to turn");
            return;
        }
        // An angle the event leaves out stays as it is in both modes. With the camera at yaw 90
        // and pitch 10, an event giving only yaw 30 sets 30 and 10 when absolute; when relative,
        // the missing pitch starts at 0 and the sums are 120 and 10.
        float y = yaw.value_or(relative ? 0.0f : camera->Yaw());
        float p = pitch.value_or(relative ? 0.0f : camera->Pitch);
        if (relative) {
            y += camera->Yaw();
            p += camera->Pitch;
        }
        camera->SetView(y, p);
    };
    if (settings.inputFile) InstallTimeline(*settings.inputFile);

    int sceneIndex = 0;
    if (settings.scene) {
        const std::string& s = *settings.scene;
        // Digits alone mean a build index, so "2" is scene 2, while "City", "-1" and an empty
        // string are looked up as names. A number too large for an int becomes -1 and is turned
        // away by the range check below.
        bool numeric = !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
        sceneIndex = -1;
        if (!numeric) sceneIndex = m_World->BuildIndexOf(s);
        else if (std::from_chars(s.data(), s.data() + s.size(), sceneIndex).ec != std::errc()) sceneIndex = -1;
        if (sceneIndex < 0 || sceneIndex >= static_cast<int>(m_World->BuildList().size()))
            throw engine::ContentError("build.json", "", "", "scenes", "no scene '" + s + "' in the build list");
    }
    engine::Log().info("content from {}", settings.contentDir.string());
    engine::Log().info("seed {}", m_Seed);
    m_World->LoadSceneImmediately(sceneIndex);
}

// The world goes first: it joins a running load's worker, which reads this session's content loader.
Session::~Session() { m_World.reset(); }

// The player belongs to the input module, and its callbacks reach the world through this session.
// An event whose target is missing logs a warning and the run goes on, so one stale name in a
// script does not end it.
void Session::InstallTimeline(const std::string& file) {
    auto& player = m_Input->PlayTimeline(engine::InputTimeline::Load(file));
    player.OnClick = [this](const engine::TimelineEvent& e) {
        bool done = ClickHandler && ClickHandler(e.Path, e.Label);
        if (!done)
            engine::Log().warn("timeline: nothing to click at {} '{}' (missing, hidden or not interactable)",
                               e.Path.empty() ? "label" : "path", e.Path.empty() ? e.Label : e.Path);
    };
    player.OnPlace = [this](const engine::TimelineEvent& e) {
        engine::Object* o = m_World->FindIncludingInactive(e.Path);
        if (!o) {
            engine::Log().warn("timeline: no object '{}' to place", e.Path);
            return;
        }
        engine::Vector3 position = e.Position;
        std::optional<engine::Quaternion> rotation = e.Rotation;
        // A mark named in To overrides the event's position, but the event's own rotation still
        // wins over the mark's. With neither rotation the object keeps the way it faces.
        if (!e.To.empty()) {
            engine::Object* mark = m_World->FindIncludingInactive(e.To);
            if (!mark) {
                engine::Log().warn("timeline: no object '{}' to place '{}' at", e.To, e.Path);
                return;
            }
            position = mark->GetTransform().Position();
            if (!rotation) rotation = mark->GetTransform().Rotation();
        }
        o->GetTransform().SetPosition(position);
        if (rotation) o->GetTransform().SetRotation(*rotation);
        // Sent after both position and rotation are set, so receivers see the final pose.
        o->SendMessage("OnPlaced");
    };
    player.OnCamera = [this](const engine::TimelineEvent& e) {
        if (CameraHandler) CameraHandler(e.Yaw, e.Pitch, e.Relative);
        else engine::Log().warn("timeline: no camera to turn");
    };
    player.OnMessage = [this](const engine::TimelineEvent& e) {
        engine::Object* o = m_World->FindIncludingInactive(e.Path);
        if (!o) {
            engine::Log().warn("timeline: no object '{}' to send \"{}\" to", e.Path, e.Message);
            return;
        }
        o->SendMessage(e.Message);
    };
    player.OnSpawn = [this](const engine::TimelineEvent& e) {
        engine::Object* original = nullptr;
        // Template throws for a name it cannot supply. Catching ContentError here limits the
        // damage to this one event; other exceptions still pass through.
        try {
            original = m_Content.Template(*m_World, e.Template);
        } catch (const engine::ContentError& error) {
            engine::Log().warn("timeline: no template '{}' to spawn: {}", e.Template, error.what());
            return;
        }
        engine::Object* clone = m_World->Instantiate(*original, e.Position, e.Rotation.value_or(engine::Quaternion::Identity()));
        if (!e.Name.empty()) clone->SetName(e.Name);
    };
    // Only raises the world's quit request. Whoever drives the session sees it through
    // QuitRequested and stops ticking.
    player.OnQuit = [this](const engine::TimelineEvent&) { m_World->Quit(); };
}

void Session::Tick(float dt) {
    // A long stall is cut to the world's maximum step, so the timeline does not leap ahead by the
    // whole delay.
    float capped = std::min(dt, m_World->Time().maximumDeltaTime);
    // The world's clock has not moved yet, so this frame's step is added: at 10.00 s, with a start
    // of 4.00 s and a 0.02 s step, the timeline is told 6.02 s. Unscaled time keeps scripted
    // clicks coming while the game is paused.
    m_Input->BeginFrame(capped, m_World->Time().unscaledTime + capped - m_TimelineStart);
    // The ears are where the picture is taken from (the camera placed last frame), so spatial
    // sounds such as blows are heard at the hero rather than at the world's origin.
    if (auto* audio = m_World->GetSystem<engine::AudioModule>())
        if (engine::Camera* cam = engine::Camera::Main(*m_World))
            audio->SetListener(cam->GetTransform().Position(), cam->GetTransform().Rotation());
    m_World->Tick(dt);
}

void Session::RestartTimeline() {
    engine::TimelinePlayer* player = m_Input->Timeline();
    if (!player) return;
    // The same player and input source again: a new one per loop would use up the sources.
    player->Restart();
    // Makes now the timeline's zero. After a restart at 130.00 s, the next 0.02 s tick passes 0.02
    // s; with the old start of 0 it would pass 130.02 s and the script's events would already be
    // overdue.
    m_TimelineStart = m_World->Time().unscaledTime;
}

bool Session::QuitRequested() const { return m_World->QuitRequested(); }

engine::Json Session::Report() { return m_Report->Build(*m_World); }

// Reals get two decimals, and faults are mentioned only when there are some, as in: tether: 120
// frames, 2.00 s, scene 2 'City', time scale 1.00, 340 objects.
std::string Session::Summary() {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(2);
    s << "tether: " << Frames() << " frames, " << Elapsed() << " s, scene " << m_World->ActiveSceneBuildIndex()
      << " '" << m_World->ActiveSceneName() << "', time scale " << m_World->TimeScale() << ", "
      << m_World->ObjectCount() << " objects";
    if (m_World->ComponentFaults() > 0) s << ", " << m_World->ComponentFaults() << " component faults";
    return s.str();
}

}  // namespace tether
