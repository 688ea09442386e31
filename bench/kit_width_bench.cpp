// The kit at each of its widths against GNU MPFR at the same precision:
// where the deep solves stop using the kit (full_precision.h).
//
// Rows, per width of 64 N - 16 bits, over the 3275 orbit steps of the
// period-3275 start point (cases.h), c read from its words at the width's
// precision:
//   - kit_width/orbit/<bits>: z <- z^2 + c, the step of every reference
//     orbit, as the kit's edition makes it (z * z + c);
//   - kit_width/newton/<bits>: the Newton pass, d <- 2 z d + 1 and then the
//     orbit step, as the solver makes it (newton_on: twice(z) * d + 1, and
//     both guards, |d|^2 and |z|^2 against the overflow bound).
// Each iteration runs the kit and then, in turn, the baselines:
//   - bare MPFR, the loop a user would write: in-place mpfr_ calls on
//     mpfr_t values of the width's precision, no guard (mpfr_step_ns,
//     kit_per_mpfr);
//   - bigreal, what the deep solves use where the kit does not serve: the
//     same loop in big_edition, square_add for the orbit step and the
//     solver's operations and guards for the pass (bigreal_step_ns,
//     kit_per_bigreal).
// Before timing, each baseline must end on the kit's very bits.
#include <benchmark/benchmark.h>
#include <mpfr.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "big_edition.h"
#include "bigreal.h"
#include "full_precision.h"

namespace {

const start_point& point = start_points[3];

// The loops a user would write on MPFR at `bits`.
class bare_mpfr {
public:
    explicit bare_mpfr(mpfr_prec_t bits)
    {
        mpfr_inits2(bits, cr_, ci_, x_, y_, dr_, di_, a_, b_, t_, static_cast<mpfr_ptr>(nullptr));
        mpfr_set_str(cr_, point.re, 10, MPFR_RNDN);
        mpfr_set_str(ci_, point.im, 10, MPFR_RNDN);
    }
    ~bare_mpfr() { mpfr_clears(cr_, ci_, x_, y_, dr_, di_, a_, b_, t_, static_cast<mpfr_ptr>(nullptr)); }
    bare_mpfr(const bare_mpfr&) = delete;
    bare_mpfr& operator=(const bare_mpfr&) = delete;

    mpfr_srcptr cr() const { return cr_; }
    mpfr_srcptr ci() const { return ci_; }

    // z <- z^2 + c, p times from 0.
    void orbit(std::int32_t p)
    {
        mpfr_set_zero(x_, 1);
        mpfr_set_zero(y_, 1);
        for (std::int32_t k = 0; k < p; ++k) step();
    }

    // d <- 2 z d + 1, then z <- z^2 + c, p times from 0.
    void newton(std::int32_t p)
    {
        mpfr_set_zero(x_, 1);
        mpfr_set_zero(y_, 1);
        mpfr_set_zero(dr_, 1);
        mpfr_set_zero(di_, 1);
        for (std::int32_t k = 0; k < p; ++k) {
            mpfr_mul(a_, x_, dr_, MPFR_RNDN);
            mpfr_mul(b_, y_, di_, MPFR_RNDN);
            mpfr_sub(a_, a_, b_, MPFR_RNDN);
            mpfr_mul(t_, x_, di_, MPFR_RNDN);
            mpfr_mul(b_, y_, dr_, MPFR_RNDN);
            mpfr_add(di_, t_, b_, MPFR_RNDN);
            mpfr_mul_2ui(di_, di_, 1, MPFR_RNDN);
            mpfr_mul_2ui(dr_, a_, 1, MPFR_RNDN);
            mpfr_add_ui(dr_, dr_, 1, MPFR_RNDN);
            step();
        }
    }

    mpfr_srcptr x() const { return x_; }
    mpfr_srcptr y() const { return y_; }
    mpfr_srcptr dr() const { return dr_; }
    mpfr_srcptr di() const { return di_; }

private:
    void step()
    {
        mpfr_sqr(a_, x_, MPFR_RNDN);
        mpfr_sqr(b_, y_, MPFR_RNDN);
        mpfr_mul(y_, x_, y_, MPFR_RNDN);
        mpfr_mul_2ui(y_, y_, 1, MPFR_RNDN);
        mpfr_add(y_, y_, ci_, MPFR_RNDN);
        mpfr_sub(x_, a_, b_, MPFR_RNDN);
        mpfr_add(x_, x_, cr_, MPFR_RNDN);
    }

    mpfr_t cr_, ci_, x_, y_, dr_, di_, a_, b_, t_;
};

// The orbit and the pass in an edition, as make_reference and newton_on
// make them; the pass returns z and d.
template <class E>
typename E::complex_type edition_orbit(const typename E::complex_type& c, std::int32_t p)
{
    direct_orbit<E> orbit(c);
    for (std::int32_t k = 0; k < p; ++k) orbit.next();
    return orbit.z();
}

template <class E>
std::pair<typename E::complex_type, typename E::complex_type> edition_pass(const typename E::complex_type& c,
                                                                         std::int32_t p)
{
    using complex_type = typename E::complex_type;
    const complex_type one(1.0L);
    const typename E::real_type bound = E::overflow_bound();
    direct_orbit<E> orbit(c);
    complex_type d(0.0L);
    for (std::int32_t k = 0; k < p; ++k) {
        d = E::twice(orbit.z()) * d + one;
        if (E::norm_greater(d, bound)) break;
        if (E::norm_greater(orbit.next(), bound)) break;
    }
    return {orbit.z(), d};
}

bool same(mpfr_srcptr a, mpfr_srcptr b) { return mpfr_equal_p(a, b) && mpfr_signbit(a) == mpfr_signbit(b); }

template <class C>
bool same(const C& z, mpfr_srcptr x, mpfr_srcptr y)
{
    return same(z.re().get_mpfr(), x) && same(z.im().get_mpfr(), y);
}

// The counters of a row from the times of the kit, bare MPFR and bigreal.
void report(benchmark::State& state, const std::vector<double>& t, std::int32_t p, mpfr_prec_t bits)
{
    state.counters["bits"] = static_cast<double>(bits);
    state.counters["step_ns"] = t[0] * 1e9 / p;
    state.counters["mpfr_step_ns"] = t[1] * 1e9 / p;
    state.counters["bigreal_step_ns"] = t[2] * 1e9 / p;
    state.counters["kit_per_mpfr"] = t[0] / t[1];
    state.counters["kit_per_bigreal"] = t[0] / t[2];
}

// The orbit row (newton false) or the Newton row of the width of N limbs.
template <int N, bool newton>
void row(benchmark::State& state)
{
    using K = kit_edition<N>;
    constexpr mpfr_prec_t bits = K::precision_bits;
    bare_mpfr bare(bits);
    const typename K::complex_type c(typename K::real_type(bare.cr()), typename K::real_type(bare.ci()));
    bigreal_precision at(bits);
    const bigcomplex big_c(bigreal(bare.cr()), bigreal(bare.ci()));
    const std::int32_t p = point.period;

    const auto kit_run = [&] {
        if constexpr (newton) return edition_pass<K>(c, p);
        else return edition_orbit<K>(c, p);
    };
    const auto big_run = [&] {
        if constexpr (newton) return edition_pass<big_edition>(big_c, p);
        else return edition_orbit<big_edition>(big_c, p);
    };
    const auto bare_run = [&] {
        if constexpr (newton) bare.newton(p);
        else bare.orbit(p);
        return 0;
    };
    const auto on_bare_bits = [&](const auto& ended) {
        if constexpr (newton) {
            return same(ended.first, bare.x(), bare.y()) && same(ended.second, bare.dr(), bare.di());
        } else {
            return same(ended, bare.x(), bare.y());
        }
    };
    bare_run();
    if (!on_bare_bits(kit_run()) || !on_bare_bits(big_run())) {
        state.SkipWithError("a baseline does not end on the kit's bits");
        return;
    }
    report(state, time_round_robin(state, kit_run, bare_run, big_run), p, bits);
}

template <int... n>
void register_rows(std::integer_sequence<int, n...>)
{
    const auto name = [](const char* what, int limbs) {
        return std::string("kit_width/") + what + "/" + std::to_string(mfloat_detail::kit_precision(limbs));
    };
    (benchmark::RegisterBenchmark(name("orbit", n).c_str(), row<n, false>)->Unit(benchmark::kMillisecond)->UseManualTime(),
     ...);
    (benchmark::RegisterBenchmark(name("newton", n).c_str(), row<n, true>)
         ->Unit(benchmark::kMillisecond)
         ->UseManualTime(),
     ...);
}

const bool registered = (register_rows(kit_widths{}), true);

}  // namespace
