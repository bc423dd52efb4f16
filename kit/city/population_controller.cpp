#include "kit/city/population_controller.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics_system.h"
#include "engine/render/camera.h"
#include "kit/character/ground_plane.h"
#include "kit/city/city_map.h"
#include "kit/city/traffic_car.h"

namespace kit {

using engine::Handle;
using engine::NavDetail;
using engine::Object;
using engine::Vector3;
using engine::World;

namespace {

// One controller per world; scenes come and go, so the slot follows the controller's life.
struct Running {
    PopulationController* controller = nullptr;
};

// Walkers are re-sorted into their levels of detail this many per frame round the member list, and
// more in a large crowd, so that one round takes at most kLodRoundFrames frames and a pedestrian the
// camera turns to is soon out of the far tier.
constexpr std::size_t kLodPerFrame = 64;
constexpr std::size_t kLodRoundFrames = 4;
// A walker stays in a nearer tier until this much further out, so the edges do not flicker.
constexpr float kFarHysteresis = 1.15f;
// A walker counts as in view when a sphere this large round its middle touches the camera's view,
// and stays in view until one of twice the size no longer does [m]: it is in the nearer tier before
// it comes on screen.
constexpr float kSightMargin = 3.0f;
constexpr float kBodyMiddle = 0.9f;
// Walkers no faster than this are ordinary pedestrians for the level of detail [m/s].
constexpr float kStrollSpeed = 2.0f;
// Over each such window, a ring that refused more tries for room than it took narrows the clearance
// in use by kClearanceStep; one at the cap widens it back by the same step [s].
constexpr float kCrowdedSeconds = 1.0f;
constexpr float kClearanceStep = 0.85f;
// Tries per round grow with the shortfall, one per this many missing pedestrians (or cars), up to the most.
constexpr int kShortfallPerTry = 8;
constexpr int kMostTriesPerRound = 16;

}  // namespace

// --- PopulationMember ---------------------------------------------------------------------------

bool PopulationMember::CountOff() {
    if (m_CountedOff) return false;
    m_CountedOff = true;
    if (PopulationController* c = m_Controller.Get()) c->Lower(m_Kind);
    return true;
}

void PopulationMember::Leave() {
    CountOff();
    if (PopulationController* c = m_Controller.Get()) c->Forget(this);
}

// --- PopulationController -----------------------------------------------------------------------

PopulationController* PopulationController::Instance(World& world) {
    const Running* running = world.FindState<Running>();
    return running ? running->controller : nullptr;
}

void PopulationController::OnValidate() {
    auto require = [](bool ok, const char* message) {
        if (!ok) throw engine::FieldError(message);
    };
    require(MaxPedestrians >= 0 && MaxVehicles >= 0 && MaxPolice >= 0, "the caps must not be negative");
    require(PedestrianMinRadius >= 0 && PedestrianMinRadius <= PedestrianMaxRadius,
            "\"PedestrianMinRadius\" must lie between 0 and \"PedestrianMaxRadius\"");
    require(VehicleMinRadius >= 0 && VehicleMinRadius <= VehicleMaxRadius,
            "\"VehicleMinRadius\" must lie between 0 and \"VehicleMaxRadius\"");
    require(SpawnClearance >= 0 && VehicleClearance >= 0 && CrossingRadius > 0, "radii must not be negative");
    require(MinSpawnClearance >= 0 && MinSpawnClearance <= SpawnClearance,
            "\"MinSpawnClearance\" must lie between 0 and \"SpawnClearance\"");
    require(CloseDistance >= 0 && CloseDistance <= NearDistance,
            "\"CloseDistance\" must lie between 0 and \"NearDistance\"");
}

void PopulationController::Awake() {
    Running& running = GetWorld().State<Running>();
    if (PopulationController* c = running.controller) {
        engine::Log().warn("a second PopulationController on '{}' is ignored; '{}' already runs the city",
                           GetObject()->Name(), c->GetObject()->Name());
        return;
    }
    running.controller = this;
}

void PopulationController::Start() {
    if (m_Lanes.LaneCount() == 0)
        if (CityMap* map = CityMap::Find(GetWorld())) SetLanes(map->Layout.Lanes);
}

void PopulationController::OnDestroy() {
    if (Running* running = GetWorld().FindState<Running>(); running && running->controller == this)
        running->controller = nullptr;
    // Members outlive us only during a scene unload; their handles to us read as gone from now on.
    for (PopulationMember* m : m_Members) m->m_Index = -1;
    m_Members.clear();
}

void PopulationController::SetLanes(std::vector<CityLane> lanes) { m_Lanes.Build(std::move(lanes), CrossingRadius); }

std::uint32_t PopulationController::HumanMask() {
    if (m_HumanMask == 0) {
        for (const std::string& name : HumanLayers) {
            int layer = engine::Physics::NameToLayer(GetWorld(), name);
            if (layer >= 0) m_HumanMask |= 1u << layer;
        }
    }
    return m_HumanMask;
}

// --- Counting -----------------------------------------------------------------------------------

PopulationMember* PopulationController::Adopt(Object& object, PopulationKind kind) {
    auto* member = object.AddComponent<PopulationMember>();
    member->m_Kind = kind;
    member->m_Controller = this;
    member->m_Agent = object.GetComponentInChildren<engine::NavMeshAgent>(true);
    member->m_Index = static_cast<int>(m_Members.size());
    m_Members.push_back(member);
    switch (kind) {
        case PopulationKind::Pedestrian: ++m_Pedestrians; break;
        case PopulationKind::Vehicle: ++m_Vehicles; break;
        case PopulationKind::Police: ++m_Police; break;
    }
    return member;
}

void PopulationController::Lower(PopulationKind kind) {
    switch (kind) {
        case PopulationKind::Pedestrian: --m_Pedestrians; break;
        case PopulationKind::Vehicle: --m_Vehicles; break;
        case PopulationKind::Police: --m_Police; break;
    }
}

void PopulationController::Forget(PopulationMember* member) {
    const int i = member->m_Index;
    if (i < 0 || i >= static_cast<int>(m_Members.size()) || m_Members[i] != member) return;
    m_Members[i] = m_Members.back();
    m_Members[i]->m_Index = i;
    m_Members.pop_back();
    member->m_Index = -1;
}

bool PopulationController::CountOff(Object& object) {
    auto* member = object.GetComponentInParent<PopulationMember>();
    return member && member->CountOff();
}

void PopulationController::RegisterPolice(Object& police) {
    if (police.GetComponent<PopulationMember>()) return;
    Adopt(police, PopulationKind::Police);
}

bool PopulationController::IsCounted(const Object& object) {
    auto* member = object.GetComponentInParent<PopulationMember>();
    return member && !member->CountedOff() && member->Controller();
}

// --- Spawning -----------------------------------------------------------------------------------

const Object* PopulationController::PickTemplate(const std::vector<Handle<Object>>& templates) {
    int valid = 0;
    for (const auto& t : templates) valid += t ? 1 : 0;
    if (valid == 0) return nullptr;
    int pick = GetWorld().Random().Range(0, valid);
    for (const auto& t : templates)
        if (t && pick-- == 0) return t.Get();
    return nullptr;
}

float PopulationController::CurrentSpawnClearance() const {
    return std::clamp(SpawnClearance * m_ClearanceScale, std::min(MinSpawnClearance, SpawnClearance), SpawnClearance);
}

bool PopulationController::IsClearForPedestrian(const Vector3& point) {
    // Centred a little above the ground so the sphere takes in people standing at the point.
    return !engine::Physics::CheckSphere(GetWorld(), point + Vector3::Up(), CurrentSpawnClearance(), HumanMask(),
                                         engine::QueryTriggerInteraction::Ignore);
}

const Object* PopulationController::PickShare(const std::vector<Handle<Object>>& shareTemplates, float share,
                                              const Object* usual) {
    if (share <= 0.0f) return usual;
    // Drawn only when there is a share, so a city without one keeps its random sequence.
    if (GetWorld().Random().Value() >= share) return usual;
    const Object* picked = PickTemplate(shareTemplates);
    return picked ? picked : usual;
}

Object* PopulationController::SpawnPolice(const Object* armedUnit, const Vector3& at) {
    if (!CanSpawnPolice()) return nullptr;
    const Object* tmpl = PickShare(PoliceFighterTemplates, PoliceFighterShare, armedUnit);
    if (!tmpl) return nullptr;
    Object* clone = GetWorld().Instantiate(*tmpl, at, engine::Quaternion::Identity());
    RegisterPolice(*clone);
    return clone;
}

Object* PopulationController::SpawnPedestrian(const Vector3& at, float yaw) {
    if (m_Pedestrians >= MaxPedestrians) return nullptr;
    const Object* tmpl = PickShare(PedestrianFighterTemplates, PedestrianFighterShare, PickTemplate(PedestrianTemplates));
    if (!tmpl) return nullptr;
    Object* clone = GetWorld().Instantiate(*tmpl, at, engine::Quaternion::Euler(0, yaw, 0));
    Adopt(*clone, PopulationKind::Pedestrian);
    return clone;
}

Object* PopulationController::SpawnVehicle(int lane, float along) {
    if (m_Vehicles >= MaxVehicles || !m_Lanes.Drivable(lane)) return nullptr;
    const Object* tmpl = PickTemplate(VehicleTemplates);
    if (!tmpl) return nullptr;
    const LaneSpot spot = m_Lanes.At(lane, along);
    const Vector3 dir = m_Lanes.Direction(lane, spot.Segment);
    Object* clone = GetWorld().Instantiate(*tmpl, spot.Point, engine::Quaternion::LookRotation(dir));
    if (auto* car = clone->GetComponent<TrafficCar>()) car->PlaceOnLane(lane, spot.Along);
    Adopt(*clone, PopulationKind::Vehicle);
    return clone;
}

Object* PopulationController::TrySpawnPedestrian() {
    engine::Transform* player = Player();
    if (!player || m_Pedestrians >= MaxPedestrians) return nullptr;
    World& world = GetWorld();
    if (m_PedArea < 0) m_PedArea = engine::Navigation::GetAreaFromName(world, PedestrianArea);
    if (m_PedArea < 0) return nullptr;
    auto& random = world.Random();
    const float angle = random.Range(0.0f, 360.0f) * engine::kDeg2Rad;
    // Uniform over the ring's area.
    const float r0 = PedestrianMinRadius, r1 = PedestrianMaxRadius;
    const float radius = std::sqrt(random.Range(r0 * r0, r1 * r1));
    const Vector3 candidate = player->Position() + Vector3{std::cos(angle), 0, std::sin(angle)} * radius;
    engine::Navigation::NavHit hit;
    if (!engine::Navigation::SamplePosition(world, candidate, hit, 8.0f, 1 << m_PedArea)) return nullptr;
    const float d = Flat(hit.position - player->Position()).Magnitude();
    if (d < r0 || d > r1 + 8.0f) return nullptr;
    if (!IsClearForPedestrian(hit.position)) {
        ++m_RoomRefused;
        return nullptr;
    }
    return SpawnPedestrian(hit.position, random.Range(0.0f, 360.0f));
}

Object* PopulationController::TrySpawnVehicle() {
    engine::Transform* player = Player();
    if (!player || m_Vehicles >= MaxVehicles || m_Lanes.LaneCount() == 0) return nullptr;
    World& world = GetWorld();
    auto& random = world.Random();
    const float angle = random.Range(0.0f, 360.0f) * engine::kDeg2Rad;
    const float r0 = VehicleMinRadius, r1 = VehicleMaxRadius;
    const float radius = std::sqrt(random.Range(r0 * r0, r1 * r1));
    const Vector3 candidate = player->Position() + Vector3{std::cos(angle), 0, std::sin(angle)} * radius;
    const LaneSpot spot = m_Lanes.Nearest(candidate);
    if (spot.Lane < 0 || spot.Distance > 10.0f) return nullptr;
    const float d = Flat(spot.Point - player->Position()).Magnitude();
    if (d < r0 || d > r1) return nullptr;
    // Never inside a junction, where a car would appear in the middle of crossing traffic.
    for (int c = 0; c < m_Lanes.CrossingCount(); ++c)
        if (Flat(m_Lanes.CrossingCenter(c) - spot.Point).Magnitude() < CrossingRadius * 2.0f) return nullptr;
    if (m_VehicleMask == 0) {
        int layer = engine::Physics::NameToLayer(world, "Vehicle");
        m_VehicleMask = layer >= 0 ? 1u << layer : 0;
    }
    const Vector3 probe = spot.Point + Vector3::Up();
    if (m_VehicleMask && engine::Physics::CheckSphere(world, probe, VehicleClearance, m_VehicleMask,
                                                      engine::QueryTriggerInteraction::Ignore))
        return nullptr;
    if (engine::Physics::CheckSphere(world, probe, 3.0f, HumanMask(), engine::QueryTriggerInteraction::Ignore))
        return nullptr;
    return SpawnVehicle(spot.Lane, spot.Along);
}

// --- Each frame ---------------------------------------------------------------------------------

void PopulationController::Update() {
    if (!Player()) return;
    UpdateLevelOfDetail();
    // Time since the last round rather than a countdown, so a changed interval applies at once.
    m_SinceSpawn += GetWorld().DeltaTime();
    if (m_SinceSpawn < SpawnInterval) return;
    const float round = std::max(m_SinceSpawn, SpawnInterval);
    m_SinceSpawn = 0.0f;
    // A large shortfall (a raised cap, a cleared street) takes more tries a round, so it fills in
    // seconds; cars likewise.
    const int tries = TriesFor(MaxPedestrians - m_Pedestrians);
    const int before = m_Pedestrians;
    m_RoomRefused = 0;
    for (int i = 0; i < tries && m_Pedestrians < MaxPedestrians; ++i) TrySpawnPedestrian();
    AdaptClearance(m_Pedestrians - before, m_RoomRefused, round);
    const int vehicleTries = TriesFor(MaxVehicles - m_Vehicles);
    for (int i = 0; i < vehicleTries && m_Vehicles < MaxVehicles; ++i) TrySpawnVehicle();
}

int PopulationController::TriesFor(int missing) const {
    // No attempts set means the controller spawns nothing by itself, however many are missing.
    if (SpawnAttempts <= 0) return 0;
    return std::clamp(missing / kShortfallPerTry, SpawnAttempts, std::max(SpawnAttempts, kMostTriesPerRound));
}

void PopulationController::AdaptClearance(int spawned, int refusedForRoom, float seconds) {
    m_Window += seconds;
    m_WindowSpawned += spawned;
    m_WindowRefused += refusedForRoom;
    if (m_Window < kCrowdedSeconds) return;
    const bool full = m_Pedestrians >= MaxPedestrians;
    // Room is what holds the count back when more tries were refused for it than went through.
    const bool crowded = !full && m_WindowRefused > m_WindowSpawned;
    m_Window = 0.0f;
    m_WindowSpawned = m_WindowRefused = 0;
    const float lowest = SpawnClearance > 0 ? std::min(MinSpawnClearance / SpawnClearance, 1.0f) : 1.0f;
    if (full) m_ClearanceScale = std::min(1.0f, m_ClearanceScale / kClearanceStep);
    else if (crowded) m_ClearanceScale = std::max(lowest, m_ClearanceScale * kClearanceStep);
}

void PopulationController::UpdateLevelOfDetail() {
    if (m_Members.empty()) return;
    const Vector3 player = Player()->Position();
    const Object* cameraObject = FollowCamera();
    const auto* camera = cameraObject ? cameraObject->GetComponent<engine::Camera>() : nullptr;
    // Without a camera nothing is out of sight.
    std::optional<engine::Frustum> view;
    if (camera && camera->IsActiveAndEnabled()) view = camera->View().GetFrustum();
    const std::size_t n =
        std::min(m_Members.size(), std::max(kLodPerFrame, (m_Members.size() + kLodRoundFrames - 1) / kLodRoundFrames));
    for (std::size_t k = 0; k < n; ++k) {
        if (m_LodCursor >= m_Members.size()) m_LodCursor = 0;
        PopulationMember* m = m_Members[m_LodCursor++];
        engine::NavMeshAgent* agent = m->m_Agent.Get();
        if (!agent || !agent->IsActiveAndEnabled()) continue;
        const Vector3 at = agent->GetTransform().Position();
        const float d2 = Flat(at - player).SqrMagnitude();
        const NavDetail now = agent->Detail();
        // Within radius, or within its hysteresis band when already in the tier it bounds.
        auto within = [&](float radius, bool inside) {
            const float r = inside ? radius * kFarHysteresis : radius;
            return d2 < r * r;
        };
        const bool near = within(NearDistance, now != NavDetail::Far);
        NavDetail want = near ? NavDetail::Full : NavDetail::Far;
        // A running walker (a pedestrian turned fighter, a frightened one) closes on others too fast
        // for cheap avoidance; police are never ordinary.
        const bool ordinary = m->m_Kind == PopulationKind::Pedestrian && agent->GetSpeed() <= kStrollSpeed;
        if (ordinary && near && !within(CloseDistance, now == NavDetail::Full)) {
            const float margin = now == NavDetail::Far ? kSightMargin : kSightMargin * 2.0f;
            const bool seen = !view || view->Intersects(at + Vector3::Up() * kBodyMiddle, margin);
            want = seen ? NavDetail::Reduced : NavDetail::Far;
        }
        agent->SetDetail(want);
    }
}

}  // namespace kit
