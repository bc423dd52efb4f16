#include "kit/city/traffic_car.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/core/world.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "kit/character/ground_plane.h"
#include "kit/city/population_controller.h"

namespace kit {

using engine::Physics::NameToLayer;
using engine::Quaternion;
using engine::Vector3;

namespace {
constexpr auto kSolidOnly = engine::QueryTriggerInteraction::Ignore;
// Planned route kept beyond the look-ahead, so turns are known before the car has to slow for them [m].
constexpr float kPlanBeyond = 40.0f;
// Cars whose heading is within about 70 degrees of ours are ones we follow; others cross our way.
constexpr float kFollowDot = 0.35f;
// A car further than the population's NearDistance from the player casts its look-ahead every other
// fixed step; the skipped step brakes on the last answer brought nearer by its own travel (as if the
// car or person ahead had stood still), and its casts reach one step's travel further.
constexpr int kFarCastInterval = 2;
// Poses this close are one: what a move there comes back as after the physics round trip [m].
constexpr float kSamePlace = 1e-4f;
// The same for turns: 1 - cos(half the angle), about 0.16 degrees.
constexpr float kSameTurn = 1e-6f;
}  // namespace

void TrafficCar::Awake() {
    engine::Object& self = *GetObject();
    self.SetTag("Vehicle");
    if (self.Layer() == 0) {
        const int layer = NameToLayer(GetWorld(), "Vehicle");
        if (layer >= 0) self.SetLayer(layer);
    }
    engine::Rigidbody* body = GetComponent<engine::Rigidbody>();
    if (!body) body = self.AddComponent<engine::Rigidbody>();
    body->SetKinematic(true);
    body->SetUseGravity(false);
    m_Body = body;
}

void TrafficCar::PlaceOnLane(int lane, float along) {
    m_PendingLane = lane;
    m_PendingAlong = along;
    ReleaseCrossings();
    m_Route = LaneRoute();
}

void TrafficCar::OnDisable() { ReleaseCrossings(); }

void TrafficCar::ReleaseCrossings() {
    if (PopulationController* pc = m_Controller.Get())
        for (int c : m_Held) pc->Lanes().Release(c, this);
    m_Held.clear();
    m_Waited = 0.0f;
}

float TrafficCar::Ahead(float speed) const { return LookAhead + speed * speed / (2.0f * Braking); }

void TrafficCar::FixedUpdate() {
    PopulationController* pc = m_Controller.Get();
    if (!pc) {
        pc = PopulationController::Instance(GetWorld());
        m_Controller = pc;
    }
    if (!pc || pc->Lanes().LaneCount() == 0) return;
    LaneNetwork& net = pc->Lanes();
    engine::World& world = GetWorld();
    engine::Rigidbody* body = m_Body.Get();
    const float dt = world.Time().fixedDeltaTime;

    if (!m_Route.Started()) {
        int lane = m_PendingLane;
        float along = m_PendingAlong;
        if (!net.Drivable(lane)) {
            const LaneSpot spot = net.Nearest(GetTransform().Position());
            lane = spot.Lane;
            along = spot.Along;
        }
        if (!m_Route.Start(net, lane, along)) return;
        const Vector3 p = m_Route.Position();
        const Quaternion q = Quaternion::LookRotation(m_Route.Heading());
        if (body) body->Teleport(p, q);
        else GetTransform().SetPositionAndRotation(p, q);
    }
    if (m_VehicleMask == 0) {
        const int layer = NameToLayer(world, "Vehicle");
        m_VehicleMask = layer >= 0 ? 1u << layer : 0;
        m_HumanMask = pc->HumanMask();
    }

    const float half = Length * 0.5f;
    const float request = Ahead(CruiseSpeed);
    m_Route.Extend(net, request + kPlanBeyond, [&](int n) { return world.Random().Range(0, n); });

    float target = CruiseSpeed;
    m_Hold = Hold::None;
    auto limit = [&](float v, Hold why) {
        if (v < target) {
            target = v;
            m_Hold = why;
        }
    };
    auto stopWithin = [&](float distance) { return distance <= 0.0f ? 0.0f : std::sqrt(2.0f * Braking * distance); };

    const float s = m_Route.Along();
    const Vector3 position = m_Route.Position();
    const Vector3 heading = m_Route.Heading();
    const Vector3 origin = position + Vector3::Up() * 0.9f;
    const float castLength = half + Ahead(m_Speed) + StopGap;

    engine::Transform* player = pc->Player();
    const bool far = player && Flat(player->Position() - position).SqrMagnitude() > pc->NearDistance * pc->NearDistance;
    const float reach = castLength + (far ? m_Speed * dt * static_cast<float>(kFarCastInterval) : 0.0f);
    const bool cast = !far || !m_Ahead.Valid ||
                      (m_Steps++ + static_cast<long>(GetObject()->Id())) % kFarCastInterval == 0;
    const float carRadius = Width * 0.4f, personRadius = Width * 0.45f;
    if (cast) {
        ++m_Casts;
        m_Ahead = AheadAnswer{};
        m_Ahead.Valid = true;
        m_Ahead.At = s;
        // The car in front, going our way, and people in the way: two sweeps along one ray, in one
        // walk of the physics. The car sweep starts inside our own body: skipping it spares a
        // penetration solve per step.
        const engine::SphereCastAsk asks[2] = {{carRadius, m_VehicleMask, m_Body.Get()}, {personRadius, m_HumanMask, nullptr}};
        engine::RayHit hits[2];
        bool found[2] = {false, false};
        const int first = m_VehicleMask ? 0 : 1, count = m_HumanMask ? 2 - first : 1 - first;
        if (count > 0)
            engine::Physics::SphereCasts(world, origin, heading, reach, std::span(asks + first, static_cast<size_t>(count)),
                                         std::span(hits + first, static_cast<size_t>(count)),
                                         std::span(found + first, static_cast<size_t>(count)), kSolidOnly);
        if (found[0]) {
            const engine::RayHit& hit = hits[0];
            engine::Transform* other = hit.rigidbody ? &hit.rigidbody->GetTransform() : hit.transform;
            if (other && Vector3::Dot(other->Forward(), heading) > kFollowDot) {
                m_Ahead.Leader = true;
                m_Ahead.LeaderDistance = hit.distance;
                m_Ahead.LeaderSpeed =
                    hit.rigidbody ? std::max(0.0f, Vector3::Dot(hit.rigidbody->velocity(), heading)) : 0.0f;
            }
        }
        if (found[1]) {
            m_Ahead.Person = true;
            m_Ahead.PersonDistance = hits[1].distance;
        }
    }
    const float came = s - m_Ahead.At;  // since the cast
    float leaderAt = INFINITY;          // distance from our front bumper to the car in front [m]
    if (m_Ahead.Leader) {
        leaderAt = m_Ahead.LeaderDistance - came + carRadius - half;
        const float gap = leaderAt - StopGap;
        const float lead = m_Ahead.LeaderSpeed;
        limit(gap <= 0.0f ? 0.0f : std::sqrt(lead * lead + 2.0f * Braking * gap), Hold::Car);
    }
    if (m_Ahead.Person) limit(stopWithin(m_Ahead.PersonDistance - came + personRadius - half - StopGap), Hold::Person);

    // Crossings: leave the ones behind, take the next in turn, slow for the turns.
    while (!m_Route.Junctions().empty() && m_Route.Junctions().front().Leave < s - half) {
        const int c = m_Route.Junctions().front().Crossing;
        net.Release(c, this);
        std::erase(m_Held, c);
        m_Route.PopJunction();
        m_Waited = 0.0f;
    }
    const float front = s + half;
    bool waiting = false;
    for (const LaneRoute::Junction& j : m_Route.Junctions()) {
        if (j.CurveEnd > j.CurveStart) {
            if (s + half >= j.CurveStart && s <= j.CurveEnd) limit(TurnSpeed, Hold::Turn);
            else if (j.CurveStart > s) limit(std::sqrt(TurnSpeed * TurnSpeed + Braking * (j.CurveStart - front)), Hold::Turn);
        }
        if (waiting || std::find(m_Held.begin(), m_Held.end(), j.Crossing) != m_Held.end()) continue;
        const float toEnter = j.Enter - front;
        if (toEnter > request) break;
        // A car in front of us on the way in goes first.
        if (leaderAt < toEnter) {
            waiting = true;
            continue;
        }
        if (net.TryReserve(j.Crossing, this)) {
            m_Held.push_back(j.Crossing);
            m_Waited = 0.0f;
            continue;
        }
        if (toEnter < -0.5f || m_Waited > MaxWait) continue;  // already in it, or waited long enough
        m_Waited += dt;
        limit(stopWithin(toEnter - 1.0f), Hold::Crossing);
        waiting = true;
    }
    if (m_Route.DeadEnd()) limit(stopWithin(m_Route.Remaining() - 0.5f), Hold::End);

    if (target > m_Speed) m_Speed = std::min(target, m_Speed + Acceleration * dt);
    else m_Speed = std::max(target, m_Speed - 2.0f * Braking * dt);
    m_Speed = std::max(m_Speed, 0.0f);

    m_Route.Advance(m_Speed * dt);
    const Vector3 p = m_Route.Position();
    const Quaternion q = Quaternion::LookRotation(m_Route.Heading());
    if (body && body->IsActiveAndEnabled()) {
        // A car standing where its last move left it (waiting at a crossing, queued behind another)
        // is not moved again: its object has not been touched since the last step and stands there
        // (up to the rounding of the physics round trip), so nobody else has moved it either.
        engine::Transform& t = GetTransform();
        const std::uint32_t count = t.ChangeCount();
        const bool standing = p == m_MovedTo.Position && q == m_MovedTo.Rotation && count == m_MovedTo.Count &&
                              (t.Position() - p).SqrMagnitude() < kSamePlace * kSamePlace &&
                              std::abs(engine::Quaternion::Dot(t.Rotation(), q)) > 1.0f - kSameTurn;
        m_MovedTo = {p, q, count};
        if (!standing) body->MovePositionAndRotation(p, q);
    } else {
        GetTransform().SetPositionAndRotation(p, q);
    }
}

}  // namespace kit
