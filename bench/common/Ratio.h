#pragma once

// Figures that mean something on a busy machine: CPU clocks (time other programs ran is left
// out), the best of several rounds, and each measure printed as a ratio against its pair from
// the same run. `make bench` gathers the "ratio" lines into one table at the end.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>

namespace bench {

// This thread's CPU time, in seconds.
inline double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// This process's CPU time (every thread), in seconds.
inline double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Wall time, in seconds: for work that waits on the disk, where CPU clocks miss the waits.
inline double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The best (smallest) of several rounds.
class Best {
public:
    void add(double v) { m_best = std::min(m_best, v); }
    double value() const { return m_best; }

private:
    double m_best = std::numeric_limits<double>::infinity();
};

// One row of the summary: "ratio <measure> <ratio> (goal <= <goal>) <now> vs <pair> <ref>".
// Times are given in seconds and printed in milliseconds. Returns whether the goal is met.
inline bool printRatio(const char* measure, double now, const char* pair, double reference,
                       double goal) {
    const double ratio = reference > 0 ? now / reference : std::numeric_limits<double>::infinity();
    const bool met = ratio <= goal;
    std::printf("ratio  %-44s %6.2f  (goal <= %.2f, %s)  %.3f ms vs %s %.3f ms\n", measure, ratio,
                goal, met ? "met" : "NOT MET", now * 1e3, pair, reference * 1e3);
    std::fflush(stdout);
    return met;
}

// A row with no goal of its own: a figure watched, not held to a bound.
inline void printRatio(const char* measure, double now, const char* pair, double reference) {
    const double ratio = reference > 0 ? now / reference : std::numeric_limits<double>::infinity();
    std::printf("ratio  %-44s %6.2f  (no goal)  %.3f ms vs %s %.3f ms\n", measure, ratio, now * 1e3,
                pair, reference * 1e3);
    std::fflush(stdout);
}

} // namespace bench
