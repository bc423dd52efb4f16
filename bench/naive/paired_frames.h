#pragma once
// Our frame measured beside the naive workload's, frame by frame: which goes first alternates, so
// that load on the machine hits both alike. The totals give Google Benchmark its counters and the
// summary its ratio.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/naive/naive_city.h"

namespace bench {

struct PairedFrames {
    using Clock = std::chrono::steady_clock;

    /// Totals [ms].
    double Ours = 0, RawPhysics = 0, RawCrowd = 0;
    long Frames = 0;

    static double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

    /// One frame of each; ours() runs our frame and returns how long the part worth timing took.
    template <class Frame>
    void Run(NaiveCity& raw, Frame&& ours) {
        const bool oursFirst = Frames % 2 == 0;
        Clock::duration a{};
        if (oursFirst) a = ours();
        TimeNaive(raw);
        if (!oursFirst) a = ours();
        Ours += Millis(a);
        ++Frames;
    }
    /// Our frame alone, for profiling it.
    template <class Frame>
    void RunOursOnly(Frame&& ours) {
        Ours += Millis(ours());
        ++Frames;
    }

    double Raw() const { return RawPhysics + RawCrowd; }
    double Ratio() const { return Ours / Raw(); }
    /// One naive frame, its two parts timed.
    void TimeNaive(NaiveCity& raw);
    /// ours_ms, raw_ms, raw_bullet_ms, raw_crowd_ms and ratio, per frame.
    void SetCounters(benchmark::State& state) const;
    /// "ours … ms  naive raw … ms (Bullet step … + dtCrowd …)  ratio … (goal <= GOAL)", per frame.
    void PrintFigures(double goal) const;
};

}  // namespace bench
