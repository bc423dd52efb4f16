/*
 * Rebuilds the exact first touch of each cast by brute force over the nearby solids, then holds
 * both answers against it and against each other. Add does all the measuring and only accumulates
 * counts, ranges and example lines, while Report and Explain turn those into table figures and
 * text without changing them. A cast on which the two answers differ is put down to exactly one
 * cause, so the cause counts add up to m_Differ. The causes are tested in a fixed order, and each
 * test relies on the earlier ones having returned.
 */
#include "bench/physics/cast_comparison.h"

#include <cmath>
#include <cstdio>

namespace bench {

using engine::Vector3;
using engine::testing::FirstTouch;
using engine::testing::GapAt;
using engine::testing::ReferenceTouch;

namespace {

// Answers this close along the cast are the same answer.
constexpr double kSame = 1e-3;

// Text beyond 511 characters is cut off. The arguments go straight to a C format, so strings must
// be passed as c_str() and counts must match their %ld or %d.
std::string Format(const char* format, auto... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// Hit, Collider and Distance describe the nearest touch among solids the cast does not start
// inside. Touches also keeps the ones left out of that, so that Add can look up what happened at
// whichever collider Bullet named.
struct Exact {
    bool Hit = false;
    int Collider = -1;
    double Distance = 0;
    std::vector<std::pair<int, ReferenceTouch>> Touches;  // every solid near the cast

    const ReferenceTouch* Of(int collider) const {
        for (const auto& [id, touch] : Touches)
            if (id == collider) return &touch;
        return nullptr;
    }
    // Right: the same hit or miss, and a hit on a collider the exact cast first touches there, no
    // further than the nearest touch (two colliders met at one distance are both right).
    bool Agrees(const CastAnswer& a) const {
        if (a.Hit != Hit) return false;
        if (!a.Hit) return true;
        const ReferenceTouch* t = Of(a.Collider);
        // The first distance test ties the answer to its own collider, the second rejects a
        // collider lying behind the nearest one. With the nearest touch at 5.0000 and another
        // collider touched at 5.0008, an answer of 5.0009 on the latter passes both; a touch at
        // 5.0030 reported correctly fails the second.
        return t && t->Touches && std::abs(t->Distance - a.Distance) <= kSame && a.Distance <= Distance + kSame;
    }
};

}  // namespace

// The scene is held by reference and must outlive this object.
CastComparison::CastComparison(const ReferenceScene& scene, float radius, float startTolerance,
                               std::vector<ReferenceSolid::Kind> exactKinds, std::string offSurfaceWhy)
    : m_Scene(scene), m_Radius(radius), m_StartTolerance(startTolerance), m_ExactKinds(std::move(exactKinds)),
      m_OffSurfaceWhy(std::move(offSurfaceWhy)) {}

void CastComparison::Add(const Vector3& origin, const Vector3& direction, float length, const CastAnswer& ours,
                         const CastAnswer& bullet) {
    ++m_Queries;
    const Vector3 unit = direction.Normalized();
    // The search box spans both ends of the cast, grown by the radius on each axis. A cast from x
    // = 0 to x = 10 with radius 0.5 searches from -0.5 to 10.5.
    const Vector3 end = origin + unit * length;
    const Dvec reach{m_Radius, m_Radius, m_Radius};
    m_Scene.Near(Dvec(Vector3::Min(origin, end)) - reach, Dvec(Vector3::Max(origin, end)) + reach, m_Near);
    Exact exact;
    for (const ReferenceSolid* s : m_Near) {
        const ReferenceTouch t = FirstTouch(*s, origin, unit, length, m_Radius, m_StartTolerance);
        exact.Touches.push_back({s->Id, t});
        // On an exact tie the solid listed first wins, which does no harm because Agrees accepts
        // either collider.
        if (!t.StartsInside && t.Touches && (!exact.Hit || t.Distance < exact.Distance)) {
            exact.Hit = true;
            exact.Collider = s->Id;
            exact.Distance = t.Distance;
        }
    }

    if (ours.Hit) {
        ++m_OursHits;
        const ReferenceSolid* s = m_Scene.Find(ours.Collider);
        // Counted by the shape that was hit, not by observing which test gave the answer.
        if (s && std::find(m_ExactKinds.begin(), m_ExactKinds.end(), s->Shape) != m_ExactKinds.end()) ++m_OursExactHits;
    }
    const bool oursRight = exact.Agrees(ours), bulletRight = exact.Agrees(bullet);
    // Taken whenever both hit, even on different colliders, so this gap can be large without a
    // distance error on any one collider.
    if (ours.Hit && exact.Hit) m_OursMaxGap = std::max(m_OursMaxGap, std::abs(ours.Distance - exact.Distance));
    if (!oursRight) {
        ++m_OursOff;
        // Only the stored examples are capped; m_OursOff goes on counting.
        if (m_OursOffExamples.size() < 30)
            m_OursOffExamples.push_back(
                Format("from (%.3f, %.3f, %.3f) along (%.4f, %.4f, %.4f): ours %s %d at %.4f m, exact %s %d at %.4f m",
                       origin.x, origin.y, origin.z, unit.x, unit.y, unit.z, ours.Hit ? "hit" : "miss", ours.Collider,
                       ours.Distance, exact.Hit ? "hit" : "miss", exact.Collider, exact.Distance));
    }
    m_BulletOff += !bulletRight;

    // Ours against Bullet: the same hit or miss, distance within a millimetre, the same collider.
    bool differ = false;
    if (ours.Hit != bullet.Hit) {
        ++m_HitOrMiss;
        differ = true;
    } else if (ours.Hit) {
        const double gap = std::abs(ours.Distance - bullet.Distance);
        m_MaxGap = std::max(m_MaxGap, gap);
        // One cast can count under both distance and collider, so the separate figures may add up
        // to more than m_Differ.
        if (gap > kSame) {
            ++m_Distance;
            differ = true;
        }
        if (ours.Collider != bullet.Collider) {
            ++m_Object;
            differ = true;
        }
    }
    if (!differ) return;
    ++m_Differ;

    // Why.
    if (!oursRight) {
        ++m_OursWrong;
        return;
    }
    // The answers differ and Bullet missed, so ours hit; ours is also right, so the exact cast
    // hits too.
    if (!bullet.Hit) {
        ++m_BulletMisses;
        return;
    }
    const ReferenceTouch* t = exact.Of(bullet.Collider);
    const ReferenceSolid* sharp = m_Scene.Find(bullet.Collider);
    // Bullet hit something from here on. There is no touch to compare with if its collider was not
    // among the solids gathered near the cast.
    if (!t || !sharp) {
        ++m_Other;
        return;
    }
    if (t->StartsInside) {
        // Bullet's sweep reports the shape it starts in at once; ours leaves it out.
        if (bullet.Distance <= kSame) ++m_StartsInside;
        else ++m_Other;
        return;
    }
    if (!t->Touches) {
        ++m_Graze;
        m_GrazeClearance.Add(t->Clearance);
        return;
    }
    // Bullet's GJK sees a box with its edges and corners rounded by the collision margin.
    const ReferenceSolid& rounded = *m_Scene.Rounded(bullet.Collider);
    const ReferenceTouch r = FirstTouch(rounded, origin, unit, length, m_Radius, m_StartTolerance);
    // Blames the rounding only if it delays the touch by over a millimetre and Bullet lies closer
    // to the rounded box than to the sharp one. With sharp 4.000, rounded 4.012 and Bullet 4.011,
    // the delay is 0.012 and the errors are 0.001 against 0.011, so it counts as an edge. Bullet
    // at 4.003 would fall through to the off-surface case.
    if (sharp->Shape == ReferenceSolid::Kind::Box && r.Touches && r.Distance - t->Distance > kSame &&
        std::abs(bullet.Distance - r.Distance) < std::abs(bullet.Distance - t->Distance)) {
        ++m_Edge;
        m_EdgeToRounded.Add(bullet.Distance - r.Distance);
        m_EdgeSharpGap.Add(r.Distance - t->Distance);
        return;
    }
    // Elsewhere Bullet stops near the surface, short of it or a little in.
    ++m_OffSurface;
    // The enum value indexes arrays of three, and Explain names slots 0, 1 and 2 boxes, spheres
    // and capsules, so the enum's order must match.
    const int kind = static_cast<int>(sharp->Shape);
    ++m_OffByKind[kind];
    m_OffGap[kind].Add(GapAt(rounded, origin, unit, bullet.Distance, m_Radius));
}

void CastComparison::Report(std::map<std::string, double>& counters) const {
    counters["disagree"] = static_cast<double>(m_Differ);
    counters["disagree_hit_or_miss"] = static_cast<double>(m_HitOrMiss);
    counters["disagree_distance"] = static_cast<double>(m_Distance);
    counters["disagree_object"] = static_cast<double>(m_Object);
    // This is the largest gap between ours and Bullet, not the error against the exact touch.
    counters["max_distance_error_mm"] = m_MaxGap * 1000.0;
    counters["ours_off_exact"] = static_cast<double>(m_OursOff);
    counters["raw_off_exact"] = static_cast<double>(m_BulletOff);
}

std::vector<std::string> CastComparison::Explain() const {
    std::vector<std::string> out;
    out.push_back(Format("answers: %ld of %ld differ from Bullet's (hit or miss %ld, distance over 1 mm %ld, collider "
                         "%ld), largest distance gap %.1f mm",
                         m_Differ, m_Queries, m_HitOrMiss, m_Distance, m_Object, m_MaxGap * 1000.0));
    std::string why = "why:";
    auto mm = [](double m) { return m * 1000.0; };
    // Each clause is written only if its count is above zero, which also keeps the untouched 1e30
    // limits of an empty Range out of the text.
    if (m_StartsInside)
        why += Format(" %ld start inside a collider, which Bullet reports at 0 m and ours leaves out (a cast does not "
                      "report what it starts in);",
                      m_StartsInside);
    if (m_Edge)
        why += Format(" %ld meet a box edge or corner, %.1f to %.1f mm further for Bullet: its GJK rounds them by "
                      "the 0.04 m margin (Bullet within %.2f mm of that rounded box);",
                      m_Edge, mm(m_EdgeSharpGap.Min), mm(m_EdgeSharpGap.Max),
                      mm(std::max(std::abs(m_EdgeToRounded.Min), std::abs(m_EdgeToRounded.Max))));
    if (m_OffSurface) {
        why += Format(" %ld where Bullet stops off the surface (%s):", m_OffSurface, m_OffSurfaceWhy.c_str());
        const char* names[] = {"boxes", "spheres", "capsules"};
        for (int k = 0; k < 3; ++k)
            if (m_OffByKind[k]) {
                // A positive gap means Bullet stopped short, a negative one that it went in. A
                // range of -0.0002 to 0.0008 m gives 0.80 mm short and 0.20 mm in. Depths up to
                // 0.005 mm are dropped, as they would print as about 0.00.
                const double shortBy = mm(std::max(m_OffGap[k].Max, 0.0)), in = mm(std::max(-m_OffGap[k].Min, 0.0));
                why += in > 0.005 ? Format(" %ld %s from %.2f mm short to %.2f mm in,", m_OffByKind[k], names[k],
                                           shortBy, in)
                                  : Format(" %ld %s up to %.2f mm short,", m_OffByKind[k], names[k], shortBy);
            }
        // Each kind's entry ends in a comma; the last becomes the semicolon that closes the
        // clause.
        why.back() = ';';
    }
    if (m_Graze)
        why += Format(" %ld graze a collider the exact cast passes clear of (by %.2f mm at most), which Bullet "
                      "counts as a hit;",
                      m_Graze, mm(m_GrazeClearance.Max));
    if (m_BulletMisses) why += Format(" %ld Bullet misses, the exact cast hits;", m_BulletMisses);
    if (m_OursWrong) why += Format(" %ld ours is off the exact answer;", m_OursWrong);
    if (m_Other) why += Format(" %ld unexplained;", m_Other);
    if (why.back() == ';') why.back() = ' ';
    out.push_back(why);
    out.push_back(Format("exact first touch (every solid near the cast, sphere traced): ours differs in %ld of %ld "
                         "(largest gap %.3f mm), Bullet in %ld; ours answered %ld of its %ld hits with its own exact "
                         "test%s",
                         m_OursOff, m_Queries, mm(m_OursMaxGap), m_BulletOff, m_OursExactHits, m_OursHits,
                         m_OursExactHits < m_OursHits ? ", the rest with Bullet's" : ""));
    for (const std::string& e : m_OursOffExamples) out.push_back("ours off: " + e);
    return out;
}

}  // namespace bench
