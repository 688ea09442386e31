// The picture of --plot: log10 |z_k| against k over the orbit walked, each
// partial marked, each component found labelled with its period.  Plain
// SVG text, no library.
#ifndef FIND_FIND_PLOT_H
#define FIND_FIND_PLOT_H

#include <cstdint>
#include <string>
#include <vector>

#include "search.h"

// The orbit as the picture needs it, in bounded memory: up to 4096 runs of
// steps, each with the lowest and highest log10 |z_k| in it.  While the
// orbit fits, every run is one step; past that, neighbouring runs are
// merged pairwise, so a long orbit is drawn as the band it sweeps.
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
    std::int32_t steps() const { return runs_.empty() ? 0 : runs_.back().last; }

    static constexpr std::size_t max_runs = 4096;

private:
    std::vector<run> runs_;
    std::int32_t steps_per_run_ = 1;
};

// log10 |z| from |z|^2; -infinity for 0.
double log10_abs(long double norm_z);

struct plot_input {
    std::string title;                     // the start point, as typed
    const orbit_trace* orbit = nullptr;
    std::vector<partial_point> partials;
    std::vector<std::int32_t> periods;     // of the components found
};

std::string svg_text(const plot_input& in);

#endif
