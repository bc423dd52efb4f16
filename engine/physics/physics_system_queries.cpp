// Ray casts, sphere casts and overlaps in component terms, and the Physics:: shortcuts.

#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_owner.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

namespace engine {

using detail::ColliderOf;

// UseGlobal leaves the switch and reads QueriesHitTriggers at the time of the query, so a change
// to that flag applies from the next query on.
bool PhysicsSystem::HitsTriggers(QueryTriggerInteraction q) const {
    switch (q) {
        case QueryTriggerInteraction::Ignore: return false;
        case QueryTriggerInteraction::Collide: return true;
        case QueryTriggerInteraction::UseGlobal: break;
    }
    return QueriesHitTriggers;
}

// Turns a native hit into component terms. On false, out is left as it was, so callers can try one
// hit after another into the same variable. It reads the collider's body binding, which is why the
// queries call Flush before they cast.
bool PhysicsSystem::ToRayHit(const RaycastHit& in, RayHit& out) {
    Collider* c = ColliderOf(in.ColliderUserData);
    if (!c) return false;  // a ragdoll bone
    out.point = in.Point;
    out.normal = in.Normal;
    out.distance = in.Distance;
    out.collider = c;
    // Null for a collider that belongs to no body.
    out.rigidbody = c->m_Body;
    out.transform = c->m_Transform;
    return true;
}

bool PhysicsSystem::Raycast(const Vector3& origin, const Vector3& direction, RayHit& hit, float maxDistance,
                            uint32_t layerMask, QueryTriggerInteraction triggers) {
    Flush();
    const QueryFilter filter{layerMask, HitsTriggers(triggers), {}};
    // The single nearest hit settles most calls. Only when it is a ragdoll bone is the ray cast
    // again for the full list, with the same filter.
    const std::optional<RaycastHit> nearest = m_Physics->Raycast(origin, direction, maxDistance, filter);
    if (!nearest) return false;
    if (ToRayHit(*nearest, hit)) return true;
    // The nearest is a ragdoll bone: look past it.
    m_Physics->RaycastAll(origin, direction, maxDistance, m_HitBuffer, filter);
    // The list runs nearest first, so the first entry with a Collider is the answer. With a bone
    // at 2 m and a wall at 5 m, the bone is passed over and the wall is reported at 5 m. If only
    // bones were crossed, the result is false and hit is unchanged.
    for (const RaycastHit& h : m_HitBuffer)
        if (ToRayHit(h, hit)) return true;
    return false;
}

// Goes through the overload above and drops the hit, so that a ray meeting only ragdoll bones
// answers false here too.
bool PhysicsSystem::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, uint32_t layerMask,
                            QueryTriggerInteraction triggers) {
    RayHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RayHit> PhysicsSystem::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                              uint32_t layerMask, QueryTriggerInteraction triggers) {
    Flush();
    // m_HitBuffer is a member reused from query to query to save allocations. Its contents last
    // only until the next ray query that fills it, and two queries on one system must not run at
    // the same time.
    m_Physics->RaycastAll(origin, direction, maxDistance, m_HitBuffer, {layerMask, HitsTriggers(triggers), {}});
    std::vector<RayHit> out;
    // An upper bound: ragdoll bones are counted here but left out below.
    out.reserve(m_HitBuffer.size());
    RayHit hit;
    for (const RaycastHit& h : m_HitBuffer)
        if (ToRayHit(h, hit)) out.push_back(hit);
    return out;
}

bool PhysicsSystem::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RayHit& hit,
                               float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers,
                               const Rigidbody* ignore) {
    Flush();
    // The ignored body goes into the filter, so its colliders cannot hide something behind them.
    // Without one the handle is empty, as in the other queries.
    const QueryFilter filter{layerMask, HitsTriggers(triggers), ignore ? ignore->NativeHandle() : BodyHandle{}};
    const std::optional<RaycastHit> nearest = m_Physics->SphereCast(origin, radius, direction, maxDistance, filter);
    if (!nearest) return false;
    if (ToRayHit(*nearest, hit)) return true;
    // Same fallback as in Raycast. Reusing the filter matters, since otherwise the ignored body
    // could come back as the answer in this second pass.
    for (const RaycastHit& h : m_Physics->SphereCastAll(origin, radius, direction, maxDistance, filter))
        if (ToRayHit(h, hit)) return true;
    return false;
}

void PhysicsSystem::SphereCasts(const Vector3& origin, const Vector3& direction, float maxDistance,
                                std::span<const SphereCastAsk> asks, std::span<RayHit> hits, std::span<bool> found,
                                QueryTriggerInteraction triggers) {
    // Checked before anything is written, so a throw leaves hits and found untouched. The upper
    // limit protects the fixed arrays below. hits and found may be longer than asks; their extra
    // entries are not touched.
    if (asks.size() > static_cast<size_t>(PhysicsWorld::kMaxSphereCasts) || hits.size() < asks.size() ||
        found.size() < asks.size())
        throw std::invalid_argument("physics: sphere casts need an answer each, at most " +
                                    std::to_string(PhysicsWorld::kMaxSphereCasts));
    Flush();
    // Fixed arrays on the stack keep this call from allocating for its queries and answers. Only
    // the first asks.size() entries are filled and passed on.
    SphereCastQuery queries[PhysicsWorld::kMaxSphereCasts];
    std::optional<RaycastHit> nearest[PhysicsWorld::kMaxSphereCasts];
    // Radius, layer mask and ignored body differ from ask to ask, while origin, direction,
    // distance and trigger handling are common to all of them.
    for (size_t i = 0; i < asks.size(); ++i)
        queries[i] = {asks[i].Radius,
                      {asks[i].LayerMask, HitsTriggers(triggers), asks[i].Ignore ? asks[i].Ignore->NativeHandle() : BodyHandle{}}};
    m_Physics->SphereCasts(origin, direction, maxDistance, std::span(queries, asks.size()), std::span(nearest, asks.size()));
    for (size_t i = 0; i < asks.size(); ++i) {
        // Cleared first, so that a miss, or a sweep that met only bones, ends as false. In that
        // case hits[i] keeps its old content, so callers must read found[i] before hits[i].
        found[i] = false;
        if (!nearest[i]) continue;
        if (ToRayHit(*nearest[i], hits[i])) {
            found[i] = true;
            continue;
        }
        // The nearest is a ragdoll bone: look past it, as SphereCast does.
        for (const RaycastHit& h : m_Physics->SphereCastAll(origin, asks[i].Radius, direction, maxDistance, queries[i].Filter))
            if (ToRayHit(h, hits[i])) {
                found[i] = true;
                break;
            }
    }
}

std::vector<RayHit> PhysicsSystem::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                                 float maxDistance, uint32_t layerMask,
                                                 QueryTriggerInteraction triggers) {
    Flush();
    std::vector<RayHit> out;
    RayHit hit;
    // The order comes from the native list and is kept, as dropping bones does not disturb it.
    for (const RaycastHit& h :
         m_Physics->SphereCastAll(origin, radius, direction, maxDistance, {layerMask, HitsTriggers(triggers), {}}))
        if (ToRayHit(h, hit)) out.push_back(hit);
    return out;
}

void PhysicsSystem::OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out, uint32_t layerMask,
                                  QueryTriggerInteraction triggers) {
    Flush();
    // Cleared even when nothing is found, so results of an earlier call do not remain in a
    // caller's buffer. The capacity is kept.
    out.clear();
    m_Physics->OverlapSphere(center, radius, m_OverlapBuffer, {layerMask, HitsTriggers(triggers), {}});
    // Ragdoll bones have no Collider and are left out, so out may hold fewer entries than the
    // native overlap returned.
    for (const OverlapHit& h : m_OverlapBuffer)
        if (Collider* c = ColliderOf(h.ColliderUserData)) out.push_back(c);
}

std::vector<Collider*> PhysicsSystem::OverlapSphere(const Vector3& center, float radius, uint32_t layerMask,
                                                    QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    OverlapSphere(center, radius, out, layerMask, triggers);
    return out;
}

// Asks the cheap yes-or-no question first and builds the list of overlaps only if a ragdoll could
// have caused the yes.
bool PhysicsSystem::CheckSphere(const Vector3& center, float radius, uint32_t layerMask,
                                QueryTriggerInteraction triggers) {
    Flush();
    const QueryFilter filter{layerMask, HitsTriggers(triggers), {}};
    if (!m_Physics->CheckSphere(center, radius, filter)) return false;
    // With no ragdolls in the world there are no bones to mistake for a collider, so the yes can
    // stand.
    if (m_Ragdolls.empty()) return true;
    // What it touched may be only ragdoll bones.
    m_Physics->OverlapSphere(center, radius, m_OverlapBuffer, filter);
    // One real collider is enough. A sphere that touches just an arm bone gets a yes from the
    // first check and false from this loop.
    for (const OverlapHit& h : m_OverlapBuffer)
        if (ColliderOf(h.ColliderUserData)) return true;
    return false;
}

// --- Physics:: -----------------------------------------------------------------------------

namespace Physics {

bool Raycast(World& world, const Vector3& origin, const Vector3& direction, RayHit& hit, float maxDistance,
             uint32_t layerMask, QueryTriggerInteraction triggers) {
    PhysicsSystem* s = PhysicsSystem::Of(world);
    // Without a physics system the answer is false and hit is not written. The other shortcuts
    // follow the same pattern with an empty list, -1 or 0.
    return s && s->Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Raycast(World& world, const Vector3& origin, const Vector3& direction, float maxDistance, uint32_t layerMask,
             QueryTriggerInteraction triggers) {
    PhysicsSystem* s = PhysicsSystem::Of(world);
    return s && s->Raycast(origin, direction, maxDistance, layerMask, triggers);
}

std::vector<RayHit> RaycastAll(World& world, const Vector3& origin, const Vector3& direction, float maxDistance,
                               uint32_t layerMask, QueryTriggerInteraction triggers) {
    PhysicsSystem* s = PhysicsSystem::Of(world);
    return s ? s->RaycastAll(origin, direction, maxDistance, layerMask, triggers) : std::vector<RayHit>{};
}

bool SphereCast(World& world, const Vector3& origin, float radius, const Vector3& direction, RayHit& hit,
                float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers, const Rigidbody* ignore) {
    PhysicsSystem* s = PhysicsSystem::Of(world);
    return s && s->SphereCast(origin, radius, direction, hit, maxDistance, layerMask, triggers, ignore);
}

void SphereCasts(World& world, const Vector3& origin, const Vector3& direction, float maxDistance,
                 std::span<const SphereCastAsk> asks, std::span<RayHit> hits, std::span<bool> found,
                 QueryTriggerInteraction triggers) {
    if (PhysicsSystem* s = PhysicsSystem::Of(world)) return s->SphereCasts(origin, direction, maxDistance, asks, hits, found, triggers);
    // Without a system each ask counts as a miss. The size check is made only in the member
    // function, so this loop stops at the shorter span: 4 asks with 3 found entries clear 3 and
    // throw nothing. hits is not written.
    for (size_t i = 0; i < asks.size() && i < found.size(); ++i) found[i] = false;
}

std::vector<RayHit> SphereCastAll(World& world, const Vector3& origin, float radius, const Vector3& direction,
                                  float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers) {
    PhysicsSystem* s = PhysicsSystem::Of(world);
    return s ? s->SphereCastAll(origin, radius, direction, maxDistance, layerMask, triggers) : std::vector<RayHit>{};
}

std::vector<Collider*> OverlapSphere(World& world, const Vector3& center, float radius, uint32_t layerMask,
                                     QueryTriggerInteraction triggers) {
    PhysicsSystem* s = PhysicsSystem::Of(world);
    return s ? s->OverlapSphere(center, radius, layerMask, triggers) : std::vector<Collider*>{};
}

bool CheckSphere(World& world, const Vector3& center, float radius, uint32_t layerMask,
                 QueryTriggerInteraction triggers) {
    PhysicsSystem* s = PhysicsSystem::Of(world);
    return s && s->CheckSphere(center, radius, layerMask, triggers);
}

int NameToLayer(World& world, std::string_view name) {
    PhysicsSystem* s = PhysicsSystem::Of(world);
    // -1 is also the answer for an unknown name, so callers cannot tell the two cases apart, and
    // must test for it before using the index in a shift.
    return s ? s->NameToLayer(name) : -1;
}

uint32_t GetMask(World& world, std::initializer_list<std::string_view> names) {
    PhysicsSystem* s = PhysicsSystem::Of(world);
    // A mask of 0 selects no layer, which agrees with queries finding nothing in a world without a
    // system.
    return s ? s->GetMask(names) : 0;
}

}  // namespace Physics

}  // namespace engine
