#pragma once
// The city's population, one per scene: keeps pedestrians and traffic alive around the player and
// counts them. Pedestrians are cloned from templates on "Ped" ground in a ring round the player, only
// where nobody stands within SpawnClearance; vehicles are cloned onto the road lanes out of the
// player's sight. Whatever removes them (the game's far-away clean-up, a death, an explosion, a scene
// unload) the counts follow: each spawned object counts off exactly once (see PopulationMember).
// The controller also holds the live police count and cap for the game's police spawner, the
// player's transform and the camera that follows the hero.
//
// Spawned walkers get the navigation crowd's care by what the player can see of them: full
// avoidance every frame close to the player, cheaper avoidance every frame for ordinary (strolling)
// pedestrians in the camera's view within NearDistance, and the far tier (stepped less often, no
// avoidance) for the rest. Runners (pedestrians turned fighters, frightened ones) and police are
// never reduced: full within NearDistance, far beyond it.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "kit/city/city_layout.h"
#include "kit/city/lane_network.h"
#include "kit/city/population_member.h"

namespace kit {

class PopulationController final : public engine::Component {
    TETHER_COMPONENT(PopulationController)
public:
    /// Cloned for pedestrians, picked at random.
    std::vector<engine::Handle<engine::Object>> PedestrianTemplates;
    /// Cloned instead of an ordinary pedestrian for a share of the pedestrians (the pedestrian
    /// fighters), picked at random.
    std::vector<engine::Handle<engine::Object>> PedestrianFighterTemplates;
    /// Share of spawned pedestrians cloned from PedestrianFighterTemplates [0..1].
    float PedestrianFighterShare = 0.0f;
    /// Cloned instead of the armed unit asked for by SpawnPolice for a share of the police (the
    /// police who fight hand to hand), picked at random.
    std::vector<engine::Handle<engine::Object>> PoliceFighterTemplates;
    /// Share of police units cloned from PoliceFighterTemplates [0..1].
    float PoliceFighterShare = 0.0f;
    /// Cloned for vehicles, picked at random (a TrafficCar on the clone drives it).
    std::vector<engine::Handle<engine::Object>> VehicleTemplates;
    int MaxPedestrians = 40;
    int MaxVehicles = 16;
    /// Cap on live police; the game's police spawner overwrites it as the wanted level changes.
    int MaxPolice = 4;
    /// Ring round the player where pedestrians appear [m].
    float PedestrianMinRadius = 35.0f;
    float PedestrianMaxRadius = 110.0f;
    /// Ring round the player where vehicles appear: beyond sight, within the far clean-up [m].
    float VehicleMinRadius = 70.0f;
    float VehicleMaxRadius = 140.0f;
    /// A pedestrian appears only where nobody stands within this radius [m]. Where the ring has no
    /// such room left below MaxPedestrians, the radius in use narrows step by step down to
    /// MinSpawnClearance (so a large cap fills the pavement up to its capacity) and widens back once
    /// the cap is reached.
    float SpawnClearance = 25.0f;
    float MinSpawnClearance = 2.0f;
    /// A vehicle appears only where no vehicle is within this radius [m].
    float VehicleClearance = 12.0f;
    /// Seconds between rounds of spawn attempts [s], and attempts per round and kind.
    float SpawnInterval = 0.1f;
    int SpawnAttempts = 2;
    /// Navigation area pedestrians appear on.
    std::string PedestrianArea = "Ped";
    /// Physics layers that hold people.
    std::vector<std::string> HumanLayers{"Player", "Enemy", "Pedestrian", "Police"};
    /// Walkers nearer the player than this get full avoidance every frame [m].
    float CloseDistance = 15.0f;
    /// Ordinary pedestrians nearer than this and in the camera's view are stepped every frame with
    /// reduced avoidance, runners and police with full; everything further is far [m].
    float NearDistance = 45.0f;
    /// Lane points of different lanes this close form one crossing [m].
    float CrossingRadius = 6.0f;
    /// The player (field "Player").
    engine::Handle<engine::Transform> PlayerTransform;
    /// The camera that follows the hero (field "Camera").
    engine::Handle<engine::Object> Camera;

    void Describe(engine::FieldVisitor& v) override {
        v.Field("PedestrianTemplates", PedestrianTemplates);
        v.Field("PedestrianFighterTemplates", PedestrianFighterTemplates);
        v.Field("PedestrianFighterShare", PedestrianFighterShare, engine::Range(0, 1));
        v.Field("PoliceFighterTemplates", PoliceFighterTemplates);
        v.Field("PoliceFighterShare", PoliceFighterShare, engine::Range(0, 1));
        v.Field("VehicleTemplates", VehicleTemplates);
        v.Field("MaxPedestrians", MaxPedestrians);
        v.Field("MaxVehicles", MaxVehicles);
        v.Field("MaxPolice", MaxPolice);
        v.Field("PedestrianMinRadius", PedestrianMinRadius);
        v.Field("PedestrianMaxRadius", PedestrianMaxRadius);
        v.Field("VehicleMinRadius", VehicleMinRadius);
        v.Field("VehicleMaxRadius", VehicleMaxRadius);
        v.Field("SpawnClearance", SpawnClearance);
        v.Field("MinSpawnClearance", MinSpawnClearance);
        v.Field("VehicleClearance", VehicleClearance);
        v.Field("SpawnInterval", SpawnInterval);
        v.Field("SpawnAttempts", SpawnAttempts);
        v.Field("PedestrianArea", PedestrianArea);
        v.Field("HumanLayers", HumanLayers);
        v.Field("CloseDistance", CloseDistance);
        v.Field("NearDistance", NearDistance);
        v.Field("CrossingRadius", CrossingRadius);
        v.Field("Player", PlayerTransform);
        v.Field("Camera", Camera);
    }
    void OnValidate() override;

    /// The scene's controller (set when it wakes, cleared when it goes); nullptr when there is none.
    static PopulationController* Instance(engine::World& world);

    engine::Transform* Player() const { return PlayerTransform.Get(); }
    void SetPlayer(engine::Transform* player) { PlayerTransform = player; }
    /// The camera object that follows the hero.
    engine::Object* FollowCamera() const { return Camera.Get(); }

    /// Spawned pedestrians not yet counted off.
    int PedestrianCount() const { return m_Pedestrians; }
    int VehicleCount() const { return m_Vehicles; }
    /// Registered police not yet counted off.
    int PoliceCount() const { return m_Police; }

    /// Takes a spawned or registered object (or the object holding it) off its count. Idempotent:
    /// true only the first time; false for objects the controller does not count.
    bool CountOff(engine::Object& object);
    /// Counts a police unit the game spawned; it counts off like a spawned object.
    void RegisterPolice(engine::Object& police);
    /// Whether the live police are below the cap.
    bool CanSpawnPolice() const { return m_Police < MaxPolice; }
    /// Whether the object (or one above it) is counted by a population controller and not counted off.
    static bool IsCounted(const engine::Object& object);

    /// The road lanes vehicles drive (the city generator hands them over; without them the controller
    /// takes the lanes of the scene's CityMap when it starts).
    void SetLanes(std::vector<CityLane> lanes);
    const LaneNetwork& Lanes() const { return m_Lanes; }
    LaneNetwork& Lanes() { return m_Lanes; }

    /// The spawn rule for pedestrians: nobody on the human layers within the clearance in use of point.
    bool IsClearForPedestrian(const engine::Vector3& point);
    /// The clearance in use: SpawnClearance, narrowed while a cap above the ring's room waits [m].
    float CurrentSpawnClearance() const;
    /// One try at a pedestrian in the ring round the player; the clone, or nullptr.
    engine::Object* TrySpawnPedestrian();
    /// One try at a vehicle on a lane in the ring round the player; the clone, or nullptr.
    engine::Object* TrySpawnVehicle();
    /// A pedestrian from a random template at a point, without the ring and clearance rules (scene
    /// setup, tests); nullptr at the cap or without templates.
    engine::Object* SpawnPedestrian(const engine::Vector3& at, float yaw = 0.0f);
    /// A police unit at a point, counted as police: a clone of armedUnit, or for PoliceFighterShare of
    /// the units a police fighter; nullptr at the police cap or with nothing to clone.
    engine::Object* SpawnPolice(const engine::Object* armedUnit, const engine::Vector3& at);
    /// A vehicle from a random template at distance along [m] of a lane; nullptr at the cap, without
    /// templates or for a lane that cannot be driven.
    engine::Object* SpawnVehicle(int lane, float along);

    /// Mask of HumanLayers (0 without physics).
    std::uint32_t HumanMask();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Update() override;

private:
    friend class PopulationMember;
    PopulationMember* Adopt(engine::Object& object, PopulationKind kind);
    void Lower(PopulationKind kind);
    void Forget(PopulationMember* member);
    const engine::Object* PickTemplate(const std::vector<engine::Handle<engine::Object>>& templates);
    /// From the share's templates for that share of the draws (when it has any), else the usual ones.
    const engine::Object* PickShare(const std::vector<engine::Handle<engine::Object>>& shareTemplates, float share,
                                    const engine::Object* usual);
    void UpdateLevelOfDetail();
    /// After a round of pedestrian tries: narrows or widens the clearance in use.
    void AdaptClearance(int spawned, int refusedForRoom, float seconds);
    /// Tries this round for a kind with that many missing below its cap.
    int TriesFor(int missing) const;

    int m_Pedestrians = 0;
    int m_Vehicles = 0;
    int m_Police = 0;
    LaneNetwork m_Lanes;
    std::vector<PopulationMember*> m_Members;
    std::size_t m_LodCursor = 0;
    float m_SinceSpawn = INFINITY;  // the first frame tries at once
    float m_ClearanceScale = 1.0f;   // of SpawnClearance
    float m_Window = 0.0f;           // seconds of spawn rounds since the clearance was last weighed
    int m_WindowSpawned = 0, m_WindowRefused = 0;
    int m_RoomRefused = 0;           // tries refused for room in the current round
    std::uint32_t m_HumanMask = 0;
    std::uint32_t m_VehicleMask = 0;
    int m_PedArea = -1;  // looked up until the navigation knows it
};

}  // namespace kit
