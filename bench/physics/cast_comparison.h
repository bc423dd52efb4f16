#pragma once
// Ray casts and sphere casts compared cast by cast: ours (PhysicsWorld) against Bullet's own query on
// the same world, and both against the exact first touch (every solid near the cast, sphere traced).
// Where ours and Bullet differ, each difference is put down to what caused it.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bench/physics/reference_scene.h"

namespace bench {

struct CastAnswer {
    bool Hit = false;
    int Collider = -1;
    float Distance = 0;  // travelled [m]
};

class CastComparison {
public:
    /// radius 0 for rays. startTolerance: how deep a cast may start in a collider and still report it
    /// (ours' contract). exactKinds: the shapes ours answers with its own tests, not Bullet's.
    /// offSurfaceWhy: why Bullet's own query stops off a surface it hits.
    CastComparison(const ReferenceScene& scene, float radius, float startTolerance,
                   std::vector<ReferenceSolid::Kind> exactKinds, std::string offSurfaceWhy);

    void Add(const engine::Vector3& origin, const engine::Vector3& direction, float length, const CastAnswer& ours,
             const CastAnswer& bullet);

    /// Counters for the benchmark's table.
    void Report(std::map<std::string, double>& counters) const;
    /// Lines for the summary: what differs, why, and how both fare against the exact answer.
    std::vector<std::string> Explain() const;

private:
    struct Range {
        double Min = 1e30, Max = -1e30;
        void Add(double v) {
            Min = std::min(Min, v);
            Max = std::max(Max, v);
        }
    };

    const ReferenceScene& m_Scene;
    float m_Radius, m_StartTolerance;
    std::vector<ReferenceSolid::Kind> m_ExactKinds;
    std::string m_OffSurfaceWhy;

    long m_Queries = 0, m_OursHits = 0, m_OursExactHits = 0;
    // Ours against Bullet.
    long m_Differ = 0, m_HitOrMiss = 0, m_Distance = 0, m_Object = 0;
    double m_MaxGap = 0;
    // Why they differ.
    long m_StartsInside = 0, m_Edge = 0, m_OffSurface = 0, m_Graze = 0, m_BulletMisses = 0, m_OursWrong = 0,
         m_Other = 0;
    Range m_EdgeToRounded, m_EdgeSharpGap, m_GrazeClearance;
    Range m_OffGap[3];  // by solid kind
    long m_OffByKind[3] = {0, 0, 0};
    // Both against the exact first touch.
    long m_OursOff = 0, m_BulletOff = 0;
    double m_OursMaxGap = 0;
    std::vector<std::string> m_OursOffExamples;
    std::vector<const ReferenceSolid*> m_Near;
};

}  // namespace bench
