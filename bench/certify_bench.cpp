// The proof of a center against its solve: `nucleus-find -p P` makes the
// deep solve (deep_solve.h) and then the proof (certify.h) on the last
// reference orbit of the solve, or, where the last offset is too long for
// the low type to carry the proof to the last digit, on one more orbit of
// the center itself.  Rows of the deep table at about 1e-40 (chain25,
// chain30, the latter of period 98250), 1e-300 (julia8, real250), 1e-1100
// (real1000 at 1.2e-1203, julia10 at 3e-974) and a period of 10^5 (julia9,
// 102318 at 6e-561), each from its start point inside.
// Counters: proof_per_solve (target at most 1/4), remade (1 where the
// proof made an orbit of its own).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "deep_search.h"
#include "find_run.h"
#include "mp_edition.h"

namespace {

struct certify_row {
    std::string name;
    std::int32_t period = 0;
    std::string size, re, im;
};

std::vector<certify_row> table_rows(const std::vector<std::string>& names)
{
    std::vector<certify_row> rows;
    std::ifstream in(NUCLEUS_DEEP_TABLE);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        certify_row row;
        std::string family, label, offset, angle, shape, inside;
        words >> row.name >> family >> label >> row.period >> offset >> row.size >> angle >> shape >> inside >>
            row.re >> row.im;
        for (const auto& n : names)
            if (row.name == n) rows.push_back(row);
    }
    return rows;
}

template <class T>
void certify(benchmark::State& state, const certify_row& row, mpfr_prec_t bits)
{
    const auto quiet = [](const solve_phase&) {};
    bigreal_precision at(bits);
    bigcomplex start;
    mpfr_set_str(start.re().raw(), row.re.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(start.im().raw(), row.im.c_str(), 10, MPFR_RNDN);
    deep_options o;
    o.min_bits = bits;
    double solve = 0, proof = 0;
    int remade = 0;
    bool proved = true;
    for (auto _ : state) {
        const auto t0 = bench_clock::now();
        auto solved = deep_solve<T>(row.period, start, lowcomplex<T>{}, nullptr, o, quiet);
        const auto t1 = bench_clock::now();
        auto c = deep_search_detail::prove_center<T>(row.period, solved.reference, solved.reference_point,
                                                     solved.bits, solved.size, solved.delta);
        remade = 0;
        if (!deep_search_detail::proof_fits<T>(c, solved.size, solved.bits)) {
            remade = 1;
            const auto Z = deep_detail::reference_at<T>(solved.center, row.period, solved.bits, 0, quiet);
            c = deep_search_detail::prove_center<T>(row.period, Z, solved.center, solved.bits, solved.size);
        }
        const auto t2 = bench_clock::now();
        proved = proved && c.proved;
        solve += seconds_between(t0, t1);
        proof += seconds_between(t1, t2);
        state.SetIterationTime(seconds_between(t0, t2));
    }
    if (!proved) state.SkipWithError("not proved");
    const double n = static_cast<double>(state.iterations());
    state.counters["bits"] = static_cast<double>(bits);
    state.counters["solve_s"] = solve / n;
    state.counters["proof_s"] = proof / n;
    state.counters["proof_per_solve"] = proof / solve;
    state.counters["remade"] = remade;
}

void certify_any(benchmark::State& state, const certify_row* r)
{
    // The bits and the low type as nucleus-find takes them for a given
    // period (find_run.cpp, deep_search.h).
    const double log2_size = std::log2(std::stod(r->size.substr(0, r->size.find('e')))) +
                             std::stod(r->size.substr(r->size.find('e') + 1)) * 3.32192809488736234787;
    const mpfr_prec_t start = start_bits_of(r->re, r->im);
    const mpfr_prec_t bits = std::max<mpfr_prec_t>(start, needed_bits(log2_size, r->period));
    if (start <= 460) return certify<double>(state, *r, bits);
    if (start <= 6000) return certify<long double>(state, *r, bits);
    return certify<floatexp>(state, *r, bits);
}

// The wide proof (certify.h, prove_wide), which takes the last Newton step
// of a far start's round and proves its point, inside the solve that asks
// for it (as nucleus-find's solve_deep does): the solve from the row's
// start point 10^20 sizes away, first solved in long double along the
// orbit of the start itself to a few sizes (as the search does), against
// the proofs it asked for (proof_s, proof_per_solve: their time over the
// rest of the solve's), and wide (1 where the solve ended on a wide proof).
void certify_wide(benchmark::State& state, const certify_row* r)
{
    using T = long double;
    const certify_row& row = *r;
    const double log2_size = std::log2(std::stod(row.size.substr(0, row.size.find('e')))) +
                             std::stod(row.size.substr(row.size.find('e') + 1)) * 3.32192809488736234787;
    const mpfr_prec_t bits = full_precision_bits(needed_bits(log2_size, row.period));
    const auto quiet = [](const solve_phase&) {};
    bigreal_precision at(bits);
    bigcomplex start;
    mpfr_set_str(start.re().raw(), row.re.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(start.im().raw(), row.im.c_str(), 10, MPFR_RNDN);
    deep_options o;
    o.min_bits = bits;
    // The low type's center along the orbit of the start: the round's start.
    const auto first = deep_solve<T>(row.period, start, lowcomplex<T>{}, nullptr, o, quiet);
    bigcomplex from = first.center;
    {
        mpfr_t off;
        mpfr_init2(off, 64);
        mpfr_set_ui_2exp(off, 300, static_cast<long>(log2_size), MPFR_RNDN);
        mpfr_add(from.re().raw(), from.re().get_mpfr(), off, MPFR_RNDN);
        mpfr_clear(off);
    }
    double solve = 0, proof = 0;
    bool proven = true;
    for (auto _ : state) {
        double asked = 0;
        nucleus_certificate early;
        const auto wide = [&](const reference_orbit<T>& Z, const reference_second_words& second, const bigcomplex& c0,
                              mpfr_prec_t b, const lowcomplex<T>& size, const lowcomplex<T>& delta,
                              bigcomplex& moved) {
            const auto t0 = bench_clock::now();
            early = prove_wide(row.period, Z, second, c0, b,
                               deep_search_detail::wide_radius(deep_search_detail::printed_digits(size, b)),
                               wide_complex{{delta.re, 0.0L}, {delta.im, 0.0L}});
            const bool fits = deep_search_detail::proof_fits<T>(early, size, b);
            if (fits) moved = early.offset;
            asked += seconds_between(t0, bench_clock::now());
            return fits;
        };
        const auto t0 = bench_clock::now();
        const auto solved =
            deep_solve<T>(row.period, from, lowcomplex<T>{}, nullptr, o, quiet, proof_calls{no_proof{}, wide});
        const double whole = seconds_between(t0, bench_clock::now());
        proven = proven && solved.proven;
        solve += whole - asked;
        proof += asked;
        state.SetIterationTime(whole);
    }
    if (!proven) state.SkipWithError("the solve did not end on the wide proof");
    const double n = static_cast<double>(state.iterations());
    state.counters["bits"] = static_cast<double>(bits);
    state.counters["solve_s"] = solve / n;
    state.counters["proof_s"] = proof / n;
    state.counters["proof_per_solve"] = proof / solve;
    state.counters["wide"] = proven ? 1 : 0;
}

// A shallow component in the 176-bit kit (mp_edition): its solve from the
// start point as the search makes it (Newton's method and the period check
// at the center) against the proof, which takes the orbit of the center
// from the period check (proof_orbit_keeper): its cost is what keeping the
// orbit adds to the check, and the proof's pass along it.  Beside it, in
// the same run, the proof as it was, on a z-only orbit of its own
// (own_proof_per_solve); bounds_s is the proof's pass alone.
void certify_kit(benchmark::State& state, const char* re, const char* im, std::int32_t p)
{
    using K = mp_edition;
    const K::complex_type c(K::word_to_real(re), K::word_to_real(im));
    double solve = 0, proof = 0, own = 0, bounds = 0;
    bool proved = true, same = true;
    proof_orbit_keeper<K> kept;
    for (auto _ : state) {
        const auto t0 = bench_clock::now();
        const auto solved = newton_nucleus<K>(p, c, precision_aware_rule<K>{});
        const auto t1 = bench_clock::now();
        const std::int32_t checked = check_period_at<K>(direct_parameter<K>{solved.center});
        const auto t2 = bench_clock::now();
        // (the size is the search's, made for the table anyway)
        state.PauseTiming();
        const auto size = to_low<long double>(size_estimate<K>(p, solved.center));
        state.ResumeTiming();
        const auto t3 = bench_clock::now();
        kept.start(p);
        const std::int32_t checked_again = check_period_at<K>(direct_parameter<K>{solved.center}, kept);
        const auto Z = kept.orbit(solved.center, p);
        const auto t3b = bench_clock::now();
        const auto cert = deep_search_detail::prove_center<long double>(p, Z, big_value(solved.center),
                                                                        K::precision_bits, size);
        const auto t4 = bench_clock::now();
        const auto Z_own = proof_orbit<K>(solved.center, p);
        const auto cert_own = deep_search_detail::prove_center<long double>(p, Z_own, big_value(solved.center),
                                                                            K::precision_bits, size);
        const auto t5 = bench_clock::now();
        proved = proved && cert.proved && checked == p && checked_again == p;
        same = same && Z.size() == Z_own.size() && cert.r.log2() == cert_own.r.log2() &&
               cert.proved == cert_own.proved;
        for (std::size_t k = 0; same && k < Z.size(); ++k)
            same = Z[k].re == Z_own[k].re && Z[k].im == Z_own[k].im;
        const double check_s = seconds_between(t1, t2);
        solve += seconds_between(t0, t2);
        proof += seconds_between(t3, t4) - check_s;
        own += seconds_between(t4, t5);
        bounds += seconds_between(t3b, t4);
        state.SetIterationTime(seconds_between(t0, t2) + seconds_between(t3, t4) - check_s);
    }
    if (!proved) state.SkipWithError("not proved");
    if (!same) state.SkipWithError("the kept orbit is not the proof's own");
    const double n = static_cast<double>(state.iterations());
    state.counters["solve_s"] = solve / n;
    state.counters["proof_s"] = proof / n;
    state.counters["proof_per_solve"] = proof / solve;
    state.counters["own_proof_per_solve"] = own / solve;
    state.counters["bounds_s"] = bounds / n;
}
BENCHMARK_CAPTURE(certify_kit, p304, "-0.31858988", "0.62252567", 304)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(certify_kit, p1900, "-0.31856978", "0.62255716", 1900)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(certify_kit, p3275, "-0.3053724787377", "0.6211969839166", 3275)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

const std::vector<certify_row>& rows()
{
    static const std::vector<certify_row> r = table_rows(
        {"julia6.in", "chain25.in", "chain30.in", "julia8.in", "real250.in", "real1000.in", "julia9.in", "julia10.in"});
    return r;
}

// Starts 300 sizes from the nuclei of julia8 and julia10 (julia6, at 496
// bits, keeps no second words: wide_min_bits).
const std::vector<certify_row>& wide_rows()
{
    static const std::vector<certify_row> r = table_rows({"julia8.far", "julia10.far"});
    return r;
}

const bool registered = [] {
    for (const certify_row& row : rows()) {
        benchmark::RegisterBenchmark(("certify/" + row.name).c_str(), certify_any, &row)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(row.period > 100000 ? 1 : 3);
    }
    for (const certify_row& row : wide_rows()) {
        benchmark::RegisterBenchmark(("certify_wide/" + row.name).c_str(), certify_wide, &row)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(row.period > 100000 ? 1 : 3);
    }
    return true;
}();

}  // namespace
