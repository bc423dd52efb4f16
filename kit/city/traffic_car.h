#pragma once
// A car of the city's traffic. It drives the scene's lane network (held by the population
// controller): along its lane, through crossings straight on or turning left or right onto another
// lane, one car in a crossing at a time. It keeps its distance from the car in front and brakes for
// people in its way (short sphere casts ahead). The body is kinematic and moved in FixedUpdate, so
// its reported velocity is its motion and it shoves what it meets; the object is tagged "Vehicle".

#include <cstdint>
#include <vector>

#include "engine/core/object.h"
#include "kit/city/lane_network.h"

namespace engine {
class Rigidbody;
}

namespace kit {

class PopulationController;

class TrafficCar final : public engine::Component {
    TETHER_COMPONENT(TrafficCar)
public:
    /// Speed on a clear straight [m/s].
    float CruiseSpeed = 10.0f;
    /// Speed through a turn [m/s].
    float TurnSpeed = 5.0f;
    /// [m/s²]
    float Acceleration = 3.0f;
    /// Comfortable braking [m/s²]; up to twice this when something appears close.
    float Braking = 7.0f;
    /// Standstill gap to the car in front and to people [m].
    float StopGap = 2.5f;
    /// Shortest look ahead; braking distance is added at speed [m].
    float LookAhead = 8.0f;
    /// Body length and width, for the front bumper and the casts [m].
    float Length = 4.4f;
    float Width = 1.9f;
    /// Waiting longer than this for a crossing, the car goes anyway [s].
    float MaxWait = 8.0f;

    void Describe(engine::FieldVisitor& v) override {
        v.Field("CruiseSpeed", CruiseSpeed);
        v.Field("TurnSpeed", TurnSpeed);
        v.Field("Acceleration", Acceleration);
        v.Field("Braking", Braking);
        v.Field("StopGap", StopGap);
        v.Field("LookAhead", LookAhead);
        v.Field("Length", Length);
        v.Field("Width", Width);
        v.Field("MaxWait", MaxWait);
    }

    /// Starts the car at distance along [m] of a lane at its next physics step (else it takes the lane
    /// nearest where it stands).
    void PlaceOnLane(int lane, float along);
    /// Current speed along the route [m/s].
    float Speed() const { return m_Speed; }
    /// What it braked for in the last step.
    enum class Hold { None, Car, Person, Crossing, Turn, End };
    Hold Holding() const { return m_Hold; }
    const LaneRoute& Route() const { return m_Route; }
    /// Look-ahead sphere casts made so far (a car beyond the population's NearDistance from the
    /// player casts every other step and brakes on the last answer, less the way it came since).
    long LookAheadCasts() const { return m_Casts; }

    void Awake() override;
    void OnDisable() override;
    void FixedUpdate() override;

private:
    void ReleaseCrossings();
    float Ahead(float speed) const;

    LaneRoute m_Route;
    float m_Speed = 0.0f;
    float m_Waited = 0.0f;
    int m_PendingLane = -1;
    float m_PendingAlong = 0.0f;
    Hold m_Hold = Hold::None;
    std::vector<int> m_Held;
    engine::Handle<engine::Rigidbody> m_Body;
    engine::Handle<PopulationController> m_Controller;
    std::uint32_t m_VehicleMask = 0, m_HumanMask = 0;
    // The last look-ahead answers, measured from where the route stood at the cast [m].
    struct AheadAnswer {
        bool Valid = false, Leader = false, Person = false;
        float At = 0, LeaderDistance = 0, LeaderSpeed = 0, PersonDistance = 0;
    } m_Ahead;
    long m_Steps = 0, m_Casts = 0;
    // Where the last step sent the body, and the object's change count seen then.
    struct MovedTo {
        engine::Vector3 Position;
        engine::Quaternion Rotation;
        std::uint32_t Count = 0xffffffffu;
    } m_MovedTo;
};

}  // namespace kit
