// The picture of the plane: pixels per second at the shallow period-304
// component (about 3e-5 across) and deep ones (1e-15 to 1e-299 across,
// periods 399 to 16014), each view a few sizes of the component's copy of
// the set.  The baseline is the plain perturbation loop, one step at a time,
// on the same pixels in the same run (view_method::stepwise): what the
// picture would cost without the merged runs (and in double, one orbit at
// a time, without the lanes).  One thread, so the figures
// are per core; `speedup` is the baseline's time over the merged one's.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "view.h"
#include "view_cases.h"

namespace {

constexpr deep_case period_304 = {"p304", "-0.31858988", "0.62252567", 2e-6, 160};
constexpr deep_case seahorse_16014 = {"seahorse_16014", seahorse_re, seahorse_im, 1e-34, 400};

struct view_bench_case {
    const char* name;
    const deep_case* where;
    const char* type;
    int width, height;
    std::int64_t periods;   // the iteration limit
};

const view_bench_case view_bench_cases[] = {
    {"p304_3e-5/double", &period_304, "double", 128, 96, 200},
    {"p998_6e-16/double", &seahorse_998, "double", 96, 72, 100},
    {"p8007_9e-33/double", &seahorse_8007, "double", 64, 48, 50},
    {"p16014_4e-33/long_double", &seahorse_16014, "long double", 48, 36, 30},
    {"p399_1e-299/long_double", &near_i_399, "long double", 64, 48, 100},
    {"p399_1e-299/floatexp", &near_i_399, "floatexp", 64, 48, 100},
};

// Each nucleus is found once per run, on first use.
const deep_nucleus& nucleus_of(const deep_case& k)
{
    static std::map<std::string, std::unique_ptr<deep_nucleus>> found;
    std::unique_ptr<deep_nucleus>& n = found[k.name];
    if (!n) n = std::make_unique<deep_nucleus>(find_deep_nucleus(k));
    return *n;
}

template <class T>
void render(benchmark::State& state, const view_bench_case& c)
{
    const deep_nucleus& n = nucleus_of(*c.where);
    view_scene<T> scene = scene_around<T>(n, 4.0, c.width, c.height, c.periods * n.period);
    scene.threads = 1;
    // Merged and stepped must agree but for the few pixels whose step is
    // not settled at the precision of T (see tests/view/deep_test.cpp).
    const std::vector<view_escape> merged = view_escapes(scene, view_method::merged);
    const std::vector<view_escape> stepped = view_escapes(scene, view_method::stepwise);
    std::size_t differ = 0, interior = 0;
    for (std::size_t i = 0; i < merged.size(); ++i) {
        differ += merged[i].steps != stepped[i].steps;
        interior += !merged[i].escaped();
    }
    if (differ * 20 > merged.size()) {
        state.SkipWithError("merged and stepped orbits disagree");
        return;
    }
    const turn_times t = time_in_turns(
        state, [&] { return view_escapes(scene, view_method::merged).size(); },
        [&] { return view_escapes(scene, view_method::stepwise).size(); });
    const double pixels = static_cast<double>(merged.size());
    state.counters["period"] = static_cast<double>(n.period);
    state.counters["interior"] = static_cast<double>(interior) / pixels;
    state.counters["pixels_per_s"] = pixels / t.edition;
    state.counters["stepwise_pixels_per_s"] = pixels / t.baseline;
    state.counters["speedup"] = t.baseline / t.edition;
}

void run_case(benchmark::State& state, const view_bench_case* c)
{
    const std::string type = c->type;
    if (type == "double") render<double>(state, *c);
    if (type == "long double") render<long double>(state, *c);
    if (type == "floatexp") render<floatexp>(state, *c);
}

const bool registered = [] {
    for (const view_bench_case& c : view_bench_cases)
        benchmark::RegisterBenchmark((std::string("view/") + c.name).c_str(), run_case, &c)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(2);
    return true;
}();

}  // namespace
