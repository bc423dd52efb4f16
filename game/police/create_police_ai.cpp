#include "game/police/create_police_ai.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics_system.h"
#include "engine/render/camera.h"
#include "game/enemy_ai/ai_controller.h"
#include "game/police/stars_manager.h"
#include "kit/city/population_controller.h"

namespace game {

using engine::Vector3;

void CreatePoliceAI::Describe(engine::FieldVisitor& v) {
    v.Field("HumanLayer", HumanLayer);
    v.Field("polices", polices);
    v.Field("InstantiateTime", InstantiateTime);
    v.Field("MaxHuman", MaxHuman);
    v.Field("MinHuman", MinHuman);
    v.Field("HumanInstantiateRange", HumanInstantiateRange);
    v.Field("HeroClearance", HeroClearance);
    v.Field("PointTries", PointTries);
}

void CreatePoliceAI::OnValidate() {
    if (InstantiateTime < 0) throw engine::FieldError("\"InstantiateTime\" must not be negative");
    if (HumanInstantiateRange <= 0) throw engine::FieldError("\"HumanInstantiateRange\" must be above 0");
    if (HeroClearance < 0) throw engine::FieldError("\"HeroClearance\" must not be negative");
    if (PointTries < 1) throw engine::FieldError("\"PointTries\" must be at least 1");
}

int CreatePoliceAI::Draw(int n) { return n == 0 ? 0 : GetWorld().Random().Range(0, n); }

void CreatePoliceAI::SetSiren(bool on) {
    if (on == m_Siren) return;
    m_Siren = on;
    if (auto* siren = GetObject()->GetComponent<engine::AudioSource>()) {
        siren->Loop = true;
        if (on) siren->Play();
        else siren->Stop();
    }
}

void CreatePoliceAI::Update() {
    engine::World& world = GetWorld();
    kit::PopulationController* population = kit::PopulationController::Instance(world);
    if (!population) {
        if (!m_NoControllerLogged) engine::Log().warn("CreatePoliceAI on '{}': no population controller", GetObject()->Name());
        m_NoControllerLogged = true;
        SetSiren(false);
        return;
    }
    StarsManager* stars = StarsManager::instance(world);
    const int n = stars ? stars->FullStars() : 0;
    const bool wanted = stars && stars->StarValue > 0 && n < static_cast<int>(polices.size());
    // Frozen time (a pause, the mission statement) sends nobody, even with the timer run out.
    const bool running = world.DeltaTime() > 0;
    // The siren follows the wanted level, not the cap: the police keep coming as others fall.
    SetSiren(wanted && running);
    if (!population->CanSpawnPolice() || !wanted || !running) return;
    if (humanTimer != 0) {
        humanTimer = std::max(humanTimer - world.DeltaTime(), 0.0f);
        return;
    }
    m_CapKind = Draw(n);
    population->MaxPolice = polices[m_CapKind].StarValue;
    m_UnitKind = Draw(n);
    // The cap just drawn may already be reached: no unit past it.
    if (population->CanSpawnPolice()) CeateAIHuman(polices[m_UnitKind].PoliceAI.Get());
    humanTimer = InstantiateTime;
}

engine::Object* CreatePoliceAI::CeateAIHuman(const engine::Object* AIHuman) {
    engine::World& world = GetWorld();
    if (!AIHuman) {
        const int kind = m_UnitKind;
        if (std::find(m_MissingLogged.begin(), m_MissingLogged.end(), kind) == m_MissingLogged.end()) {
            engine::Log().warn("CreatePoliceAI on '{}': police kind {} has no PoliceAI", GetObject()->Name(), kind);
            m_MissingLogged.push_back(kind);
        }
        return nullptr;
    }
    kit::PopulationController* population = kit::PopulationController::Instance(world);
    if (!population) return nullptr;
    if (m_PedArea < 0) m_PedArea = engine::Navigation::GetAreaFromName(world, "Ped");
    if (m_PedArea < 0) return nullptr;

    const Vector3 centre = GetTransform().Position();
    engine::Navigation::NavHit hit;
    bool found = false;
    for (int i = 0; i < PointTries && !found; ++i) {
        const Vector3 candidate = centre + world.Random().InsideUnitSphere() * HumanInstantiateRange;
        found = engine::Navigation::SamplePosition(world, candidate, hit, HumanInstantiateRange, 1 << m_PedArea) &&
                IsOutOfSight(hit.position);
    }
    if (!found) return nullptr;

    // The population makes and counts the unit (once it exists, so a clone that fails holds no
    // place); a share of the units it sends are police fighters, who fight hand to hand.
    engine::Object* clone = population->SpawnPolice(AIHuman, hit.position);
    if (!clone) return nullptr;
    clone->SetName("Police " + std::to_string(++m_Spawned));
    m_Kinds[clone->Id()] = m_UnitKind;
    // Sent to hunt the hero from the first frame: an armed unit is told it is police, a police
    // fighter to chase him.
    if (auto* ai = clone->GetComponent<AIController>()) ai->OnActiveAsPolice();
    else clone->SendMessage("StartFollow");
    return clone;
}

bool CreatePoliceAI::IsOutOfSight(const Vector3& point) {
    engine::World& world = GetWorld();
    kit::PopulationController* population = kit::PopulationController::Instance(world);
    if (engine::Transform* hero = population ? population->Player() : nullptr) {
        Vector3 d = point - hero->Position();
        d.y = 0;
        if (d.Magnitude() < HeroClearance) return false;
    }
    engine::Camera* camera = engine::Camera::Main(world);
    if (!camera) return true;
    // The unit's head, as the camera would show it.
    const Vector3 head = point + Vector3{0, 1.7f, 0};
    const Vector3 v = camera->WorldToViewportPoint(head);
    if (v.z <= 0 || v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1) return true;
    const Vector3 eye = camera->GetTransform().Position();
    const Vector3 ray = head - eye;
    const float distance = ray.Magnitude();
    if (distance < 1e-4f) return false;
    const int building = engine::Physics::NameToLayer(world, "Building");
    if (building < 0) return false;
    return engine::Physics::Raycast(world, eye, ray / distance, distance, 1u << building,
                                    engine::QueryTriggerInteraction::Ignore);
}

int CreatePoliceAI::KindOf(const engine::Object& unit) const {
    auto it = m_Kinds.find(unit.Id());
    return it == m_Kinds.end() ? -1 : it->second;
}

}  // namespace game
