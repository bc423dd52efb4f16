// Queries: ray casts, sphere casts and sphere overlaps with layer masks and trigger switches.

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/physics/physics_world_impl.h"
#include "engine/physics/shape_distance.h"
#include "engine/physics/shape_sweep.h"

namespace engine {

using bt::FromBt;
using bt::ToBt;

namespace {

// Queries longer than this are cut short: beyond it float precision makes hits meaningless.
constexpr float kMaxQueryDistance = 100000.0f;
// A sweep hit at the very start counts as starting inside when the sphere overlaps more than this.
constexpr float kStartInsideTolerance = 1e-3f;
// A ray starting this close outside a sphere or capsule starts on it: float rounding at city distances.
constexpr float kOnSurface = 1e-4f;

// One candidate result. Collider indexes the world's Colliders array, with -1 for none, and
// Fraction is the part of the cast travelled, from 0 to 1. Rays leave Point at zero, because their
// point is worked out from Fraction later.
struct Hit {
    int Collider;
    float Fraction;
    btVector3 Normal;
    btVector3 Point;
};

// Turns a caller's direction and distance into a unit vector and a capped length. maxDistance is
// changed in place, and callers must build the end point and the reported distance from the
// changed value. Direction (0, 0, 5) with distance 250000 gives unit (0, 0, 1) and distance
// 100000.
bool PrepareCast(const Vector3& direction, float& maxDistance, btVector3& unit) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // distances.
    if (!(maxDistance > 0.0f)) return false;
    maxDistance = std::min(maxDistance, kMaxQueryDistance);
    float length = direction.Magnitude();
    // A near-zero direction has no usable heading, and an infinite or NaN length would spoil the
    // division below.
    if (!(length > 1e-6f) || !std::isfinite(length)) return false;
    unit = ToBt(direction) / length;
    return true;
}

// Keeps the nearest hit of each collider, sorted nearest first.
void Deduplicate(std::vector<Hit>& hits) {
    // Grouping by collider, nearest first within each group, matters because std::unique keeps the
    // first of each run. Hits (7, 0.6), (3, 0.5), (7, 0.2) become (3, 0.5), (7, 0.2), (7, 0.6),
    // and the last is then dropped.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.Collider != b.Collider ? a.Collider < b.Collider : a.Fraction < b.Fraction;
    });
    hits.erase(std::unique(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.Collider == b.Collider; }),
               hits.end());
    // The first sort left the hits in collider order, so they are sorted again by distance.
    // Colliders at equal fractions come out in no fixed order, since std::sort is not stable.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.Fraction < b.Fraction; });
}

}  // namespace

// Finds the collider index kept in a shape's user index. For a compound, child selects the part,
// and a missing or out-of-range child gives -1. For other shapes child is ignored, so a mesh's
// triangle number does no harm there. Callers skip negative results.
int PhysicsWorld::Impl::ColliderOf(const btCollisionObject* object, int child) const {
    const btCollisionShape* shape = object->getCollisionShape();
    if (shape->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        if (child < 0 || child >= compound->getNumChildShapes()) return -1;
        shape = compound->getChildShape(child);
    }
    return shape->getUserIndex();
}

// Coarse filter for a whole collision object, run before its shape is tested. The collectors check
// the layer again on the collider actually hit, because the group tested here belongs to the
// object and not to one part.
bool PhysicsWorld::Impl::Accepts(const btBroadphaseProxy* proxy, const QueryFilter& filter, int ignoreBody) const {
    if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & filter.LayerMask)) return false;
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // Only our trigger objects lack a contact response.
    if (!filter.HitTriggers && !object->hasContactResponse()) return false;
    // A negative ignoreBody means that nobody is ignored. It has to be tested first, because
    // Bullet's default user index is also -1 and would otherwise match.
    return ignoreBody < 0 || object->getUserIndex() != ignoreBody;
}

namespace {

// Receives ray hits from both the exact tests and Bullet's own. With All null it keeps the nearest
// hit and shortens the ray as it goes. With All set it records each accepted hit and leaves the
// ray at full length, so farther colliders are still reached.
struct RayCollector : btCollisionWorld::RayResultCallback {
    const PhysicsWorld::Impl& W;
    const QueryFilter& Filter;
    int IgnoreBody;
    std::vector<Hit>* All;
    Hit Best{-1, 1.0f, {0, 0, 0}, {0, 0, 0}};

    RayCollector(const PhysicsWorld::Impl& w, const QueryFilter& filter, int ignoreBody, std::vector<Hit>* all)
        : W(w), Filter(filter), IgnoreBody(ignoreBody), All(all) {
        // Mesh colliders are one-sided for rays, as in common game editors.
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override { return W.Accepts(proxy, Filter, IgnoreBody); }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Report stores a compound's part number in m_triangleIndex. A lone exact shape comes
        // without shape info and gets -1, which ColliderOf ignores for shapes that are not
        // compounds.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        int collider = W.ColliderOf(r.m_collisionObject, child);
        // Returning the unchanged fraction rejects the hit without shortening the ray, so a
        // collider on a masked-out layer does not hide one behind it. Layer 3 is tested as bit 8
        // of the mask.
        if (collider < 0 || !((1u << W.Colliders[collider].Desc.Layer) & Filter.LayerMask)) return m_closestHitFraction;
        btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                              : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (All) {
            All->push_back({collider, r.m_hitFraction, normal, {0, 0, 0}});
            return m_closestHitFraction;
        }
        // On equal fractions the earlier hit stays. The Collider test lets the first hit in
        // whatever its fraction.
        if (Best.Collider >= 0 && r.m_hitFraction >= Best.Fraction) return m_closestHitFraction;
        Best = {collider, r.m_hitFraction, normal, {0, 0, 0}};
        m_collisionObject = r.m_collisionObject;
        // Lowering this bound is what lets later candidates be dropped: the exact tests compare
        // against it and report nothing at or beyond it.
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

// The sweep counterpart of RayCollector, with the same two modes. It also keeps the sphere's start
// and radius, so that it can tell a sphere touching a collider at the start from one already
// inside it.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
    const PhysicsWorld::Impl& W;
    const QueryFilter& Filter;
    int IgnoreBody;
    std::vector<Hit>* All;
    btVector3 Start;
    float Radius;
    Hit Best{-1, 1.0f, {0, 0, 0}, {0, 0, 0}};

    SweepCollector(const PhysicsWorld::Impl& w, const QueryFilter& filter, int ignoreBody, std::vector<Hit>* all,
                   const btVector3& start, float radius)
        : W(w), Filter(filter), IgnoreBody(ignoreBody), All(all), Start(start), Radius(radius) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override { return W.Accepts(proxy, Filter, IgnoreBody); }

    // Bullet reports a sphere that starts inside a collider as a hit at the start; it is not one.
    bool StartsInside(const btCollisionObject* object, int child) const {
        // Brings the sphere's centre into the shape's own frame and measures its distance to the
        // surface. With radius 0.5 the limit is 0.499: a distance of 0.4995 is mere contact and
        // stays a hit, while 0.3 counts as starting inside.
        btTransform frame = object->getWorldTransform();
        const btCollisionShape* shape = object->getCollisionShape();
        if (shape->isCompound()) {
            // The child index is used unchecked here. That holds because addSingleResult calls
            // ColliderOf first and leaves when the index is out of range.
            frame = frame * static_cast<const btCompoundShape*>(shape)->getChildTransform(child);
            shape = static_cast<const btCompoundShape*>(shape)->getChildShape(child);
        }
        return SurfaceDistance(*shape, frame.invXform(Start), Radius) < Radius - kStartInsideTolerance;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        int collider = W.ColliderOf(r.m_hitCollisionObject, child);
        if (collider < 0 || !((1u << W.Colliders[collider].Desc.Layer) & Filter.LayerMask)) return m_closestHitFraction;
        // The distance measurement is made just for hits in the first ten-thousandth of the cast,
        // which is 0.01 units on a cast of 100. A dropped hit leaves the fraction alone, so the
        // sweep goes on to what lies beyond.
        if (r.m_hitFraction <= 1e-4f && StartsInside(r.m_hitCollisionObject, child)) return m_closestHitFraction;
        btVector3 normal = normalInWorldSpace
                               ? r.m_hitNormalLocal
                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (All) {
            // Despite the field's name, the exact sweep passes a world-space point here, and the
            // point goes into the final result without a further transform.
            All->push_back({collider, r.m_hitFraction, normal, r.m_hitPointLocal});
            return m_closestHitFraction;
        }
        if (Best.Collider >= 0 && r.m_hitFraction >= Best.Fraction) return m_closestHitFraction;
        Best = {collider, r.m_hitFraction, normal, r.m_hitPointLocal};
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

}  // namespace

namespace {

// A walk of the broadphase along a ray (widened by a shape's bounds for sweeps), as Bullet's rayTest
// and convexSweepTest make it: it stops once a hit at the very start is found and hands each
// candidate the result callback accepts to Visit.
template <class Result>
struct BroadphaseWalk : btBroadphaseRayCallback {
    Result& Out;

    BroadphaseWalk(const btVector3& unit, float length, Result& out) : Out(out) {
        for (int i = 0; i < 3; ++i) {
            // An axis the ray does not move along gets a huge inverse instead of a division by
            // zero, which is the convention Bullet's box tests expect.
            m_rayDirectionInverse[i] = unit[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / unit[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        // The direction has unit length, so distances along the walk are in world units and the
        // limit is simply the cast length.
        m_lambda_max = length;
    }

    bool process(const btBroadphaseProxy* proxy) final {
        // Nothing can be nearer than fraction 0, so the remaining candidates are skipped.
        // Collectors that gather every hit leave the fraction at 1 and do not stop here.
        if (Out.m_closestHitFraction == 0.0f) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (Out.needsCollision(object->getBroadphaseHandle()))
            Visit(object, *object->getCollisionShape(), object->getWorldTransform());
        return true;
    }

    virtual void Visit(btCollisionObject* object, const btCollisionShape& shape, const btTransform& frame) = 0;
};

// Compounds with more parts than this keep Bullet's own ray test and sweep, which cull parts by their bounds.
constexpr int kMaxExactParts = 8;

// Whether every part of a compound is a box, sphere or capsule, and there are few of them.
bool HasExactParts(const btCompoundShape& compound) {
    // Checking the count first bounds the loop below, which runs for each compound visited. Eight
    // parts still qualify and nine do not. A compound without parts passes, and the callers' loops
    // then do nothing.
    if (compound.getNumChildShapes() > kMaxExactParts) return false;
    for (int i = 0; i < compound.getNumChildShapes(); ++i)
        if (!HasExactSphereSweep(*compound.getChildShape(i))) return false;
    return true;
}

// The walk of btCollisionWorld::rayTest, with boxes, spheres and capsules (alone or as the few parts of
// a compound) answered exactly: a slab test for boxes, the closed-form sweep of a point for the round
// shapes. Bullet casts a point with GJK, which costs microseconds against the city's slabs and stops
// short of a big box's face or hits a capsule the ray passes millimetres clear of.
struct ExactRay : BroadphaseWalk<btCollisionWorld::RayResultCallback> {
    // FromFrame and ToFrame are initialised from From and To. Members are initialised in
    // declaration order, so From and To must stay declared ahead of them.
    btVector3 From, To, Dir;
    float Length;
    btTransform FromFrame, ToFrame;

    ExactRay(const btVector3& from, const btVector3& unit, float length, btCollisionWorld::RayResultCallback& result)
        : BroadphaseWalk(unit, length, result), From(from), To(from + unit * length), Dir(unit), Length(length),
          FromFrame(btMatrix3x3::getIdentity(), From), ToFrame(btMatrix3x3::getIdentity(), To) {}

    // Wraps an exact hit in Bullet's result type so that the collector handles both sources alike.
    // The normal must already be in world space. info lives on this stack frame, so the collector
    // may read it during the call but must not keep its address.
    void Report(btCollisionObject* object, int part, const btVector3& normal, float fraction) {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = part;
        btCollisionWorld::LocalRayResult hit(object, part >= 0 ? &info : nullptr, normal, fraction);
        Out.addSingleResult(hit, true);
    }

    // Tests one shape, alone or as a compound part, by moving the ray into the shape's frame. part
    // is -1 for a lone shape. Fractions need no conversion back, because a rigid transform keeps
    // lengths.
    void Test(btCollisionObject* object, const btCollisionShape& shape, const btTransform& frame, int part) {
        const btVector3 localFrom = frame.invXform(From);
        if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE) {
            const btVector3 localTo = frame.invXform(To);
            const btVector3 half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            // A ray that starts inside reports nothing, as Bullet's convex cast does.
            if (btOutcode(localFrom, half) == 0) return;
            // btRayAabb reads this as the farthest fraction allowed and overwrites it with the
            // entry fraction. For a half extent of 1 and a ray from x = -5 to x = 5, it becomes (5
            // - 1) / 10 = 0.4.
            btScalar fraction = Out.m_closestHitFraction;
            btVector3 normal;
            if (!btRayAabb(localFrom, localTo, -half, half, fraction, normal) || !(fraction < Out.m_closestHitFraction))
                return;
            // btRayAabb gives the entered face's normal pointing into the box.
            Report(object, part, frame.getBasis() * -normal, fraction);
            return;
        }
        // Nor one that starts on a round surface, to within rounding (an eye at the top of its own capsule).
        if (SurfaceDistance(shape, localFrom, 0.0f) <= kOnSurface) return;
        SphereSweepHit h;
        // The transpose of a rotation is its inverse, so this turns the direction into the shape's
        // frame without moving it. Radius 0 makes the sweep a ray.
        if (!SweepSphere(shape, localFrom, frame.getBasis().transpose() * Dir, Length, 0.0f, h)) return;
        // Length is above zero here, since PrepareCast refuses anything else. A hit 20 units along
        // a 50 unit ray gives 0.4, the same scale Bullet's fractions use.
        const float fraction = h.Distance / Length;
        if (fraction < Out.m_closestHitFraction) Report(object, part, frame.getBasis() * h.Normal, fraction);
    }

    void Visit(btCollisionObject* object, const btCollisionShape& shape, const btTransform& frame) override {
        if (HasExactSphereSweep(shape)) {
            Test(object, shape, frame, -1);
            return;
        }
        if (shape.isCompound() && HasExactParts(static_cast<const btCompoundShape&>(shape))) {
            const auto& compound = static_cast<const btCompoundShape&>(shape);
            for (int i = 0; i < compound.getNumChildShapes(); ++i)
                Test(object, *compound.getChildShape(i), frame * compound.getChildTransform(i), i);
            return;
        }
        // Other shapes, and compounds that are too large or hold another kind of part, go to
        // Bullet. It reports to the same collector over the same end points, so its hits compare
        // directly with the exact ones.
        btCollisionWorld::rayTestSingle(FromFrame, ToFrame, object, &shape, frame, Out);
    }
};

// The walk of btCollisionWorld::convexSweepTest for a sphere, with boxes, spheres and capsules (alone
// or as the few parts of a compound) swept in closed form; other shapes go to Bullet's own sweep.
struct ExactSphereSweep : BroadphaseWalk<btCollisionWorld::ConvexResultCallback> {
    // Held by reference, so the shape must outlive the sweep. Bullet's sweep uses this shape while
    // the closed-form one uses Radius, so both must describe the same sphere.
    const btConvexShape& Cast;
    btVector3 From, Dir;
    float Length, Radius;
    btTransform FromFrame, ToFrame;

    ExactSphereSweep(const btConvexShape& cast, const btVector3& from, const btVector3& unit, float length,
                     float radius, btCollisionWorld::ConvexResultCallback& result)
        : BroadphaseWalk(unit, length, result), Cast(cast), From(from), Dir(unit), Length(length), Radius(radius),
          FromFrame(btMatrix3x3::getIdentity(), from), ToFrame(btMatrix3x3::getIdentity(), from + unit * length) {}

    // Sweeps the sphere against one shape in that shape's frame. Unlike the ray version it does
    // not look for a start inside the shape, because SweepCollector makes that check when the hit
    // arrives.
    void Test(const btCollisionObject* object, const btCollisionShape& shape, const btTransform& frame, int part) {
        SphereSweepHit h;
        if (!SweepSphere(shape, frame.invXform(From), frame.getBasis().transpose() * Dir, Length, Radius, h)) return;
        // A cast of zero length has no fraction to compute, so a hit there counts as being at the
        // start.
        const float fraction = Length > 0.0f ? h.Distance / Length : 0.0f;
        if (!(fraction < Out.m_closestHitFraction)) return;
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = part;
        // The normal is only rotated, while the contact point takes the full transform,
        // translation included.
        btCollisionWorld::LocalConvexResult hit(object, part >= 0 ? &info : nullptr, frame.getBasis() * h.Normal,
                                                frame * h.Point, fraction);
        Out.addSingleResult(hit, true);
    }

    void Visit(btCollisionObject* object, const btCollisionShape& shape, const btTransform& frame) override {
        if (HasExactSphereSweep(shape)) {
            Test(object, shape, frame, -1);
            return;
        }
        if (shape.isCompound() && HasExactParts(static_cast<const btCompoundShape&>(shape))) {
            const auto& compound = static_cast<const btCompoundShape&>(shape);
            for (int i = 0; i < compound.getNumChildShapes(); ++i)
                Test(object, *compound.getChildShape(i), frame * compound.getChildTransform(i), i);
            return;
        }
        btCollisionWorld::objectQuerySingle(&Cast, FromFrame, ToFrame, object, &shape, frame, Out, 0.0f);
    }
};

// Walks the grid where it is short enough (closest-hit casts only: a cast that reports every hit
// keeps the tree's order), else the tree.
void Walk(const PhysicsWorld::Impl& w, const btVector3& from, const btVector3& to, btBroadphaseRayCallback& walk,
          const btVector3& reach, bool grid) {
    // RayTestGrid returns false when it does not answer the walk, and the tree then does. With
    // grid false it is not called at all. reach is the half size added around the ray: zero for
    // rays, the radius for spheres.
    if (!grid || !w.Broadphase->RayTestGrid(from, to, walk, -reach, reach)) w.Broadphase->rayTest(from, to, walk, -reach, reach);
}

void SweepSphere(const PhysicsWorld::Impl& w, const btVector3& from, const btVector3& unit, float length, float radius,
                 btCollisionWorld::ConvexResultCallback& result, bool grid) {
    // This sphere belongs to the world and is reused by each single cast, so its radius must be
    // set before the walk and stay unchanged until the walk ends.
    w.QuerySphere.setUnscaledRadius(radius);
    ExactSphereSweep walk(w.QuerySphere, from, unit, length, radius, result);
    Walk(w, from, from + unit * length, walk, btVector3(radius, radius, radius), grid);
}

// One walk for several sweeps along the same ray: the walk is widened by the largest sphere, so it
// meets every leaf each smaller sweep's own walk would meet, in the same order.
struct SharedSweepWalk : btBroadphaseRayCallback {
    std::span<ExactSphereSweep*> Sweeps;

    SharedSweepWalk(const btVector3& unit, float length, std::span<ExactSphereSweep*> sweeps) : Sweeps(sweeps) {
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = unit[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / unit[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        m_lambda_max = length;
    }

    // Each sweep keeps its own filter and nearest hit, and one that has reached fraction 0 is
    // passed over while the others carry on. The result turns false when none is left open, so one
    // finished sweep out of three does not end the walk.
    bool process(const btBroadphaseProxy* proxy) final {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        bool open = false;
        for (ExactSphereSweep* sweep : Sweeps) {
            if (sweep->Out.m_closestHitFraction == 0.0f) continue;
            open = true;
            if (sweep->Out.needsCollision(object->getBroadphaseHandle()))
                sweep->Visit(object, *object->getCollisionShape(), object->getWorldTransform());
        }
        return open;
    }
};

// Builds the public result. The point is passed in because rays interpolate it from the fraction
// while sweeps already have a contact point. The collider index is paired with its slot's current
// generation to form the handle.
RaycastHit MakeHit(const PhysicsWorld::Impl& w, const Hit& h, const btVector3& point, float distance) {
    const ColliderSlot& c = w.Colliders[h.Collider];
    RaycastHit out;
    out.Point = FromBt(point);
    // Normalising a near-zero vector would divide by almost nothing, so such a normal is passed on
    // as it is.
    out.Normal = FromBt(h.Normal.fuzzyZero() ? h.Normal : h.Normal.normalized());
    out.Distance = distance;
    out.Collider = {static_cast<uint32_t>(h.Collider), c.Generation};
    out.ColliderUserData = c.Desc.UserData;
    out.Body = w.BodyHandleOf(c.Body);
    out.BodyUserData = w.BodyUserDataOf(c.Body);
    out.Trigger = c.Desc.Trigger;
    return out;
}

// Maps a body that has no slot to -1, which Accepts reads as ignoring nobody.
int IgnoreSlot(const PhysicsWorld::Impl& w, BodyHandle body) {
    uint32_t slot = w.BodySlotOf(body);
    return slot == kNoSlot ? -1 : static_cast<int>(slot);
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                const QueryFilter& filter) const {
    const Impl& w = *m_Impl;
    btVector3 unit;
    if (!PrepareCast(direction, maxDistance, unit)) return std::nullopt;
    // The end point has to be computed after PrepareCast, which may have shortened maxDistance.
    const btVector3 from = ToBt(origin), to = from + unit * maxDistance;
    RayCollector collector(w, filter, IgnoreSlot(w, filter.IgnoreBody), nullptr);
    ExactRay walk(from, unit, maxDistance, collector);
    Walk(w, from, to, walk, btVector3(0, 0, 0), true);
    if (collector.Best.Collider < 0) return std::nullopt;
    const float f = collector.Best.Fraction;
    // With a distance of 200 and a fraction of 0.25, the point lies a quarter of the way along the
    // ray and the reported distance is 50.
    return MakeHit(w, collector.Best, from.lerp(to, f), f * maxDistance);
}

void PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                              std::vector<RaycastHit>& out, const QueryFilter& filter) const {
    const Impl& w = *m_Impl;
    // Cleared before the early return, so a refused cast leaves an empty list and not the previous
    // answers.
    out.clear();
    btVector3 unit;
    if (!PrepareCast(direction, maxDistance, unit)) return;
    const btVector3 from = ToBt(origin), to = from + unit * maxDistance;
    std::vector<Hit> hits;
    RayCollector collector(w, filter, IgnoreSlot(w, filter.IgnoreBody), &hits);
    ExactRay walk(from, unit, maxDistance, collector);
    w.Broadphase->rayTest(from, to, walk);
    // A mesh can report several triangles along one ray. This leaves one hit per collider, nearest
    // first, while compound parts with different colliders stay separate.
    Deduplicate(hits);
    out.reserve(hits.size());
    for (const Hit& h : hits) out.push_back(MakeHit(w, h, from.lerp(to, h.Fraction), h.Fraction * maxDistance));
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 const QueryFilter& filter) const {
    std::vector<RaycastHit> out;
    RaycastAll(origin, direction, maxDistance, out, filter);
    return out;
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                                                   float maxDistance, const QueryFilter& filter) const {
    const Impl& w = *m_Impl;
    btVector3 unit;
    if (!(radius > 0.0f) || !PrepareCast(direction, maxDistance, unit)) return std::nullopt;
    const btVector3 from = ToBt(origin);
    SweepCollector collector(w, filter, IgnoreSlot(w, filter.IgnoreBody), nullptr, from, radius);
    SweepSphere(w, from, unit, maxDistance, radius, collector, true);
    if (collector.Best.Collider < 0) return std::nullopt;
    // The distance is how far the centre travelled, while the point is where the surfaces meet. A
    // sphere of radius 0.5 moving straight at a wall 10 away reports 9.5, with its point on the
    // wall.
    return MakeHit(w, collector.Best, collector.Best.Point, collector.Best.Fraction * maxDistance);
}

// Answers several sphere casts that share an origin, direction and length with a single broadphase
// walk. out[i] belongs to queries[i], and entries of out past the last query are left untouched.
void PhysicsWorld::SphereCasts(const Vector3& origin, const Vector3& direction, float maxDistance,
                               std::span<const SphereCastQuery> queries,
                               std::span<std::optional<RaycastHit>> out) const {
    if (queries.size() > static_cast<size_t>(kMaxSphereCasts))
        throw std::invalid_argument("physics: at most " + std::to_string(kMaxSphereCasts) + " sphere casts share a walk");
    if (out.size() < queries.size()) throw std::invalid_argument("physics: fewer answers than sphere casts");
    // Done before PrepareCast can return early, so old answers do not survive a refused cast.
    for (size_t i = 0; i < queries.size(); ++i) out[i].reset();
    const Impl& w = *m_Impl;
    btVector3 unit;
    if (!PrepareCast(direction, maxDistance, unit)) return;
    const btVector3 from = ToBt(origin);
    // Each sweep refers to its own shape and collector, so these must not move once built. Fixed
    // arrays guarantee that, and optional delays construction until a query proves usable.
    // Separate spheres are needed because the radii are in use at the same time.
    std::optional<btSphereShape> shapes[kMaxSphereCasts];
    std::optional<SweepCollector> collectors[kMaxSphereCasts];
    std::optional<ExactSphereSweep> sweeps[kMaxSphereCasts];
    ExactSphereSweep* walking[kMaxSphereCasts];
    int count = 0;
    float widest = 0.0f;
    // Maps the packed position of a sweep back to its query. Radii 0.5, 0 and 1 give two sweeps
    // with index 0 and 2 and widest 1, and out[1] stays empty.
    int index[kMaxSphereCasts];
    for (size_t i = 0; i < queries.size(); ++i) {
        const SphereCastQuery& q = queries[i];
        if (!(q.Radius > 0.0f)) continue;  // as SphereCast: no sphere, no hit
        shapes[count].emplace(q.Radius);
        collectors[count].emplace(w, q.Filter, IgnoreSlot(w, q.Filter.IgnoreBody), nullptr, from, q.Radius);
        // Built last, because it takes references to the shape and collector made just above.
        sweeps[count].emplace(*shapes[count], from, unit, maxDistance, q.Radius, *collectors[count]);
        walking[count] = &*sweeps[count];
        index[count] = static_cast<int>(i);
        widest = std::max(widest, q.Radius);
        ++count;
    }
    if (count == 0) return;
    SharedSweepWalk walk(unit, maxDistance, std::span<ExactSphereSweep*>(walking, static_cast<size_t>(count)));
    // Widening by the largest radius serves the smaller sweeps too. They may be offered extra
    // candidates, which their own tests then turn down.
    const btVector3 reach(widest, widest, widest);
    Walk(w, from, from + unit * maxDistance, walk, reach, true);
    for (int k = 0; k < count; ++k) {
        const Hit& best = collectors[k]->Best;
        if (best.Collider >= 0) out[static_cast<size_t>(index[k])] = MakeHit(w, best, best.Point, best.Fraction * maxDistance);
    }
}

std::vector<RaycastHit> PhysicsWorld::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                                    float maxDistance, const QueryFilter& filter) const {
    const Impl& w = *m_Impl;
    std::vector<RaycastHit> out;
    btVector3 unit;
    if (!(radius > 0.0f) || !PrepareCast(direction, maxDistance, unit)) return out;
    const btVector3 from = ToBt(origin);
    std::vector<Hit> hits;
    SweepCollector collector(w, filter, IgnoreSlot(w, filter.IgnoreBody), &hits, from, radius);
    // Passing false keeps this on the tree, as RaycastAll does, because the collector gathers
    // every hit.
    SweepSphere(w, from, unit, maxDistance, radius, collector, false);
    Deduplicate(hits);
    out.reserve(hits.size());
    for (const Hit& h : hits) out.push_back(MakeHit(w, h, h.Point, h.Fraction * maxDistance));
    return out;
}

namespace {

// Visits broadphase candidates and tests each collider exactly against the sphere.
struct OverlapCollector : btBroadphaseAabbCallback {
    const PhysicsWorld::Impl& W;
    const QueryFilter& Filter;
    int IgnoreBody;
    btVector3 Center;
    float Radius;
    std::vector<OverlapHit>* Out;
    bool Found = false;

    OverlapCollector(const PhysicsWorld::Impl& w, const QueryFilter& filter, int ignoreBody, const btVector3& center,
                     float radius, std::vector<OverlapHit>* out)
        : W(w), Filter(filter), IgnoreBody(ignoreBody), Center(center), Radius(radius), Out(out) {}

    // Takes the collider index straight from the shape, since the caller has already picked out
    // the compound part. Overlapping parts of one body are therefore listed separately.
    void Test(const btCollisionShape& shape, const btTransform& frame) {
        int collider = shape.getUserIndex();
        if (collider < 0) return;
        const ColliderSlot& c = W.Colliders[collider];
        if (!((1u << c.Desc.Layer) & Filter.LayerMask)) return;
        // Exact contact counts as an overlap: at radius 0.5 a surface 0.5 away is kept. This also
        // settles candidates whose bounds meet the sphere's box near a corner but whose surface is
        // out of reach.
        if (SurfaceDistance(shape, frame.invXform(Center), Radius) > Radius) return;
        Found = true;
        if (!Out) return;
        OverlapHit hit;
        hit.Collider = {static_cast<uint32_t>(collider), c.Generation};
        hit.ColliderUserData = c.Desc.UserData;
        hit.Body = W.BodyHandleOf(c.Body);
        hit.BodyUserData = W.BodyUserDataOf(c.Body);
        hit.Trigger = c.Desc.Trigger;
        Out->push_back(hit);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        // Once a yes-or-no query has its answer, later candidates are passed over here without
        // touching their shapes.
        if ((Found && !Out) || !W.Accepts(proxy, Filter, IgnoreBody)) return true;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const btCollisionShape* shape = object->getCollisionShape();
        const btTransform& frame = object->getWorldTransform();
        if (shape->isCompound()) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                Test(*compound->getChildShape(i), frame * compound->getChildTransform(i));
        } else {
            Test(*shape, frame);
        }
        return true;
    }
};

}  // namespace

void PhysicsWorld::OverlapSphere(const Vector3& center, float radius, std::vector<OverlapHit>& out,
                                 const QueryFilter& filter) const {
    const Impl& w = *m_Impl;
    out.clear();
    // Zero is allowed, unlike in the sphere casts, and tests a single point. Negative, NaN and
    // infinite radii give an empty list.
    if (!(radius >= 0.0f) || !std::isfinite(radius)) return;
    const btVector3 c = ToBt(center), reach(radius, radius, radius);
    OverlapCollector collector(w, filter, IgnoreSlot(w, filter.IgnoreBody), c, radius, &out);
    // The broadphase is asked with the box around the sphere, and the collector does the exact
    // test. Hits arrive in broadphase order and are not sorted by distance.
    w.Broadphase->aabbTest(c - reach, c + reach, collector);
}

std::vector<OverlapHit> PhysicsWorld::OverlapSphere(const Vector3& center, float radius,
                                                    const QueryFilter& filter) const {
    std::vector<OverlapHit> out;
    OverlapSphere(center, radius, out, filter);
    return out;
}

bool PhysicsWorld::CheckSphere(const Vector3& center, float radius, const QueryFilter& filter) const {
    const Impl& w = *m_Impl;
    if (!(radius >= 0.0f) || !std::isfinite(radius)) return false;
    const btVector3 c = ToBt(center), reach(radius, radius, radius);
    // Passing no output list lets the collector stop testing objects after the first one that
    // overlaps, so this costs less than asking OverlapSphere whether its list is empty.
    OverlapCollector collector(w, filter, IgnoreSlot(w, filter.IgnoreBody), c, radius, nullptr);
    w.Broadphase->aabbTest(c - reach, c + reach, collector);
    return collector.Found;
}

}  // namespace engine
