/*
 * Turns a cover's box into flat geometry and answers position queries from it, and links covers
 * whose ends nearly touch. Enabled covers enter a list kept in their world, and each one searches
 * that list for neighbours when it starts. The queries go through a cached frame that is rebuilt
 * when the transform, box or stand distance differs from the last build. Ends, gaps and the
 * standing line are measured horizontally, while heights come from the box's bounds.
 */
#include "kit/character/cover.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/physics/box_collider.h"

namespace kit {

using engine::Quaternion;
using engine::Vector3;

namespace {

// Every enabled cover of one world; a handful per arena, so a flat list beats a physics query.
struct CoverList {
    // Plain pointers that own nothing: OnDisable has to take a cover out before it goes away.
    std::vector<Cover*> covers;
};

struct Flat {
    float x, z;
};

Flat ToFlat(const Vector3& v) { return {v.x, v.z}; }

float PointSegmentDistance(Flat p, Flat a, Flat b) {
    float vx = b.x - a.x, vz = b.z - a.z;
    float len = vx * vx + vz * vz;
    // Clamping keeps the nearest point on the segment: for p (3, 1) and a segment from (0, 0) to
    // (2, 0), t is 1.5, cut to 1, giving about 1.41. A segment of zero length uses its point a.
    float t = len > 0 ? std::clamp(((p.x - a.x) * vx + (p.z - a.z) * vz) / len, 0.0f, 1.0f) : 0.0f;
    float dx = a.x + vx * t - p.x, dz = a.z + vz * t - p.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The sign tells on which side of the line from o to a the point b lies; 0 means on the line.
float Cross2(Flat o, Flat a, Flat b) { return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x); }

float SegmentDistance(Flat a0, Flat a1, Flat b0, Flat b1) {
    // Crossing segments touch; otherwise the nearest pair involves an end point.
    float d1 = Cross2(a0, a1, b0), d2 = Cross2(a0, a1, b1);
    float d3 = Cross2(b0, b1, a0), d4 = Cross2(b0, b1, a1);
    // Only a proper crossing returns here. Segments that merely touch or overlap along one line
    // have a zero product and get their 0 from the end-point distances below.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0.0f;
    return std::min({PointSegmentDistance(a0, b0, b1), PointSegmentDistance(a1, b0, b1),
                     PointSegmentDistance(b0, a0, a1), PointSegmentDistance(b1, a0, a1)});
}

}  // namespace

// --- CoverFrame --------------------------------------------------------------------------------

CoverFrame CoverFrame::FromBox(const Vector3& position, const Quaternion& rotation, const Vector3& lossyScale,
                               const Vector3& localCenter, const Vector3& size) {
    CoverFrame f;
    Vector3 half = Vector3::Scale(size, lossyScale) * 0.5f;
    // A mirrored (negative) scale would otherwise give negative half extents and turn the ends and
    // faces around.
    half = {std::abs(half.x), std::abs(half.y), std::abs(half.z)};
    f.Center = position + rotation * Vector3::Scale(localCenter, lossyScale);
    Vector3 forward = rotation * Vector3::Forward();
    forward.y = 0;
    f.Forward = forward.Normalized();
    // A box facing straight up or down has no horizontal heading, so world forward stands in.
    if (f.Forward == Vector3::Zero()) f.Forward = Vector3::Forward();
    // A quarter turn of Forward about the vertical: (0, 0, 1) gives (1, 0, 0), and (1, 0, 0) gives
    // (0, 0, -1).
    f.Right = {f.Forward.z, 0, -f.Forward.x};
    f.HalfLength = half.x;
    f.HalfDepth = half.z;
    float lowest = std::numeric_limits<float>::max(), highest = -lowest;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick the signs, so 5 is +x, -y, +z. All corners are needed
        // because a tilted box reaches higher and lower than half.y.
        Vector3 corner{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
        float y = (f.Center + rotation * corner).y;
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
    }
    f.Bottom = lowest;
    f.Top = highest;
    return f;
}

float CoverFrame::Lateral(const Vector3& p) const { return Vector3::Dot(p - Center, Right); }

float CoverFrame::Depth(const Vector3& p) const { return Vector3::Dot(p - Center, Forward); }

Vector3 CoverFrame::StandPoint(float lateral, float y) const {
    Vector3 p = Center + Right * lateral - Forward * (HalfDepth + StandDistance);
    p.y = y;
    return p;
}

float CoverFrame::Yaw() const {
    // Measured from +z towards +x, so facing +x is 90; facing -x comes out as -90 and is wrapped
    // to 270.
    float yaw = std::atan2(Forward.x, Forward.z) * engine::kRad2Deg;
    return yaw < 0 ? yaw + 360.0f : yaw;
}

Vector3 CoverFrame::EndPoint(int side, float height, float beyond) const {
    float s = side < 0 ? -1.0f : 1.0f;
    return StandPoint(s * (HalfLength + beyond), height);
}

int CoverFrame::NearestEnd(const Vector3& point, float inset, Vector3& endPoint) const {
    int side = Lateral(point) < 0 ? -1 : 1;
    // The inset is not limited: with HalfLength 2, 0.6 gives 1.4 and -0.25 gives 2.25, but an
    // inset above 2 would cross to the other half.
    endPoint = StandPoint(static_cast<float>(side) * (HalfLength - inset), 0.0f);
    return side;
}

Vector3 CoverFrame::ClosestPoint(const Vector3& point, float sideRadius, float frontRadius) const {
    // Keeps the clamp range valid when sideRadius exceeds the half length: 3 against 2 gives limit
    // 0, the middle of the cover.
    float limit = std::max(0.0f, HalfLength - sideRadius);
    float lateral = std::clamp(Lateral(point), -limit, limit);
    Vector3 p = Center + Right * lateral - Forward * (HalfDepth + frontRadius);
    p.y = Bottom;
    return p;
}

bool CoverFrame::IsInFront(const Vector3& position, bool oldCover, float keepMargin) const {
    float limit = HalfLength + (oldCover ? keepMargin : 0.0f);
    // A hair inside the back face still counts: characters touch it.
    return std::abs(Lateral(position)) <= limit && BehindBack(position) >= -0.05f;
}

float CoverFrame::EndFaceGap(int side, const CoverFrame& other, int otherSide) const {
    auto face = [](const CoverFrame& f, int s, Flat& a, Flat& b) {
        // An end face seen from above is a segment running from the back face to the front face.
        Vector3 end = f.Center + f.Right * (static_cast<float>(s) * f.HalfLength);
        a = ToFlat(end - f.Forward * f.HalfDepth);
        b = ToFlat(end + f.Forward * f.HalfDepth);
    };
    Flat a0, a1, b0, b1;
    face(*this, side < 0 ? -1 : 1, a0, a1);
    face(other, otherSide < 0 ? -1 : 1, b0, b1);
    return SegmentDistance(a0, a1, b0, b1);
}

// --- Cover -------------------------------------------------------------------------------------

void Cover::OnEnable() { GetWorld().State<CoverList>().covers.push_back(this); }

void Cover::OnDisable() { std::erase(GetWorld().State<CoverList>().covers, this); }

void Cover::Start() { FindAdjacent(); }

std::vector<Cover*> Cover::AllIn(const engine::World& world) {
    const CoverList* list = world.FindState<CoverList>();
    // Returns a copy, so covers can be enabled or disabled while a caller loops over it; a world
    // without a list gives an empty one.
    return list ? list->covers : std::vector<Cover*>{};
}

void Cover::LinkAll(engine::World& world) {
    for (Cover* c : AllIn(world)) c->FindAdjacent();
}

void Cover::FindAdjacent() {
    m_Left.Reset();
    m_Right.Reset();
    const CoverFrame& mine = Frame();
    for (int side : {-1, 1}) {
        Cover* best = nullptr;
        // Starting at the tolerance makes it the largest gap accepted; after that only an equal or
        // smaller gap wins, so on a tie the later cover in the list is taken.
        float bestGap = AdjacentTolerance;
        for (Cover* other : AllIn(GetWorld())) {
            if (other == this) continue;
            const CoverFrame& theirs = other->Frame();
            // Either end of the other cover may be the one that touches, as covers can face
            // different ways.
            float gap = std::min(mine.EndFaceGap(side, theirs, -1), mine.EndFaceGap(side, theirs, 1));
            if (gap <= bestGap) {
                best = other;
                bestGap = gap;
            }
        }
        (side < 0 ? m_Left : m_Right) = best;
    }
}

const CoverFrame& Cover::Frame() const {
    const engine::Transform& t = GetTransform();
    auto* box = GetComponent<engine::BoxCollider>();
    Vector3 center = box ? box->Center : Vector3::Zero();
    Vector3 size = box ? box->Size : Vector3::One();
    std::uint32_t change = t.ChangeCount();
    // The box's fields can be set directly, so their values are compared as well as the
    // transform's change count. The returned reference is to the cached member, which the next
    // rebuild overwrites.
    if (m_FrameValid && change == m_FrameChange && center == m_FrameCenter && size == m_FrameSize &&
        m_FrameStand == StandDistance)
        return m_Frame;
    if (!box && !m_WarnedNoBox) {
        engine::Log().warn("Cover on '{}' has no BoxCollider; using a 1 m box", GetObject()->Name());
        m_WarnedNoBox = true;
    }
    m_Frame = CoverFrame::FromBox(t.Position(), t.Rotation(), t.LossyScale(), center, size);
    // FromBox leaves the default distance in place, so the component's own value must be set after
    // it.
    m_Frame.StandDistance = StandDistance;
    m_FrameChange = change;
    m_FrameCenter = center;
    m_FrameSize = size;
    m_FrameStand = StandDistance;
    m_FrameValid = true;
    return m_Frame;
}

}  // namespace kit
