// The picture of --plot: log10 |z_k| against k over the orbit walked, each
// partial marked, each component found labelled with its period (the one
// that holds c drawn apart), each Misiurewicz point found marked at its
// preperiod and labelled "k,p", the escape marked.  Plain SVG text, no
// library.
#ifndef FIND_FIND_PLOT_H
#define FIND_FIND_PLOT_H

#include <cstdint>
#include <string>
#include <vector>

#include "search.h"

// The orbit as the picture needs it, in bounded memory, for either scale of
// its k axis.  Linear: up to 4096 runs of steps, each with the lowest and
// highest log10 |z_k| in it; while the orbit fits, every run is one step;
// past that, neighbouring runs are merged pairwise, so a long orbit is
// drawn as the band it sweeps.  Logarithmic: a run for each 1/1024 of a
// decade of k (every step its own run up to k = 444), at most 9556 runs
// for the longest orbit, so that the early steps keep their detail however
// long the orbit grows.
class orbit_trace {
public:
    struct run {
        std::int32_t first;
        std::int32_t last;
        double low;   // log10 |z_k|; -infinity for z_k = 0
        double high;
    };

    // Steps must come in order, from 1.
    void add(std::int32_t k, long double norm_z);
    const std::vector<run>& runs() const { return runs_; }
    const std::vector<run>& log_runs() const { return log_runs_; }
    std::int32_t steps() const { return runs_.empty() ? 0 : runs_.back().last; }
    // log10 |z_k| of the last step added.
    double last_value() const { return last_value_; }

    static constexpr std::size_t max_runs = 4096;
    static constexpr int log_runs_per_decade = 1024;

private:
    std::vector<run> runs_;
    std::int32_t steps_per_run_ = 1;
    std::vector<run> log_runs_;
    std::int64_t log_run_end_ = 0;  // the last step of the current log run
    double last_value_ = 0;
};

// log10 |z| from |z|^2; -infinity for 0.
double log10_abs(long double norm_z);

struct plot_component {
    std::int32_t period = 0;
    bool holds_start = false;  // c lies inside it
};

// A Misiurewicz point found (nucleus-find -m), marked at its preperiod.
struct plot_misiurewicz {
    std::int32_t preperiod = 0;
    std::int32_t period = 0;
};

struct plot_input {
    std::string title;                      // the start point, as read
    const orbit_trace* orbit = nullptr;
    std::vector<partial_point> partials;
    std::vector<plot_component> components; // found
    std::vector<plot_misiurewicz> misiurewicz;  // found
    std::int32_t escape_step = 0;           // the step the orbit escaped at, or 0
};

// The k axis is logarithmic when the orbit is longer than this many steps:
// the early periods, which a long orbit crowds into its first pixels on a
// linear axis, then stand apart.
constexpr std::int32_t plot_log_axis_above = 100;

std::string svg_text(const plot_input& in);

#endif
