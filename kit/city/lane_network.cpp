/*
 * Joins separate one-way lanes into a network and lays a smooth route through it for a car. Build
 * finds the crossings by the nearness of lane points and lists the ways on from each point, so it
 * has to come before any query. A route starts on a lane, and Extend adds lane points and rounded
 * turns until enough lies ahead, noting the junctions on the way. Advance moves the car's place
 * along that polyline and drops what is far behind. Crossings are reserved through the network,
 * separately from the routes.
 */
#include "kit/city/lane_network.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "kit/character/ground_plane.h"

namespace kit {

using engine::Vector3;

namespace {

// Points closer than a micrometre give Forward, so nothing is divided by zero and callers get a
// unit vector either way.
Vector3 FlatDirection(const Vector3& from, const Vector3& to) {
    Vector3 d = Flat(to - from);
    float m = d.Magnitude();
    return m > 1e-6f ? d / m : Vector3::Forward();
}

// z component of the cross product in the ground plane: negative when b turns right of a
// (x right, z forward).
float Cross2(const Vector3& a, const Vector3& b) { return a.x * b.z - a.z * b.x; }

// Both inputs must be unit vectors; the limit 0.7 then lies near 45 degrees. From +z onto +x the
// dot is 0 and Cross2 is 0 * 0 - 1 * 1 = -1, a right turn.
LaneTurn Classify(const Vector3& in, const Vector3& out) {
    float dot = Vector3::Dot(in, out);
    if (dot > 0.7f) return LaneTurn::Straight;
    if (dot < -0.7f) return LaneTurn::UTurn;
    return Cross2(in, out) < 0 ? LaneTurn::Right : LaneTurn::Left;
}

struct UnionFind {
    std::vector<int> parent;
    explicit UnionFind(int n) : parent(static_cast<std::size_t>(n)) { std::iota(parent.begin(), parent.end(), 0); }
    int Find(int i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    }
    void Join(int a, int b) { parent[Find(a)] = Find(b); }
};

const std::vector<LaneExit> kNoExits;

}  // namespace

// --- LaneNetwork --------------------------------------------------------------------------------

void LaneNetwork::Build(std::vector<CityLane> lanes, float crossingRadius) {
    // Everything derived from the old lanes is rebuilt and reservations are dropped, so lane,
    // point and crossing numbers kept from before no longer apply.
    m_Lanes = std::move(lanes);
    m_CrossingRadius = crossingRadius;
    const int n = LaneCount();
    m_Along.assign(n, {});
    m_Exits.assign(n, {});
    m_Crossing.assign(n, {});
    m_CrossingCenters.clear();
    m_Holders.clear();

    std::vector<int> first(n + 1, 0);  // global index of each lane's first point
    for (int l = 0; l < n; ++l) {
        const auto& pts = m_Lanes[l].Points;
        first[l + 1] = first[l] + static_cast<int>(pts.size());
        auto& along = m_Along[l];
        along.resize(pts.size());
        for (std::size_t i = 0; i < pts.size(); ++i)
            along[i] = i == 0 ? 0.0f : along[i - 1] + Flat(pts[i] - pts[i - 1]).Magnitude();
        m_Exits[l].assign(pts.size(), {});
        m_Crossing[l].assign(pts.size(), -1);
    }

    // Crossings: points of different drivable lanes that come close are one junction.
    const float r2 = crossingRadius * crossingRadius;
    // Nearness chains: with lanes 2.5 m off the road centres and a radius of 4, the two lanes of a
    // road are 5 m apart, but both are 3.54 m from a crossing lane's point, so all become one
    // junction.
    UnionFind sets(first[n]);
    std::vector<bool> shared(static_cast<std::size_t>(first[n]), false);
    for (int a = 0; a < n; ++a) {
        if (!Drivable(a)) continue;
        for (int b = a + 1; b < n; ++b) {
            if (!Drivable(b)) continue;
            const auto& pa = m_Lanes[a].Points;
            const auto& pb = m_Lanes[b].Points;
            for (std::size_t i = 0; i < pa.size(); ++i)
                for (std::size_t k = 0; k < pb.size(); ++k)
                    if (Flat(pa[i] - pb[k]).SqrMagnitude() <= r2) {
                        sets.Join(first[a] + static_cast<int>(i), first[b] + static_cast<int>(k));
                        shared[first[a] + i] = shared[first[b] + k] = true;
                    }
        }
    }
    // Junctions are numbered from 0 in order of lane and point, and their points are summed to be
    // averaged into centres. A number is given out only with a first member, so the division below
    // never meets zero.
    std::vector<int> idOfRoot(static_cast<std::size_t>(first[n]), -1);
    std::vector<int> members;
    for (int l = 0; l < n; ++l)
        for (std::size_t i = 0; i < m_Lanes[l].Points.size(); ++i) {
            int g = first[l] + static_cast<int>(i);
            if (!shared[g]) continue;
            int root = sets.Find(g);
            if (idOfRoot[root] < 0) {
                idOfRoot[root] = CrossingCount();
                m_CrossingCenters.push_back(Vector3::Zero());
                members.push_back(0);
            }
            int id = idOfRoot[root];
            m_Crossing[l][i] = id;
            m_CrossingCenters[id] += m_Lanes[l].Points[i];
            ++members[id];
        }
    for (int c = 0; c < CrossingCount(); ++c) m_CrossingCenters[c] /= static_cast<float>(members[c]);
    m_Holders.assign(m_CrossingCenters.size(), nullptr);

    // Ways on from each point: along the lane, then onto every other lane met there.
    for (int l = 0; l < n; ++l) {
        if (!Drivable(l)) continue;
        const auto& pts = m_Lanes[l].Points;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            auto& exits = m_Exits[l][i];
            if (i + 1 < pts.size()) exits.push_back({l, static_cast<int>(i), LaneTurn::Straight});
            const Vector3 in = Direction(l, i == 0 ? 0 : static_cast<int>(i) - 1);
            for (int o = 0; o < n; ++o) {
                if (o == l || !Drivable(o)) continue;
                const auto& po = m_Lanes[o].Points;
                int best = -1;
                float bestD = r2;
                // The last point of a lane is left out because no segment leads on from it, and a
                // route entering there could not continue.
                for (std::size_t k = 0; k + 1 < po.size(); ++k) {
                    float d = Flat(po[k] - pts[i]).SqrMagnitude();
                    if (d <= bestD) bestD = d, best = static_cast<int>(k);
                }
                if (best >= 0) exits.push_back({o, best, Classify(in, Direction(o, best))});
            }
            // U-turns go last; the stable sort keeps the lane itself first and the others in lane
            // order.
            std::stable_sort(exits.begin(), exits.end(), [](const LaneExit& a, const LaneExit& b) {
                return (a.Turn == LaneTurn::UTurn) < (b.Turn == LaneTurn::UTurn);
            });
        }
    }
}

// Callers use this as the guard before they touch a segment: a lane needs two points to have a
// direction.
bool LaneNetwork::Drivable(int lane) const {
    return lane >= 0 && lane < LaneCount() && m_Lanes[lane].Points.size() >= 2;
}

float LaneNetwork::Length(int lane) const {
    return Drivable(lane) ? m_Along[lane].back() : 0.0f;
}

Vector3 LaneNetwork::Direction(int lane, int segment) const {
    const auto& pts = m_Lanes[lane].Points;
    segment = std::clamp(segment, 0, static_cast<int>(pts.size()) - 2);
    return FlatDirection(pts[segment], pts[segment + 1]);
}

LaneSpot LaneNetwork::At(int lane, float along) const {
    LaneSpot spot;
    if (!Drivable(lane)) return spot;
    const auto& pts = m_Lanes[lane].Points;
    const auto& cum = m_Along[lane];
    along = std::clamp(along, 0.0f, cum.back());
    // With cum 0, 50, 100 a distance of 50 gives segment 1, the one that starts there; 100 gives
    // 2, which the clamp brings back to 1 with t = 1.
    int seg = static_cast<int>(std::upper_bound(cum.begin(), cum.end(), along) - cum.begin()) - 1;
    seg = std::clamp(seg, 0, static_cast<int>(pts.size()) - 2);
    float len = cum[seg + 1] - cum[seg];
    float t = len > 1e-6f ? (along - cum[seg]) / len : 0.0f;
    spot.Lane = lane;
    spot.Segment = seg;
    spot.Along = along;
    spot.Point = Vector3::LerpUnclamped(pts[seg], pts[seg + 1], t);
    return spot;
}

const std::vector<LaneExit>& LaneNetwork::Exits(int lane, int point) const {
    if (lane < 0 || lane >= LaneCount() || point < 0 || point >= static_cast<int>(m_Exits[lane].size())) return kNoExits;
    return m_Exits[lane][point];
}

int LaneNetwork::CrossingOf(int lane, int point) const {
    if (lane < 0 || lane >= LaneCount() || point < 0 || point >= static_cast<int>(m_Crossing[lane].size())) return -1;
    return m_Crossing[lane][point];
}

// Compares squared distances in the ground plane, ignoring height, and leaves the root and the
// interpolation to the one winner. On a tie the earlier lane and segment win.
LaneSpot LaneNetwork::Nearest(const Vector3& position) const {
    LaneSpot best;
    float bestD2 = INFINITY, bestT = 0;
    for (int l = 0; l < LaneCount(); ++l) {
        if (!Drivable(l)) continue;
        const auto& pts = m_Lanes[l].Points;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            // Plain floats: this runs over every segment of the city.
            const float ax = pts[i].x, az = pts[i].z;
            const float dx = pts[i + 1].x - ax, dz = pts[i + 1].z - az;
            const float px = position.x - ax, pz = position.z - az;
            const float len2 = dx * dx + dz * dz;
            const float t = len2 > 1e-9f ? std::clamp((px * dx + pz * dz) / len2, 0.0f, 1.0f) : 0.0f;
            const float ex = px - t * dx, ez = pz - t * dz;
            const float d2 = ex * ex + ez * ez;
            if (d2 < bestD2) {
                bestD2 = d2;
                bestT = t;
                best.Lane = l;
                best.Segment = static_cast<int>(i);
            }
        }
    }
    if (best.Lane < 0) {
        best.Distance = INFINITY;
        return best;
    }
    const auto& pts = m_Lanes[best.Lane].Points;
    const auto& along = m_Along[best.Lane];
    best.Point = Vector3::LerpUnclamped(pts[best.Segment], pts[best.Segment + 1], bestT);
    best.Along = along[best.Segment] + bestT * (along[best.Segment + 1] - along[best.Segment]);
    best.Distance = std::sqrt(bestD2);
    return best;
}

// A number out of range, such as the -1 of a point without a crossing, counts as free, so callers
// need no special case. Asking again as the holder succeeds. who is only compared, and must not be
// null because null marks a free crossing.
bool LaneNetwork::TryReserve(int crossing, const void* who) {
    if (crossing < 0 || crossing >= CrossingCount()) return true;
    if (m_Holders[crossing] && m_Holders[crossing] != who) return false;
    m_Holders[crossing] = who;
    return true;
}

// Does nothing unless who holds the crossing, so a late release cannot free it from under another
// holder.
void LaneNetwork::Release(int crossing, const void* who) {
    if (crossing >= 0 && crossing < CrossingCount() && m_Holders[crossing] == who) m_Holders[crossing] = nullptr;
}

const void* LaneNetwork::Holder(int crossing) const {
    return crossing >= 0 && crossing < CrossingCount() ? m_Holders[crossing] : nullptr;
}

// --- LaneRoute ----------------------------------------------------------------------------------

namespace {
// Length of the straight run before and after a corner that the rounded turn replaces [m]. The curve
// comes within a quarter of it of the corner, so a right-angle turn never strays far from its lanes.
constexpr float kFillet = 5.0f;
constexpr int kCurveSamples = 8;
}  // namespace

// Everything is reset first, so a false return leaves the route empty. m_Next is the lane point
// driven towards, the end of the segment on which the start lies.
bool LaneRoute::Start(const LaneNetwork& network, int lane, float along) {
    m_Points.clear();
    m_Cum.clear();
    m_Junctions.clear();
    m_S = 0;
    m_Cursor = 0;
    m_DeadEnd = false;
    if (!network.Drivable(lane)) return false;
    LaneSpot spot = network.At(lane, along);
    m_Lane = lane;
    m_Next = spot.Segment + 1;
    Append(spot.Point);
    return true;
}

void LaneRoute::Append(const Vector3& p) {
    if (!m_Points.empty()) {
        // Points nearer than 0.1 mm are dropped, so no segment has zero length. Height counts in
        // this distance, whereas the network measures lanes flat, so the two scales differ on
        // slopes.
        float d = (p - m_Points.back()).Magnitude();
        if (d < 1e-4f) return;
        m_Cum.push_back(m_Cum.back() + d);
    } else {
        m_Cum.push_back(0.0f);
    }
    m_Points.push_back(p);
}

float LaneRoute::Remaining() const { return m_Cum.empty() ? 0.0f : m_Cum.back() - m_S; }

// Each round settles one lane point: collect the ways on, let pick choose one by index, append the
// straight or curved piece, then aim at the next point. It stops once ahead metres lie beyond the
// current place or no way is left.
void LaneRoute::Extend(const LaneNetwork& network, float ahead, const std::function<int(int)>& pick) {
    struct Way {
        LaneExit exit;
        Vector3 corner;
        float fillet;  // 0: no curve (straight on, or a merge)
    };
    std::vector<Way> ways;
    while (Started() && !m_DeadEnd && Remaining() < ahead) {
        if (!network.Drivable(m_Lane)) {
            m_DeadEnd = true;
            break;
        }
        const auto& lanePts = network.Lanes()[m_Lane].Points;
        const Vector3 c0 = lanePts[m_Next];
        const Vector3 tail = m_Points.back();
        const Vector3 in = network.Direction(m_Lane, m_Next - 1);
        const int crossing = network.CrossingOf(m_Lane, m_Next);

        // The ways on that the route can actually take from where it is.
        ways.clear();
        bool uTurnsOnly = false;
        // U-turns are collected only if the first pass found no other usable way.
        for (int pass = 0; pass < 2 && ways.empty(); ++pass) {
            uTurnsOnly = pass == 1;
            for (const LaneExit& e : network.Exits(m_Lane, m_Next)) {
                if ((e.Turn == LaneTurn::UTurn) != uTurnsOnly) continue;
                if (e.Lane == m_Lane) {
                    ways.push_back({e, c0, 0.0f});
                    continue;
                }
                const auto& outPts = network.Lanes()[e.Lane].Points;
                const Vector3 q = outPts[e.Point];
                const Vector3 out = network.Direction(e.Lane, e.Point);
                const float denom = Cross2(in, out);
                // The cross product of unit vectors is the sine of the angle between them, so 0.2
                // is about 11.5 degrees; nearer to parallel, the lines may meet too far off to
                // serve as a corner.
                if (std::fabs(denom) < 0.2f) {
                    // Parallel lanes (a merge or a U-turn): drive across to the other lane's point.
                    if (Vector3::Dot(Flat(q - tail), in) > 0.5f) ways.push_back({e, q, 0.0f});
                    continue;
                }
                // Corner where this lane's line meets the other's.
                const float t = Cross2(Flat(q - tail), out) / denom;
                // Heading +z from x 57.5, z 5 onto a lane heading +x at z 52.5 whose point has x
                // 55, t is -47.5 / -1 = 47.5 and the corner lies at x 57.5, z 52.5.
                Vector3 corner = tail + in * t;
                corner.y = 0.5f * (c0.y + q.y);
                const float before = t;
                const float after = Vector3::Dot(Flat(outPts[e.Point + 1] - corner), out);
                // Skips a corner that lies behind or right at the route's end, or that leaves
                // under 1 m to the other lane's next point.
                if (before < 0.5f || after < 1.0f) continue;
                // At most half of the run after the corner is used, which leaves straight road for
                // a turn at the next point.
                ways.push_back({e, corner, std::min({kFillet, before, after * 0.5f})});
            }
        }
        if (ways.empty()) {
            Append(c0);
            if (crossing >= 0) m_Junctions.push_back({crossing, m_Cum.back() - network.CrossingRadius(), m_Cum.back(), m_Cum.back(), m_Cum.back()});
            m_DeadEnd = true;
            break;
        }
        const Way& w = ways[std::clamp(pick(static_cast<int>(ways.size())), 0, static_cast<int>(ways.size()) - 1)];
        const float radius = network.CrossingRadius();
        if (w.fillet <= 0.0f) {
            Append(w.corner);
            const float s = m_Cum.back();
            if (crossing >= 0) m_Junctions.push_back({crossing, s - radius, s + radius, s, s});
        } else {
            const Vector3 out = network.Direction(w.exit.Lane, w.exit.Point);
            const Vector3 a = w.corner - in * w.fillet;
            const Vector3 d = w.corner + out * w.fillet;
            Append(a);
            const float start = m_Cum.back();
            // A quadratic Bezier curve with the corner as control point: it leaves a along in and
            // reaches d along out, so the heading does not jump at either end.
            for (int i = 1; i <= kCurveSamples; ++i) {
                float t = static_cast<float>(i) / kCurveSamples;
                float u = 1 - t;
                Append(a * (u * u) + w.corner * (2 * u * t) + d * (t * t));
            }
            const float end = m_Cum.back();
            // mid stands for the corner as a distance on the route. The junction spans the curve
            // or the crossing radius, whichever reaches further on each side.
            const float mid = start + w.fillet;
            if (crossing >= 0)
                m_Junctions.push_back({crossing, std::min(start, mid - radius), std::max(end, mid + radius), start, end});
        }
        m_Lane = w.exit.Lane;
        m_Next = w.exit.Point + 1;
    }
}

// Walks from the cursor instead of searching the whole route, which is cheap for places near the
// car. Distances beyond either end give the first or last segment; -1 means fewer than two points.
int LaneRoute::SegmentAt(float along) const {
    const int last = static_cast<int>(m_Points.size()) - 2;
    if (last < 0) return -1;
    int i = std::clamp(m_Cursor, 0, last);
    while (i < last && m_Cum[i + 1] < along) ++i;
    while (i > 0 && m_Cum[i] > along) --i;
    return i;
}

Vector3 LaneRoute::PointAt(float along) const {
    if (m_Points.empty()) return Vector3::Zero();
    const int i = SegmentAt(along);
    if (i < 0) return m_Points.front();
    const float len = m_Cum[i + 1] - m_Cum[i];
    const float t = len > 1e-6f ? std::clamp((along - m_Cum[i]) / len, 0.0f, 1.0f) : 0.0f;
    return Vector3::LerpUnclamped(m_Points[i], m_Points[i + 1], t);
}

Vector3 LaneRoute::HeadingAt(float along) const {
    if (m_Points.size() < 2) return Vector3::Forward();
    // A chord across the car turns it smoothly through the curve's samples.
    const float lo = std::max(m_Cum.front(), along - 1.0f);
    const float hi = std::min(m_Cum.back(), along + 1.0f);
    // Near the ends of the route the chord shrinks; at 5 cm or less the segment's own direction is
    // taken instead.
    if (hi - lo > 0.05f) return FlatDirection(PointAt(lo), PointAt(hi));
    const int i = SegmentAt(along);
    return FlatDirection(m_Points[i], m_Points[i + 1]);
}

// Never moves backwards or beyond the laid route, so Extend has to keep ahead of it. The cursor is
// updated before Trim, which measures from it.
void LaneRoute::Advance(float ds) {
    if (m_Points.empty()) return;
    m_S = std::min(m_S + std::max(ds, 0.0f), m_Cum.back());
    m_Cursor = std::max(SegmentAt(m_S), 0);
    Trim();
}

void LaneRoute::PopJunction() {
    if (!m_Junctions.empty()) m_Junctions.erase(m_Junctions.begin());
}

void LaneRoute::Trim() {
    // Drop what lies well behind the car and rebase the distances so they stay small.
    if (m_Cursor < 32) return;
    // At cursor 32 this drops 28 points and keeps 4 behind the car's segment. Points, distances,
    // junctions, place and cursor must shift together, and route distances read before the call no
    // longer fit.
    const int drop = m_Cursor - 4;
    const float base = m_Cum[drop];
    m_Points.erase(m_Points.begin(), m_Points.begin() + drop);
    m_Cum.erase(m_Cum.begin(), m_Cum.begin() + drop);
    for (float& c : m_Cum) c -= base;
    for (Junction& j : m_Junctions) {
        j.Enter -= base;
        j.Leave -= base;
        j.CurveStart -= base;
        j.CurveEnd -= base;
    }
    m_S -= base;
    m_Cursor -= drop;
}

}  // namespace kit
