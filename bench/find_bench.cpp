// The full search of nucleus-find, without a period, at the period-304 and
// period-26200 start points, in both editions.  The baseline is what a user
// of the interactive program does once the period is known: the solve and
// the check for that one period, in the same edition and the same run.
// Each iteration runs the search and then the baseline; the benchmark's
// time is the search's, and `search_per_solve` says how many times the
// baseline's time the search takes to find the period by itself (and to
// solve and measure every component on the way).
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_support.h"
#include "check.h"
#include "search.h"

namespace {

template <class E>
void search(benchmark::State& state, const start_point* point)
{
    const start_point& s = *point;
    const typename E::complex_type c = start_of<E>(s);
    const search_result<E> found = find_components<E>(c);
    // The search must end in the component of the start point's period,
    // at the center the solver reaches for that period.
    const typename E::complex_type center = solve_nucleus<E>(s.period, c);
    if (found.components.empty() || found.components.back().period != s.period ||
        !found.components.back().contains_start || !(found.components.back().center == center)) {
        state.SkipWithError("the search does not end in the start point's component");
        return;
    }

    const turn_times t = time_in_turns(
        state, [&] { return find_components<E>(c).components.size(); },
        [&] { return check_period<E>(solve_nucleus<E>(s.period, c)); });
    state.counters["candidates"] = static_cast<double>(found.candidates.size());
    state.counters["components"] = static_cast<double>(found.components.size());
    state.counters["solve_check_s"] = t.baseline;
    state.counters["search_per_solve"] = t.edition / t.baseline;
}

const bool registered = [] {
    for (const start_point& s : start_points) {
        if (std::strcmp(s.name, "p304") != 0 && std::strcmp(s.name, "p26200") != 0) continue;
        benchmark::RegisterBenchmark((std::string("find_ld/") + s.name).c_str(), search<ld_edition>, &s)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark((std::string("find_mp/") + s.name).c_str(), search<mp_edition>, &s)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    return true;
}();

}  // namespace
