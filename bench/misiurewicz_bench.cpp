// nucleus-find --preperiod=K -p P at depth: the Misiurewicz point at the tip
// of a copy of period P (preperiod P + 1), from 0.001 of the copy's size
// beside the tip (the copy's nucleus + size (-2 + 0.001 e^0.7i)), for the
// components of the deep table (tests/deep/components.txt: julia5 at
// 1.8e-58, julia6 at 2.9e-101, real100 at 2.3e-119, real250 at 5.5e-300)
// and the real islands of bench/misiurewicz_tips.txt (real39 at 6.5e-46,
// real163 at 3.2e-195, real218 at 1.9e-261).
//
// Baseline, in the same run, each iteration running all in turn: plain
// Newton on z_{k+p} - z_k written on bare MPFR calls at the same precision
// from the same start point, stopping when the step is below
// 2^(16 - bits)|c| (tests/support/misiurewicz_reference.h): the loop a user
// would write, which from this near converges to the same point.
// Counters: told_per_plain (the whole told run: the start's orbit, the
// scores, the lower pairs, the check, the proof; the target at most 1/2),
// exact_per_plain (the solve of (P + 1, P) alone, its check included), the
// same with every solve in full precision (told_full_per_plain,
// exact_full_per_plain: the passes of z and dz/dc that the solve made
// before it ran by perturbation), and the proof's time over the solve's,
// along the orbit the solve kept (proof_per_exact, as the told run makes
// it; the target at most 1/4) and along an orbit of its own
// (own_proof_per_exact).  Before timing, the told run's rows with and
// without perturbation must print alike but for newton_steps.
#include <benchmark/benchmark.h>
#include <mpfr.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "certify_misiurewicz.h"
#include "find_misiurewicz.h"
#include "misiurewicz_reference.h"
#include "misiurewicz_search.h"

namespace {

struct tip_row {
    std::string name;
    std::int32_t period = 0;
    std::string re, im;  // the start point
};

// c + size (-2 + 0.001 e^0.7i) of the deep table's rows named, as decimal
// words with the center's digits.
std::vector<tip_row> tip_rows(const char* table, const std::vector<std::string>& names)
{
    std::vector<tip_row> rows;
    std::ifstream in(table);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, family, label, offset, size, angle, shape, inside, sre, sim, cre, cim;
        std::int32_t period = 0;
        words >> name >> family >> label >> period >> offset >> size >> angle >> shape >> inside >> sre >> sim >> cre >>
            cim;
        bool wanted = false;
        for (const auto& n : names) wanted = wanted || n == name;
        if (!wanted) continue;
        const mpfr_prec_t bits = static_cast<mpfr_prec_t>(cre.size() * 3.33) + 16;
        mpfr_pair c(cre.c_str(), cim.c_str(), bits);
        const double s = std::stod(size), a = std::stod(angle);
        const double wr = -2 + 0.001 * std::cos(0.7), wi = 0.001 * std::sin(0.7);
        mpfr_t t;
        mpfr_init2(t, bits);
        // size e^(ia) (wr + i wi)
        mpfr_set_d(t, s * (std::cos(a) * wr - std::sin(a) * wi), MPFR_RNDN);
        mpfr_add(c.re, c.re, t, MPFR_RNDN);
        mpfr_set_d(t, s * (std::cos(a) * wi + std::sin(a) * wr), MPFR_RNDN);
        mpfr_add(c.im, c.im, t, MPFR_RNDN);
        mpfr_clear(t);
        tip_row row;
        row.name = name;
        row.period = period;
        char* text = nullptr;
        mpfr_asprintf(&text, "%.*Re", static_cast<int>(cre.size()), c.re);
        row.re = text;
        mpfr_free_str(text);
        mpfr_asprintf(&text, "%.*Re", static_cast<int>(cre.size()), c.im);
        row.im = text;
        mpfr_free_str(text);
        rows.push_back(row);
    }
    return rows;
}

struct no_calls {
    void operator()(std::int64_t, std::int64_t) const {}
};

void tip(benchmark::State& state, const tip_row* r)
{
    const tip_row& row = *r;
    find_location where;
    where.real_word = row.re;
    where.imag_word = row.im;
    misiurewicz_settings settings;
    settings.preperiod = row.period + 1;
    settings.period = row.period;
    misiurewicz_settings full_settings = settings;
    full_settings.perturbed = false;
    const misiurewicz_report first = run_misiurewicz(where, settings, nullptr);
    const misiurewicz_report first_full = run_misiurewicz(where, full_settings, nullptr);
    if (first.rows.size() != 1 || first.rows[0].preperiod != std::to_string(row.period + 1) ||
        first.rows[0].certified != "yes") {
        state.SkipWithError("the told solve does not reach the tip, proved");
        return;
    }
    // The printed rows alike but for the passes counted (a perturbed pass is
    // a z-only orbit).
    misiurewicz_row a = first.rows[0], b = first_full.rows.empty() ? misiurewicz_row{} : first_full.rows[0];
    a.newton_steps = b.newton_steps = "";
    if (misiurewicz_table_text({a}) != misiurewicz_table_text({b})) {
        state.SkipWithError("the perturbed and the full solve print different rows");
        return;
    }
    const long bits = std::stol(first.rows[0].precision_bits);
    const long start_bits = start_bits_of(row.re, row.im);
    const int proof_digits = static_cast<int>(first.rows[0].point_re.size() - first.rows[0].point_re.find('.') - 1);
    double told = 0, told_full = 0, exact = 0, exact_full = 0, plain = 0, proved = 0, proved_own = 0;
    int plain_steps = 0;
    for (auto _ : state) {
        auto t0 = bench_clock::now();
        const misiurewicz_report found = run_misiurewicz(where, settings, nullptr);
        auto t1 = bench_clock::now();
        benchmark::DoNotOptimize(found.rows.size());
        told += seconds_between(t0, t1);
        state.SetIterationTime(seconds_between(t0, t1));
        t0 = bench_clock::now();
        const misiurewicz_report found_full = run_misiurewicz(where, full_settings, nullptr);
        told_full += seconds_between(t0, bench_clock::now());
        benchmark::DoNotOptimize(found_full.rows.size());

        bigcomplex c;
        {
            bigreal_precision at(start_bits);
            c = bigcomplex();  // at start_bits
            mpfr_set_str(c.re().raw(), row.re.c_str(), 10, MPFR_RNDN);
            mpfr_set_str(c.im().raw(), row.im.c_str(), 10, MPFR_RNDN);
        }
        misiurewicz_options options;
        options.min_bits = start_bits;
        no_calls none;
        t0 = bench_clock::now();
        const misiurewicz_point p = solve_misiurewicz_exact(row.period + 1, row.period, c, options, none);
        exact += seconds_between(t0, bench_clock::now());
        benchmark::DoNotOptimize(p.newton_steps);
        options.perturbed = false;
        t0 = bench_clock::now();
        const misiurewicz_point q = solve_misiurewicz_exact(row.period + 1, row.period, c, options, none);
        exact_full += seconds_between(t0, bench_clock::now());
        benchmark::DoNotOptimize(q.newton_steps);

        // The proof of the point, as the told run makes it (along the
        // orbit the solve kept), and along an orbit of its own.
        t0 = bench_clock::now();
        const nucleus_certificate proof = prove_misiurewicz(p, certificate_radius(proof_digits));
        proved += seconds_between(t0, bench_clock::now());
        benchmark::DoNotOptimize(proof.proved);
        t0 = bench_clock::now();
        const nucleus_certificate own =
            prove_misiurewicz(p.preperiod, p.period, p.point, p.bits, certificate_radius(proof_digits));
        proved_own += seconds_between(t0, bench_clock::now());
        benchmark::DoNotOptimize(own.proved);
        if (!proof.proved || !own.proved) state.SkipWithError("not proved");

        mpfr_pair m(row.re.c_str(), row.im.c_str(), bits);
        t0 = bench_clock::now();
        plain_steps = reference_misiurewicz(m, row.period + 1, row.period);
        plain += seconds_between(t0, bench_clock::now());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bits"] = static_cast<double>(bits);
    state.counters["steps"] = std::stod(first.rows[0].newton_steps);
    state.counters["plain_steps"] = plain_steps;
    state.counters["plain_s"] = plain / n;
    state.counters["exact_s"] = exact / n;
    state.counters["proof_s"] = proved / n;
    state.counters["told_per_plain"] = told / plain;
    state.counters["told_full_per_plain"] = told_full / plain;
    state.counters["exact_per_plain"] = exact / plain;
    state.counters["exact_full_per_plain"] = exact_full / plain;
    state.counters["proof_per_exact"] = proved / exact;
    state.counters["own_proof_per_exact"] = proved_own / exact;
}

const std::vector<tip_row>& rows()
{
    static const std::vector<tip_row> r = [] {
        std::vector<tip_row> all = tip_rows(NUCLEUS_MISIUREWICZ_TIPS, {"real39.in"});
        for (const tip_row& row : tip_rows(NUCLEUS_DEEP_TABLE, {"julia5.in", "julia6.in", "real100.in"}))
            all.push_back(row);
        for (const tip_row& row : tip_rows(NUCLEUS_MISIUREWICZ_TIPS, {"real163.in", "real218.in"}))
            all.push_back(row);
        for (const tip_row& row : tip_rows(NUCLEUS_DEEP_TABLE, {"real250.in"})) all.push_back(row);
        return all;
    }();
    return r;
}

const bool registered = [] {
    for (const tip_row& row : rows()) {
        benchmark::RegisterBenchmark(("misiurewicz/" + row.name).c_str(), tip, &row)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(5);
    }
    return true;
}();

}  // namespace
