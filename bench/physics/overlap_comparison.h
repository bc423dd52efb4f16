#pragma once
// Sphere overlaps compared query by query as sets of colliders: ours (PhysicsWorld) against Bullet's
// contactTest on the same world, and both against the exact set (every solid whose exact distance to
// the centre is within the radius). Where the sets differ, each collider is put down to a cause.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/physics/reference_scene.h"

namespace bench {

class OverlapComparison {
public:
    explicit OverlapComparison(const ReferenceScene& scene) : m_Scene(scene) {}

    /// ours: the colliders found; bullet: each collider contactTest reported, with the smallest contact
    /// distance it gave for it (negative: penetrating).
    void Add(const engine::Vector3& center, float radius, const std::vector<int>& ours,
             const std::vector<std::pair<int, float>>& bullet);

    void Report(std::map<std::string, double>& counters) const;
    std::vector<std::string> Explain() const;

private:
    const ReferenceScene& m_Scene;
    std::vector<const ReferenceSolid*> m_Near;

    long m_Queries = 0, m_FoundOurs = 0, m_FoundBullet = 0;
    long m_Differ = 0, m_OnlyBullet = 0, m_OnlyOurs = 0;
    // Why: colliders only Bullet reports that are apart from the sphere, by the exact distance and by
    // Bullet's own contact distance; colliders Bullet misses that touch; the rest.
    long m_BulletApart = 0, m_BulletSaysApart = 0, m_BulletMisses = 0, m_Other = 0;
    double m_ApartMin = 1e30, m_ApartMax = 0, m_BulletDistanceMax = 0;
    // Against the exact sets; and Bullet's answer kept to its contacts at distance <= 0, which differs
    // from ours where a box's sharp edge or corner touches the sphere and Bullet's rounded one does not.
    long m_OursOff = 0, m_BulletOff = 0, m_BulletTouchingDiffer = 0, m_RoundedApart = 0, m_TouchingOther = 0;
    double m_RoundedDepthMax = 0;
    // Bullet's contact distance against the exact distance to the box rounded by its margin.
    long m_Contacts = 0;
    double m_ContactToRounded = 0;
    std::vector<std::string> m_OursOffExamples;
};

}  // namespace bench
