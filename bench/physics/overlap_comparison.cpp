/*
 * Compares the collider ids found by both sides for one sphere with an exact set built from each
 * nearby solid's distance, and sums up the differences over all queries. Add works in two ways:
 * SameSet judges whole sets and forgives colliders on the sphere's surface, while the later loops
 * compare ours and Bullet id by id with no such tolerance. Some counters therefore count queries
 * and others count colliders. Report and Explain only read the totals.
 */
#include "bench/physics/overlap_comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

using engine::Vector3;

namespace {

// Colliders this close to the sphere's surface may be counted either way.
constexpr double kTie = 1e-5;

bool Has(const std::vector<int>& set, int id) { return std::find(set.begin(), set.end(), id) != set.end(); }

// Sets agree when they hold the same colliders, apart from those on the sphere's very surface.
bool SameSet(const std::vector<int>& a, const std::vector<int>& b, const std::vector<std::pair<int, double>>& gaps) {
    // Settles the ids whose gap is known: beyond the tie distance, both sets must hold the id or
    // both must lack it. A gap of 0.000004 m may be in one set alone, a gap of 0.002 m may not.
    for (const auto& [id, gap] : gaps)
        if (std::abs(gap) > kTie && Has(a, id) != Has(b, id)) return false;
    // Ids without a gap were not near the sphere, so nothing excuses their being in one set only.
    // Ids with a gap were already judged above.
    for (int id : a)
        if (!Has(b, id) && std::none_of(gaps.begin(), gaps.end(), [&](const auto& g) { return g.first == id; }))
            return false;
    for (int id : b)
        if (!Has(a, id) && std::none_of(gaps.begin(), gaps.end(), [&](const auto& g) { return g.first == id; }))
            return false;
    return true;
}

}  // namespace

void OverlapComparison::Add(const Vector3& center, float radius, const std::vector<int>& ours,
                            const std::vector<std::pair<int, float>>& bullet) {
    ++m_Queries;
    m_FoundOurs += static_cast<long>(ours.size());
    m_FoundBullet += static_cast<long>(bullet.size());
    // The cube encloses the sphere, so it also brings in solids near its corners that do not
    // touch. At radius 5 a corner is about 8.66 m from the centre, which leaves a gap of some 3.66
    // m.
    const Dvec c = center, reach{radius, radius, radius};
    m_Scene.Near(c - reach, c + reach, m_Near);
    std::vector<std::pair<int, double>> gaps;  // exact gap between each nearby solid and the sphere
    std::vector<int> exact;
    for (const ReferenceSolid* s : m_Near) {
        const double gap = s->Distance(c) - radius;
        gaps.push_back({s->Id, gap});
        if (gap <= 0) exact.push_back(s->Id);
    }
    auto gapOf = [&](int id) {
        for (const auto& [g, v] : gaps)
            if (g == id) return v;
        // Stands for a collider not among the nearby solids; the check against 1e29 below
        // recognises it.
        return 1e30;
    };
    auto roundedGapOf = [&](int id) {
        const ReferenceSolid* s = m_Scene.Rounded(id);
        return s ? s->Distance(c) - radius : 1e30;
    };
    std::vector<int> bulletSet, bulletTouching;
    for (const auto& [id, distance] : bullet) {
        bulletSet.push_back(id);
        // bulletSet keeps every reported collider, while bulletTouching leaves out those with a
        // positive contact distance. The two are judged separately further down.
        if (distance <= 0) bulletTouching.push_back(id);
        ++m_Contacts;
        m_ContactToRounded = std::max(m_ContactToRounded, std::abs(distance - roundedGapOf(id)));
    }
    if (!SameSet(ours, exact, gaps)) {
        ++m_OursOff;
        if (m_OursOffExamples.size() < 3) {
            char line[200];
            std::snprintf(line, sizeof line, "round (%.3f, %.3f, %.3f): ours %zu colliders, exact %zu", center.x,
                          center.y, center.z, ours.size(), exact.size());
            m_OursOffExamples.push_back(line);
        }
    }
    m_BulletOff += !SameSet(bulletSet, exact, gaps);
    // Held against our set rather than the exact one, so an error of ours would show up here as
    // well.
    if (!SameSet(bulletTouching, ours, gaps)) {
        ++m_BulletTouchingDiffer;
        for (int id : ours) {
            if (Has(bulletTouching, id)) continue;
            // The sharp shape overlaps the sphere but the rounded one does not. A gap of -0.003 m
            // with a rounded gap of 0.002 m counts here with a depth of 3 mm.
            if (gapOf(id) <= 0 && roundedGapOf(id) > 0) {
                ++m_RoundedApart;
                m_RoundedDepthMax = std::max(m_RoundedDepthMax, -gapOf(id));
            } else {
                ++m_TouchingOther;
            }
        }
        // In this direction surface ties are skipped, whereas the loop above counts them as other
        // unless rounding explains them.
        for (int id : bulletTouching) m_TouchingOther += !Has(ours, id) && std::abs(gapOf(id)) > kTie;
    }

    // Membership is compared strictly from here on, so a surface tie can make a query differ even
    // where SameSet would accept it.
    bool differ = false;
    for (const auto& [id, distance] : bullet) {
        if (Has(ours, id)) continue;
        differ = true;
        ++m_OnlyBullet;
        const double gap = gapOf(id);
        // Apart needs a known, positive gap. A collider that does touch but is lacking in ours, or
        // one with no known gap, goes to the unexplained count.
        if (gap > 0 && gap < 1e29) {
            ++m_BulletApart;
            m_BulletSaysApart += distance > 0;
            m_ApartMin = std::min(m_ApartMin, gap);
            m_ApartMax = std::max(m_ApartMax, gap);
            m_BulletDistanceMax = std::max(m_BulletDistanceMax, static_cast<double>(distance));
        } else {
            ++m_Other;
        }
    }
    for (int id : ours) {
        // Any reported contact counts as found here, even at a positive distance.
        if (std::any_of(bullet.begin(), bullet.end(), [&](const auto& b) { return b.first == id; })) continue;
        differ = true;
        ++m_OnlyOurs;
        if (gapOf(id) <= 0) ++m_BulletMisses;
        else ++m_Other;
    }
    m_Differ += differ;
}

void OverlapComparison::Report(std::map<std::string, double>& counters) const {
    // This one counts queries, the next two count colliders, so they can exceed it.
    counters["disagree"] = static_cast<double>(m_Differ);
    counters["only_raw"] = static_cast<double>(m_OnlyBullet);
    counters["only_ours"] = static_cast<double>(m_OnlyOurs);
    counters["ours_off_exact"] = static_cast<double>(m_OursOff);
    counters["raw_off_exact"] = static_cast<double>(m_BulletOff);
}

std::vector<std::string> OverlapComparison::Explain() const {
    std::vector<std::string> out;
    // The buffer is reused for each sentence, so its text has to be copied into out or why before
    // the next snprintf. Longer text is cut at 699 characters.
    char line[700];
    std::snprintf(line, sizeof line,
                  "answers: the sets of colliders differ from Bullet's in %ld of %ld queries (ours found %ld "
                  "colliders, Bullet %ld: %ld only Bullet's, %ld only ours)",
                  m_Differ, m_Queries, m_FoundOurs, m_FoundBullet, m_OnlyBullet, m_OnlyOurs);
    out.push_back(line);
    std::string why = "why:";
    // The guard also keeps the initial 1e30 of m_ApartMin from being printed.
    if (m_BulletApart) {
        std::snprintf(line, sizeof line,
                      " %ld of Bullet's are apart from the sphere, by %.2f to %.2f mm, and Bullet's own contact "
                      "distance says so for %ld of them: contactTest reports every collider whose bounds meet the "
                      "probe's, with its distance (up to %.0f mm here);",
                      m_BulletApart, m_ApartMin * 1000.0, m_ApartMax * 1000.0, m_BulletSaysApart,
                      m_BulletDistanceMax * 1000.0);
        why += line;
    }
    if (m_BulletMisses) {
        std::snprintf(line, sizeof line, " %ld touching colliders Bullet misses;", m_BulletMisses);
        why += line;
    }
    if (m_Other) {
        std::snprintf(line, sizeof line, " %ld unexplained;", m_Other);
        why += line;
    }
    if (why.back() == ';') why.back() = ' ';
    out.push_back(why);
    // Printed without a guard, since these totals start at zero and read properly when nothing was
    // recorded.
    std::snprintf(line, sizeof line,
                  "Bullet's contacts at distance <= 0 alone: sets differ from ours in %ld: %ld where the sphere "
                  "overlaps a box's sharp edge or corner (by up to %.2f mm) but not the box rounded by its margin, "
                  "which Bullet's distances measure (within %.3f mm, all %ld contacts); %ld other",
                  m_BulletTouchingDiffer, m_RoundedApart, m_RoundedDepthMax * 1000.0, m_ContactToRounded * 1000.0,
                  m_Contacts, m_TouchingOther);
    out.push_back(line);
    std::snprintf(line, sizeof line,
                  "exact sets (every solid within the radius by its exact distance): ours differs in %ld of %ld, "
                  "Bullet in %ld",
                  m_OursOff, m_Queries, m_BulletOff);
    out.push_back(line);
    for (const std::string& e : m_OursOffExamples) out.push_back("ours off: " + e);
    return out;
}

}  // namespace bench
