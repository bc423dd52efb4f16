/*
 * Times the naive workload's physics and crowd parts separately and turns the running totals into
 * per-frame figures. Run calls TimeNaive before or after our frame, and both reporting methods
 * divide the totals by Frames, so at least one frame must have been counted first.
 */
#include "bench/naive/paired_frames.h"

#include <cstdio>

namespace bench {

void PairedFrames::TimeNaive(NaiveCity& raw) {
    const auto t1 = Clock::now();
    raw.Physics();
    const auto t2 = Clock::now();
    raw.Crowd();
    const auto t3 = Clock::now();
    RawPhysics += Millis(t2 - t1);
    RawCrowd += Millis(t3 - t2);
}

void PairedFrames::SetCounters(benchmark::State& state) const {
    const double n = static_cast<double>(Frames);
    state.counters["ours_ms"] = Ours / n;
    state.counters["raw_ms"] = Raw() / n;
    state.counters["raw_bullet_ms"] = RawPhysics / n;
    state.counters["raw_crowd_ms"] = RawCrowd / n;
    state.counters["ratio"] = Ratio();
}

void PairedFrames::PrintFigures(double goal) const {
    const double n = static_cast<double>(Frames);
    // RunOursOnly leaves the raw totals at zero, and a ratio would then divide by zero.
    if (Raw() > 0)
        std::printf("ours %.3f ms  naive raw %.3f ms (Bullet step %.3f + dtCrowd %.3f)  ratio %.3f (goal <= %.1f)\n",
                    Ours / n, Raw() / n, RawPhysics / n, RawCrowd / n, Ratio(), goal);
    else
        std::printf("ours %.3f ms (naive workload skipped)\n", Ours / n);
}

}  // namespace bench
