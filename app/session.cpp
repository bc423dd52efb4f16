#include "app/session.h"

#include <chrono>
#include <cstdlib>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/input/input_bindings.h"
#include "engine/input/input_timeline.h"
#include "engine/log/log.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/render/render_components.h"
#include "engine/navigation/navigation.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/physics_components.h"
#include "engine/ui/ui_system.h"
#include "game/guns/gun_effects.h"
#include "game/guns/ui_weapon_switch.h"
#include "game/menus/shop.h"
#include "game/npc/fright_log.h"
#include "game/level/cutscene_log.h"
#include "game/setup.h"
#include "kit/character/character_health.h"
#include "kit/character/character_motor.h"
#include "kit/character/follow_camera.h"
#include "kit/city/navigation_geometry.h"
#include "kit/city/population_controller.h"

namespace tether {

namespace fs = std::filesystem;

fs::path FindContentDir(const std::optional<std::string>& option, const char* argv0) {
    if (option) return *option;
    if (const char* env = std::getenv("TETHER_CONTENT"); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec && argv0) exe = fs::absolute(argv0, ec);
    for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (fs::exists(dir / "content" / "build.json")) return dir / "content";
        if (dir == dir.root_path()) break;
    }
#ifdef TETHER_SOURCE_DIR
    return fs::path(TETHER_SOURCE_DIR) / "content";
#else
    return "content";
#endif
}

fs::path FindDataDir(const std::optional<std::string>& option) {
    if (option) return *option;
    if (const char* env = std::getenv("TETHER_DATA_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "tether";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share" / "tether";
    return "tether-data";
}

void RegisterEngineComponents() {
    engine::RegisterUiComponents();
    auto& r = engine::ComponentRegistry::Instance();
    r.Register<engine::Animator>();
    r.Register<engine::AudioSource>();
    engine::RegisterRenderComponents();
    engine::RegisterPhysicsComponents();
    engine::RegisterNavigationComponents();
}

Session::Session(const SessionSettings& settings)
    : m_World(std::make_unique<engine::World>()), m_Content(settings.contentDir) {
    m_Seed = settings.seed ? *settings.seed
                           : static_cast<unsigned long long>(
                                 std::chrono::steady_clock::now().time_since_epoch().count());
    m_World->Random().SetSeed(m_Seed);

    // Each system states its place in the frame (WorldSystem::Order), so the order here is free.
    m_Storage = &m_World->AddSystem<engine::StorageSystem>(settings.dataDir);
    engine::InputBindings bindings = engine::InputBindings::Load((settings.contentDir / "input" / "bindings.json").string());
    m_Input = &m_World->AddSystem<engine::InputModule>(std::move(bindings));
    m_Report = &m_World->AddSystem<engine::ReportSystem>();
    auto& ui = m_World->AddSystem<engine::UISystem>();
    auto& physics = m_World->AddSystem<engine::PhysicsSystem>(
        engine::LoadLayerTable((settings.contentDir / "physics" / "layers.json").string()));
    auto& navigation = m_World->AddSystem<engine::NavigationSystem>(
        engine::NavigationSettings::Load((settings.contentDir / "navigation" / "settings.json").string()));
    if (!settings.dataDir.empty()) navigation.CacheDirectory = settings.dataDir / "navmesh";
    navigation.GeometrySource = [&physics, &navigation](engine::World& w, engine::NavBuildInput& input) {
        kit::FillCityNavigationGeometry(w, physics, navigation.Settings().WalkableLayers, input);
    };
    m_World->AddSystem<engine::AnimationSystem>((settings.contentDir / "animators").string());
    // Headless it only computes visibility; the window loop attaches a renderer to it.
    m_World->AddSystem<engine::RenderSystem>();
    engine::AudioSystemOptions audio;
    audio.Silent = settings.headless;
    audio.ClipDirectory = (settings.contentDir / "sounds").string();
    m_World->AddSystem<engine::AudioModule>(audio);
    RegisterEngineComponents();
    ClickHandler = [this, &ui](const std::string& path, const std::string& label) {
        return ui.Click(*m_World, path, label);
    };
    m_Report->Add("panels", [&ui](engine::World& w) { return ui.ActivePanels(w); });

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
                            {"police", p->PoliceCount()}};
    });
    m_Report->Add("pedestrians", [](engine::World& w) { return game::PedestrianReport(w); });
    m_Report->Add("prefs", [this](engine::World&) {
        engine::Json p = engine::Json::object();
        for (const auto& e : m_Storage->Prefs().Entries()) p[e.Key] = e.Value;
        return p;
    });
    m_Report->Add("analytics", [this](engine::World&) {
        engine::Json a = engine::Json::array();
        for (const auto& e : m_Storage->Analytics().Events()) a.push_back(e.Name);
        return a;
    });

    game::AddCutsceneReport(*m_Report);
    // "camera" (the main camera, and the hero camera's steadiness) comes with the hero's install.

    game::Install(*m_World, m_Content);
    m_Content.Install(*m_World);

    // Timeline camera turns go to the camera that follows the hero.
    CameraHandler = [this](std::optional<float> yaw, std::optional<float> pitch, bool relative) {
        auto* camera = m_World->FindObjectOfType<kit::FollowCamera>();
        if (!camera) {
            engine::Log().warn("timeline: no follow camera to turn");
            return;
        }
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
        bool numeric = !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
        sceneIndex = numeric ? std::stoi(s) : m_World->BuildIndexOf(s);
        if (sceneIndex < 0 || sceneIndex >= static_cast<int>(m_World->BuildList().size()))
            throw engine::ContentError("build.json", "", "", "scenes", "no scene '" + s + "' in the build list");
    }
    engine::Log().info("seed {}", m_Seed);
    m_World->LoadSceneImmediately(sceneIndex);
}

Session::~Session() = default;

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
        try {
            original = m_Content.Template(*m_World, e.Template);
        } catch (const engine::ContentError& error) {
            engine::Log().warn("timeline: no template '{}' to spawn: {}", e.Template, error.what());
            return;
        }
        engine::Object* clone = m_World->Instantiate(*original, e.Position, e.Rotation.value_or(engine::Quaternion::Identity()));
        if (!e.Name.empty()) clone->SetName(e.Name);
    };
    player.OnQuit = [this](const engine::TimelineEvent&) { m_World->Quit(); };
}

void Session::Tick(float dt) {
    float capped = std::min(dt, m_World->Time().maximumDeltaTime);
    m_Input->BeginFrame(capped, m_World->Time().unscaledTime + capped);
    m_World->Tick(dt);
}

bool Session::QuitRequested() const { return m_World->QuitRequested(); }

engine::Json Session::Report() { return m_Report->Build(*m_World); }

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
