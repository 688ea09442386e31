// The pixels' orbits by perturbation around the periodic reference, with
// the table of merged linear runs, and the scene turned into the picture.
//
// The table.  A step from m (1 <= m < q) with the square dropped is
// eps' = A eps + B d with A = 2 Z_m, B = 1.  The dropped |eps|^2 is at most
// u |A eps| (u the unit roundoff of T) while |eps| < r = u |A|: no more than
// the rounding error that the step itself makes in its largest term.  Two
// runs x (from m, l_x steps) and y (from m + l_x) merge into
//
//     A = A_y A_x,   B = A_y B_x + B_y,
//     r = min(r_x, (r_y - |B_x| dmax) / |A_x|),
//
// where dmax bounds |d| over the view: inside r, the eps after x, at most
// |A_x| |eps| + |B_x| |d|, is inside r_y.  So every step inside a run has
// its eps within its own radius, where |eps| is a tiny part of |Z| (which
// is at most 2): the orbit can neither escape nor come closer to 0 than to
// the reference there, and the pixel sees the same events as when it
// steps.  Runs start at m = 1, after the step from Z_0 = 0, which is all
// square (eps' = eps^2 + d) and is always stepped.  Level k holds the runs
// of 2^k steps from m = 1 + i 2^k (the last one shorter); a pixel at m
// takes the longest run from there whose radius holds its eps.
//
// The cycle test (see orbit()) takes a pixel for interior when its orbit
// returns to a value it had, to 2^-36 of its size.  An exterior orbit that
// crawls past a parabolic point (a cusp, the root of a bulb) moves by
// about its parameter's distance from that point, in the component's own
// scale, per pass; only a view far finer than 2^-36 of a component's size
// at such a point would hold pixels that it misjudges.
//
// Merged runs round differently from the steps they replace, so at a
// pixel whose escape step hangs on the last bits of its offset (next to
// structure finer than the rounding of the orbit) the two may differ, as
// stepping in double and in long double differ there; wherever the exact
// step of c0 + d is settled, both find it.
#include "view.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "low_traits.h"
#include "paint.h"

namespace {

template <class T>
bool finite(const lowcomplex<T>& z)
{
    return low_finite(z.re) && low_finite(z.im);
}

// |a| < |b|, without squares that leave T's range.  The magnitudes (the
// larger part) decide most cases; near a tie both are scaled by b's.
// Inlined into the step loops: as a call, it made the compiler keep eps
// on the stack around it once the loop held Newton's state too.
template <class T>
[[gnu::always_inline]] inline bool closer_to_zero(const lowcomplex<T>& a, const lowcomplex<T>& b)
{
    const T ma = magnitude(a);
    const T mb = magnitude(b);
    if (ma > mb + mb) return false;   // |a| >= ma > 2 mb >= |b|
    if (ma + ma < mb) return true;    // |a| <= sqrt(2) ma < mb <= |b|
    const T sa_re = a.re / mb, sa_im = a.im / mb;
    const T sb_re = b.re / mb, sb_im = b.im / mb;
    return sa_re * sa_re + sa_im * sa_im < sb_re * sb_re + sb_im * sb_im;
}

// The distance from c to the set at an escape, in units of the pixel that
// dz is measured in: 2 |z| log |z| / |dz|, within a factor 4 of the true
// distance (Koebe's quarter theorem) once |z| is large.  0 when dz has
// left T's range (then the set is far nearer than a pixel).
template <class T>
double distance_estimate(const T& nz, const lowcomplex<T>& dz)
{
    const double norm_z = low_to_double(nz);
    const T size = abs(dz);
    if (!low_finite(size) || !(size > T(0))) return 0.0;
    const double d = low_to_double(T(std::sqrt(norm_z) * std::log(norm_z)) / size);
    return std::isfinite(d) ? d : 0.0;
}

// The helpers of four lanes are compiled (alone) without AVX too, which
// would pass their vectors otherwise if they were not inlined; they are.
#pragma GCC diagnostic ignored "-Wpsabi"

// Lanes of doubles side by side for the pixels' loop (see orbits()):
// two in one SSE2 register, or four in one AVX register where the
// processor has AVX (the same IEEE operations, in three-operand form).
typedef double double_lanes __attribute__((vector_size(16)));
typedef double double_lanes4 __attribute__((vector_size(32)));
#if defined(__x86_64__)
#define NUCLEUS_VIEW_AVX 1
#endif

// The lanes where a packed comparison holds, one bit each.
template <class M>
[[gnu::always_inline]] inline unsigned lanes_where(const M& mask)
{
#if defined(__SSE2__)
    if constexpr (sizeof(M) == 16) return static_cast<unsigned>(_mm_movemask_pd((__m128d)mask));
    if constexpr (sizeof(M) == 32) {
        const __m128d low = (__m128d)__builtin_shufflevector(mask, mask, 0, 1);
        const __m128d high = (__m128d)__builtin_shufflevector(mask, mask, 2, 3);
        return static_cast<unsigned>(_mm_movemask_pd(low) | _mm_movemask_pd(high) << 2);
    }
#endif
    unsigned bits = 0;
    for (int i = 0; i < static_cast<int>(sizeof(M) / sizeof(mask[0])); ++i) bits |= unsigned(mask[i] != 0) << i;
    return bits;
}

// The lanes where three packed comparisons all hold.
template <class M>
[[gnu::always_inline]] inline unsigned lanes_where_all(const M& a, const M& b, const M& c)
{
#if defined(__SSE2__)
    // As a vector of booleans, a & b would be made one lane at a time.
    if constexpr (sizeof(M) == 16)
        return static_cast<unsigned>(_mm_movemask_pd(_mm_and_pd(_mm_and_pd((__m128d)a, (__m128d)b), (__m128d)c)));
#endif
    if constexpr (sizeof(M) == 32) {
        typedef long long bits __attribute__((vector_size(32)));
        return lanes_where((bits)a & (bits)b & (bits)c);
    }
    return lanes_where(a) & lanes_where(b) & lanes_where(c);
}

// mask ? a : b, lane by lane.
template <class M, class V>
[[gnu::always_inline]] inline V lanes_select(const M& mask, const V& a, const V& b)
{
    return (V)(((M)a & mask) | ((M)b & ~mask));
}

// magnitude() of each lane's complex number: the larger of |re| and |im|,
// chosen as magnitude() chooses (a > b ? a : b).
template <class V>
[[gnu::always_inline]] inline V lanes_magnitude(const V& re, const V& im)
{
    using M = decltype(re < im);
    const M bits = M{} + std::numeric_limits<long long>::max();   // all but the sign
    const V a = (V)((M)re & bits);
    const V b = (V)((M)im & bits);
    return lanes_select(a > b, a, b);
}

}  // namespace

template <class T>
struct view_reference<T>::table {
    struct run {
        lowcomplex<T> a;
        lowcomplex<T> b;
        T radius{};   // of |eps|
        T reach{};    // of magnitude(eps): radius / 2 <= radius / sqrt(2)
        std::size_t length = 0;
        // The run on eps (and on dz, the distance estimate's derivative).
        void apply(lowcomplex<T>& eps, lowcomplex<T>& dz, const lowcomplex<T>& d, const T& pixel) const
        {
            eps = a * eps + b * d;
            dz = a * dz + pixel * b;
        }
    };

    std::vector<lowcomplex<T>> z;       // Z_m
    std::vector<lowcomplex<T>> twice;   // 2 Z_m
    // What a step from m reads, side by side for orbits(): 2 Z_m and
    // Z_{m+1} (Z_0 after the last).
    struct step_pair {
        lowcomplex<T> twice;
        lowcomplex<T> next;
    };
    std::vector<step_pair> steps;
    T max_offset{};
    std::vector<std::vector<run>> levels;
    std::vector<T> first_reach;   // levels[0][pos].reach, packed for the common test

    void build();
    run merge(const run& x, const run& y) const;

    template <bool merged>
    view_escape orbit(const lowcomplex<T>& d, std::int64_t max_iterations, const T& pixel) const;
    // orbit<true> of d[0 .. count) into out[], several orbits side by
    // side, each lane of V one of them (T = double).
    template <class V>
    [[gnu::always_inline]] void orbits(const lowcomplex<T>* d, std::size_t count, std::int64_t max_iterations,
                                       const T& pixel, view_escape* out) const;
    // orbits() in two lanes (SSE2) and in four (AVX), each compiled whole
    // for its instructions (T = double).
    void orbits2(const lowcomplex<T>* d, std::size_t count, std::int64_t max_iterations, const T& pixel,
                 view_escape* out) const;
    void orbits4(const lowcomplex<T>* d, std::size_t count, std::int64_t max_iterations, const T& pixel,
                 view_escape* out) const;
    // The longest run from m (>= 1) whose reach holds an eps of this
    // magnitude and that ends within `left` steps; none when none does.
    [[gnu::always_inline]] const run* run_from(std::size_t m, const T& size, std::int64_t left) const
    {
        // A run's radius is at most that of its first half, so the runs
        // from pos are tried from the shortest up and the last one that
        // holds eps is taken.
        const std::size_t pos = m - 1;
        const run* taken = nullptr;
        if (size < first_reach[pos]) {
            for (std::size_t k = 0; k < levels.size() && (pos & ((std::size_t(1) << k) - 1)) == 0; ++k) {
                const run& r = levels[k][pos >> k];
                if (!(size < r.reach) || static_cast<std::int64_t>(r.length) > left) break;
                taken = &r;
            }
        }
        return taken;
    }
    // What try_newton keeps over one orbit.
    struct newton_state {
        std::int64_t from = 0;      // the step it may be tried from
        std::int64_t held_at = 0;   // the step of the value held
        bool tried = false;         // for that value
        std::int64_t spent = 0;     // steps, of the budget
        // The last steps n at which |z_n| came nearer to 0 than at every
        // step before (the orbit's partials), oldest first.
        static constexpr int kept = 8;
        std::int64_t partials[kept] = {};
        int partial_count = 0;
        [[gnu::noinline, gnu::cold]] void partial_at(std::int64_t n)
        {
            if (partial_count == kept) {
                std::copy(partials + 1, partials + kept, partials);
                --partial_count;
            }
            partials[partial_count++] = n;
        }
    };
    // The cycle test's state over one orbit (see orbit()): the value held
    // at a return to the reference's start, renewed after 1, 2, 4, ...
    // returns.
    struct returns_state {
        lowcomplex<T> held;
        bool holding = false;
        std::uint64_t returns = 0, renew_at = 1;
    };
    // At a return to the reference's start (m = 0) after n steps, where the
    // pixel's z is eps: true when the orbit has met a cycle (the cycle
    // test, then Newton's).
    [[gnu::always_inline]] bool interior_at_start(returns_state& r, newton_state& s, const lowcomplex<T>& d,
                                                  const lowcomplex<T>& eps, std::int64_t n, bool use_table) const
    {
        const T close_share = T(0x1p-36);
        if (r.holding) {
            const T apart = magnitude(eps - r.held);
            if (!(apart > close_share * magnitude(r.held))) return true;
            if (n >= s.from && try_newton(s, d, eps, r.held, apart, n, use_table)) return true;
        }
        if (++r.returns == r.renew_at) {
            r.held = eps;
            r.holding = true;
            r.renew_at *= 2;
            s.held_at = n;
            s.tried = false;
        }
        return false;
    }
    // Out of line: the rare paths stay out of the pixels' loop.
    // Its values are taken by value: a reference to the loop's eps or
    // held would keep them in memory through every step of the loop, a
    // store and a load in the chain of each step's dependences (the
    // seahorse view had slowed by a third with the same instructions).
    [[gnu::noinline, gnu::cold]] bool try_newton(newton_state& s, lowcomplex<T> d, lowcomplex<T> eps,
                                      lowcomplex<T> held, T apart, std::int64_t n,
                                      bool use_table) const;
    [[gnu::noinline]] bool attracting_cycle(const lowcomplex<T>& d, lowcomplex<T> z0, std::int64_t p, bool use_table,
                          std::int64_t budget, std::int64_t& spent) const;
};

template <class T>
typename view_reference<T>::table::run view_reference<T>::table::merge(const run& x, const run& y) const
{
    run r;
    r.a = y.a * x.a;
    r.b = y.a * x.b + y.b;
    r.length = x.length + y.length;
    const T ax = abs(x.a);
    const T rest = y.radius - abs(x.b) * max_offset;
    T inner = T(0);
    if (rest > T(0)) inner = ax > T(0) ? rest / ax : x.radius;
    r.radius = inner < x.radius ? inner : x.radius;
    // In double the coefficients of a long run can overflow; such a run is
    // never taken, nor any run made from it.
    if (!finite(r.a) || !finite(r.b) || !low_finite(r.radius) || !(r.radius > T(0))) r.radius = T(0);
    r.reach = r.radius * T(0.5);
    return r;
}

template <class T>
void view_reference<T>::table::build()
{
    const std::size_t steps = z.size() - 1;   // from m = 1 .. q - 1
    if (steps == 0) return;
    const T u = unit_roundoff<T>();
    std::vector<run> level(steps);
    for (std::size_t i = 0; i < steps; ++i) {
        run& r = level[i];
        r.a = twice[i + 1];
        r.b = lowcomplex<T>(T(1), T(0));
        r.radius = u * abs(r.a);
        if (!low_finite(r.radius)) r.radius = T(0);
        r.reach = r.radius * T(0.5);
        r.length = 1;
    }
    for (const run& r : level) first_reach.push_back(r.reach);
    levels.push_back(std::move(level));
    while (levels.back().size() > 1) {
        const std::vector<run>& below = levels.back();
        std::vector<run> above((below.size() + 1) / 2);
        for (std::size_t i = 0; i < above.size(); ++i)
            above[i] = 2 * i + 1 < below.size() ? merge(below[2 * i], below[2 * i + 1]) : below[2 * i];
        levels.push_back(std::move(above));
    }
}

// Newton's method on f^p(z) = z from z0, a value of the pixel's z at the
// reference's start (m = 0, where z is eps itself), stepping as orbit()
// does (with the merged runs when use_table) with the derivative of z_p by
// z0 beside it: a run eps' = A eps + B d multiplies it by A.  True when it
// settles (the last step below 2^-30 of |z0|, then one more) on a cycle
// whose multiplier (f^p)'(z) is below 1 - 2^-20 in modulus: the pixel's c
// then has an attracting cycle, and every parameter with one lies inside
// the set, whichever cycle of c's it is.  The margin is far above the
// rounding of the product of p factors 2 z; a cycle nearer to neutral is
// left to the plain test.  Each pass of p steps is added to `spent`, and
// none is begun that would take it past `budget`.
template <class T>
bool view_reference<T>::table::attracting_cycle(const lowcomplex<T>& d, lowcomplex<T> z0, std::int64_t p,
                                                bool use_table, std::int64_t budget, std::int64_t& spent) const
{
    const std::size_t q = z.size();
    const T bailout_norm = T(view_bailout * view_bailout);
    const lowcomplex<T> one(T(1), T(0));
    bool settled = false;
    T last{};
    for (int iteration = 0; iteration < 10; ++iteration) {
        if (spent + p > budget) return false;
        spent += p;
        lowcomplex<T> eps = z0;
        lowcomplex<T> dz = one;
        std::size_t m = 0;
        // The table is left alone for a while after a miss, as in orbit().
        std::size_t wait = 0, backoff = 1;
        for (std::int64_t k = 0; k < p;) {
            const run* taken = nullptr;
            if (use_table && m != 0 && wait > 0) {
                --wait;
            } else if (use_table && m != 0) {
                const std::size_t pos = m - 1;
                const T size = magnitude(eps);
                if (size < first_reach[pos]) {
                    for (std::size_t l = 0; l < levels.size() && (pos & ((std::size_t(1) << l) - 1)) == 0; ++l) {
                        const run& r = levels[l][pos >> l];
                        if (!(size < r.reach) || static_cast<std::int64_t>(r.length) > p - k) break;
                        taken = &r;
                    }
                }
                if (taken == nullptr) {
                    wait = backoff;
                    backoff = std::min<std::size_t>(2 * backoff, 4096);
                } else {
                    backoff = 1;
                }
            }
            if (taken != nullptr) {
                dz = taken->a * dz;
                eps = taken->a * eps + taken->b * d;
                m += taken->length;
                k += static_cast<std::int64_t>(taken->length);
            } else {
                const lowcomplex<T> full = z[m] + eps;
                dz = (full + full) * dz;
                eps = (twice[m] + eps) * eps + d;
                ++m;
                ++k;
            }
            if (m == q) m = 0;
            const lowcomplex<T> now = z[m] + eps;
            if (norm(now) > bailout_norm) return false;
            if (m != 0 && closer_to_zero(now, eps)) {
                eps = now;
                m = 0;
            }
            if (m == 0) {
                wait = 0;
                backoff = 1;
            }
        }
        if (settled) return finite(dz) && norm(dz) < T(1.0 - 0x1p-19);   // |dz|^2 < (1 - 2^-20)^2
        // Near an attracting cycle the derivative is near its multiplier;
        // one above 2 after a step says the start was not close to one.
        if (iteration > 0 && norm(dz) > T(4)) return false;
        const lowcomplex<T> step = (z[m] + eps - z0) / (dz - one);
        z0 = z0 - step;
        if (!finite(z0) || !finite(dz)) return false;
        const T size = magnitude(step);
        // Far from a root, the steps wander; near one, they shrink.
        if (iteration > 0 && size > last) return false;
        last = size;
        settled = !(size > T(0x1p-30) * magnitude(z0));
    }
    return false;
}

// Newton's test at a return of the orbit to the reference's start, where
// it came back to `apart` from the value `held` it had at step held_at.
// Near the edge of a component the orbit closes in on its cycle only
// slowly (the multiplier is near 1), and the return test may take more
// than the whole limit.  So when the orbit comes back to a held value, to
// 1/16 of its size, Newton's method looks for an attracting cycle through
// it (attracting_cycle), once a held value, not before the orbit has
// taken 1/32 of the limit or 2^16 steps (most orbits have escaped or met
// their cycle by then, and pay nothing for it), and within a budget of as many steps,
// merged runs and all, as the orbit itself has taken: it can at most
// about double a pixel's cost.  True when the pixel is interior.
template <class T>
bool view_reference<T>::table::try_newton(newton_state& s, lowcomplex<T> d, lowcomplex<T> eps,
                                          lowcomplex<T> held, T apart, std::int64_t n,
                                          bool use_table) const
{
    const T near_share = T(0x1p-4);
    if (s.tried || apart > near_share * magnitude(held) || s.spent + (n - s.held_at) > n) return false;
    s.tried = true;
    // The cycle's period may be a part of the returns' one: a pixel inside
    // a component of period p near the root of its child of period k p
    // returns to the reference's start every k p steps or more, where its
    // multiplier to the power k is near 1 and Newton's method on the
    // longer cycle crawls.  Its partials hold p, and Newton's method on p
    // settles fast there.  So the partials that divide the returns'
    // period are tried first.
    const std::int64_t returns_period = n - s.held_at;
    for (int i = 0; i < s.partial_count; ++i) {
        const std::int64_t p = s.partials[i];
        if (p <= 0 || p >= returns_period || returns_period % p != 0) continue;
        if (attracting_cycle(d, eps, p, use_table, n, s.spent)) return true;
    }
    return attracting_cycle(d, eps, returns_period, use_table, n, s.spent);
}

template <class T>
template <bool merged>
view_escape view_reference<T>::table::orbit(const lowcomplex<T>& d, std::int64_t max_iterations, const T& pixel) const
{
    const std::size_t q = z.size();
    const bool use_table = merged && !levels.empty() && !(abs(d) > max_offset);
    const T bailout_norm = T(view_bailout * view_bailout);
    lowcomplex<T> eps;   // z_0 = Z_0 = 0
    std::size_t m = 0;
    std::int64_t n = 0;
    // The distance estimate: dz = dz_n/dc in units of the pixel, along
    // the orbit (z_{n+1} = z_n^2 + c gives dz' = 2 z_n dz + pixel; a
    // merged run eps' = A eps + B d gives dz' = A dz + B pixel), and z_n,
    // the value of the last pass.  Neither feeds back into the orbit.
    lowcomplex<T> dz;
    lowcomplex<T> z_now;
    // After a miss the table is left alone for a while, twice as long
    // after each further miss, until the orbit is back at the start of the
    // reference: in a view where the table rarely holds, its tests would
    // cost more than the runs save.
    std::size_t wait = 0, backoff = 1;
    constexpr std::size_t longest_wait = 4096;
    // The interior.  At each return to the reference's start (m = 0) the
    // pixel's z is eps itself.  When it comes back there to a value it had
    // at an earlier return, to 2^-36 of its size (far above the rounding of
    // the steps between, far below anything a pixel shows), its orbit has
    // fallen into an attracting cycle and will not escape.  The value held
    // is renewed after 1, 2, 4, ... returns, so that a cycle of any number
    // of returns is met; an interior pixel then costs a few of its cycles
    // rather than the whole iteration limit.
    returns_state cycle;
    // Newton's test (try_newton) keeps its own state, apart from the
    // loop's: the step loop runs a third faster without it.
    newton_state newton;
    T least = bailout_norm;   // the least |z_n|^2 so far
    newton.from = std::min<std::int64_t>(max_iterations / 32, std::int64_t{1} << 16);
    while (n < max_iterations) {
        bool jumped = false;
        if (use_table && m != 0 && wait > 0) {
            --wait;
        } else if (use_table && m != 0) {
            const run* taken = run_from(m, magnitude(eps), max_iterations - n);
            if (taken != nullptr) {
                taken->apply(eps, dz, d, pixel);
                m += taken->length;
                n += static_cast<std::int64_t>(taken->length);
                jumped = true;
                backoff = 1;
            } else {
                wait = backoff;
                backoff = std::min(2 * backoff, longest_wait);
            }
        }
        if (!jumped) {
            // (2 Z_m + eps) eps + d
            const lowcomplex<T>& w = twice[m];
            const T sr = w.re + eps.re;
            const T si = w.im + eps.im;
            eps = lowcomplex<T>(sr * eps.re - si * eps.im + d.re, sr * eps.im + si * eps.re + d.im);
            const T zr = z_now.re + z_now.re, zi = z_now.im + z_now.im;
            dz = lowcomplex<T>(zr * dz.re - zi * dz.im + pixel, zr * dz.im + zi * dz.re);
            ++m;
            ++n;
        }
        if (m == q) m = 0;
        const lowcomplex<T> full = z[m] + eps;
        const T nz = norm(full);
        if (nz > bailout_norm) return {n, low_to_double(nz), distance_estimate(nz, dz)};
        z_now = full;
        if (nz < least) {
            least = nz;
            newton.partial_at(n);
        }
        if (m != 0 && closer_to_zero(full, eps)) {
            eps = full;
            m = 0;
        }
        if (m == 0) {
            wait = 0;
            backoff = 1;
            if (interior_at_start(cycle, newton, d, eps, n, use_table)) return {};
        }
    }
    return {};
}

// The same orbits in lanes, side by side: in double, two in one SSE2
// register (x86-64's baseline) step at about the cost of one, since a
// step's time is mostly the latency of its chain of additions and
// multiplications, which two independent orbits share.  Each lane does
// the very operations of orbit<true> on its own orbit, in the same order
// and rounding (IEEE double, no contraction), so each escape step, |z|^2,
// distance and interior verdict is orbit()'s to the bit.  What orbit()
// decides at a step, each lane decides for itself, in scalar code the same
// as orbit()'s: where a lane may try the table, comes back to the start
// of the reference or reaches the limit, which its counts foretell, and
// where packed comparisons of all lanes find that one may escape, reach a
// new least |z| or come closer to 0 than to the reference.  Between those
// steps the lanes only step (a burst).  A lane whose orbit ends takes the
// next pixel.
template <class T>
template <class V>
inline void view_reference<T>::table::orbits(const lowcomplex<T>* d, std::size_t count, std::int64_t max_iterations,
                                      const T& pixel, view_escape* out) const
{
    constexpr int L = sizeof(V) / sizeof(T);
    constexpr unsigned all = (1u << L) - 1;
    const std::size_t q = z.size();
    const T bailout_norm = T(view_bailout * view_bailout);
    const V bailout = V{} + bailout_norm;
    const V pixels = V{} + pixel;
    constexpr std::size_t longest_wait = 4096;
    // The wait of a lane that never tries the table (it counts down by
    // one a step and is renewed at each return to the start).
    constexpr std::size_t never = SIZE_MAX;
    const std::int64_t newton_from = std::min<std::int64_t>(max_iterations / 32, std::int64_t{1} << 16);
    // In a burst, a lane with |z|^2 > |eps|^2 (1 + 2^-20), both norms
    // computed plainly, and |z|^2 >= 2^-900 is farther from 0 than from
    // the reference, whatever closer_to_zero's branches: the norms are
    // then within a few roundings of the true ones (what a square below
    // 2^-1022 loses is far below 2^-900), and so are its scaled ones.
    const V farther_share = V{} + T(1.0 + 0x1p-20);
    const V smallest = V{} + T(0x1p-900);

    // Each lane's orbit, as orbit() keeps it: eps, dz, z_n, d and the
    // least |z_n|^2 in vectors, the rest in scalars.
    V eps_re{}, eps_im{}, dz_re{}, dz_im{}, now_re{}, now_im{}, d_re{}, d_im{}, least{};
    std::size_t m[L], wait[L], backoff[L], sample[L];
    std::int64_t n[L];
    bool use_table[L];
    returns_state cycle[L];
    newton_state newton[L];
    unsigned busy = 0;          // the lanes with a pixel
    std::size_t taken_up = 0;   // the pixels given to a lane so far
    unsigned ended = all;       // the lanes to give the next pixel
    // What lane i decides after a step or a run that brought its orbit to
    // z = full, |z|^2 = norm_full (below its least |z|^2 before when
    // lowered), with eps and dz after it, as orbit() decides it: true when
    // the orbit has ended, its escape in out[].
    const auto decide = [&](int i, const lowcomplex<T>& full, const T& norm_full, bool lowered, lowcomplex<T>& eps,
                            const lowcomplex<T>& dz) __attribute__((always_inline)) {
        const std::int64_t now = n[i];
        if (norm_full > bailout_norm) {
            out[sample[i]] = {now, low_to_double(norm_full), distance_estimate(norm_full, dz)};
            return true;
        }
        if (lowered) newton[i].partial_at(now);
        if (m[i] != 0 && closer_to_zero(full, eps)) {
            eps = full;
            m[i] = 0;
        }
        if (m[i] == 0) {
            wait[i] = use_table[i] ? 0 : never;
            backoff[i] = 1;
            if (interior_at_start(cycle[i], newton[i], lowcomplex<T>(d_re[i], d_im[i]), eps, now, use_table[i])) {
                out[sample[i]] = {};
                return true;
            }
        }
        if (now >= max_iterations) {
            out[sample[i]] = {};
            return true;
        }
        return false;
    };
    for (;;) {
        if (ended != 0) {
#pragma GCC unroll 4
            for (int i = 0; i < L; ++i) {
                if ((ended >> i & 1) == 0) continue;
                if (max_iterations <= 0)
                    while (taken_up < count) out[taken_up++] = {};
                // An idle lane keeps stepping with eps = d = 0, the
                // reference's own orbit, which neither escapes nor
                // overflows; nothing of it is looked at.
                const bool idle = taken_up == count;
                const lowcomplex<T> di = idle ? lowcomplex<T>() : d[taken_up];
                sample[i] = taken_up;
                if (!idle) ++taken_up;
                busy = idle ? busy & ~(1u << i) : busy | 1u << i;
                m[i] = 0;
                n[i] = 0;
                use_table[i] = !idle && !levels.empty() && !(abs(di) > max_offset);
                wait[i] = use_table[i] ? 0 : never;
                backoff[i] = 1;
                cycle[i] = returns_state();
                newton[i] = newton_state();
                newton[i].from = newton_from;
                eps_re[i] = eps_im[i] = dz_re[i] = dz_im[i] = now_re[i] = now_im[i] = T(0);
                d_re[i] = di.re;
                d_im[i] = di.im;
                least[i] = bailout_norm;
            }
            if (busy == 0) return;
            ended = 0;
        }
        // A lane's wait counts its plain steps before its next try of the
        // table.  At the reference's start (m = 0) the step is plain and
        // the next one tries; a try that fails, as most do, leaves the
        // orbit alone and waits again (as orbit() does, its own step
        // included), and fails for sure where eps is outside the reach of
        // the shortest run (run_from's first test).  Only the other tries
        // are left to the step below.
#pragma GCC unroll 4
        for (int i = 0; i < L; ++i) {
            if (wait[i] != 0) continue;
            if (m[i] == 0) {
                wait[i] = 1;
            } else if (!(magnitude(lowcomplex<T>(eps_re[i], eps_im[i])) < first_reach[m[i] - 1])) {
                wait[i] = backoff[i] + 1;
                backoff[i] = std::min(2 * backoff[i], longest_wait);
            }
        }
        // The steps that every lane makes without a try of the table,
        // up to its return to the start at the reference's end (an idle
        // lane's too, which stays within the reference) or the limit.
        std::size_t plain = never;
#pragma GCC unroll 4
        for (int i = 0; i < L; ++i) {
            plain = std::min(plain, q - m[i]);
            if (busy >> i & 1) plain = std::min({plain, wait[i], static_cast<std::size_t>(max_iterations - n[i])});
        }
        V full_re, full_im, nz;
        if (plain > 0) {
            // The burst: each lane's step, (2 Z_m + eps) eps + d, with
            // Z_m and Z_{m+1} side by side (steps[m]), until its end or a
            // step where a lane may have something to decide (the last one
            // may bring a lane back to the start or to the limit).
            const step_pair* at[L];
#pragma GCC unroll 4
            for (int i = 0; i < L; ++i) at[i] = &steps[m[i]];
            const V quiet_least = lanes_select(least < smallest, smallest, least);
            std::size_t made = 0;
            bool stopped = false;
            do {
                V w_re, w_im, next_re, next_im;
                if constexpr (L == 4) {
                    // Each lane's 2 Z_m, Z_{m+1} in one load, the four
                    // turned into the lanes' re and im.
                    V p[L];
#pragma GCC unroll 4
                    for (int i = 0; i < L; ++i) {
                        std::memcpy(&p[i], at[i], sizeof(V));
                        ++at[i];
                    }
                    const V re01 = __builtin_shufflevector(p[0], p[1], 0, 4, 2, 6);
                    const V im01 = __builtin_shufflevector(p[0], p[1], 1, 5, 3, 7);
                    const V re23 = __builtin_shufflevector(p[2], p[3], 0, 4, 2, 6);
                    const V im23 = __builtin_shufflevector(p[2], p[3], 1, 5, 3, 7);
                    w_re = __builtin_shufflevector(re01, re23, 0, 1, 4, 5);
                    next_re = __builtin_shufflevector(re01, re23, 2, 3, 6, 7);
                    w_im = __builtin_shufflevector(im01, im23, 0, 1, 4, 5);
                    next_im = __builtin_shufflevector(im01, im23, 2, 3, 6, 7);
                } else {
#pragma GCC unroll 4
                    for (int i = 0; i < L; ++i) {
                        w_re[i] = at[i]->twice.re;
                        w_im[i] = at[i]->twice.im;
                        next_re[i] = at[i]->next.re;
                        next_im[i] = at[i]->next.im;
                        ++at[i];
                    }
                }
                const V sr = w_re + eps_re;
                const V si = w_im + eps_im;
                const V e_re = sr * eps_re - si * eps_im + d_re;
                const V e_im = sr * eps_im + si * eps_re + d_im;
                const V zr = now_re + now_re, zi = now_im + now_im;
                const V g_re = zr * dz_re - zi * dz_im + pixels;
                const V g_im = zr * dz_im + zi * dz_re;
                eps_re = e_re;
                eps_im = e_im;
                dz_re = g_re;
                dz_im = g_im;
                full_re = next_re + eps_re;
                full_im = next_im + eps_im;
                nz = full_re * full_re + full_im * full_im;
                now_re = full_re;
                now_im = full_im;
                ++made;
                const V ne = eps_re * eps_re + eps_im * eps_im;
                const unsigned quiet = lanes_where_all(nz <= bailout, nz >= quiet_least, nz > ne * farther_share);
                if ((quiet | ~busy) != ~0u) {
                    stopped = true;
                    break;
                }
            } while (made < plain);
            bool decided = stopped;
#pragma GCC unroll 4
            for (int i = 0; i < L; ++i) {
                m[i] += made;
                n[i] += static_cast<std::int64_t>(made);
                wait[i] -= made;
                if (m[i] == q) m[i] = 0;
                decided |= m[i] == 0 || n[i] >= max_iterations;
            }
            if (!decided) continue;
        } else {
            // One step, each lane as orbit() makes it: the table first,
            // for each lane whose wait is over.  A lane that takes a run
            // goes on alone (its orbit is its own) with the tries that
            // follow a run at once, until one misses, the orbit is back at
            // the reference's start or has ended; then it steps with the
            // others.
#pragma GCC unroll 4
            for (int i = 0; i < L; ++i) {
                if (wait[i] > 0) {
                    --wait[i];
                    continue;
                }
                if (m[i] == 0) continue;
                lowcomplex<T> e(eps_re[i], eps_im[i]), g(dz_re[i], dz_im[i]), full(now_re[i], now_im[i]);
                T low = least[i];
                for (;;) {
                    const run* taken = run_from(m[i], magnitude(e), max_iterations - n[i]);
                    if (taken == nullptr) {
                        wait[i] = backoff[i];
                        backoff[i] = std::min(2 * backoff[i], longest_wait);
                        break;
                    }
                    taken->apply(e, g, lowcomplex<T>(d_re[i], d_im[i]), pixel);
                    m[i] += taken->length;
                    n[i] += static_cast<std::int64_t>(taken->length);
                    backoff[i] = 1;
                    if (m[i] == q) m[i] = 0;
                    full = z[m[i]] + e;
                    const T norm_full = norm(full);
                    const bool lowered = norm_full < low;
                    if (lowered) low = norm_full;
                    if (decide(i, full, norm_full, lowered, e, g)) {
                        ended |= 1u << i;
                        break;
                    }
                    if (m[i] == 0) break;
                }
                eps_re[i] = e.re;
                eps_im[i] = e.im;
                dz_re[i] = g.re;
                dz_im[i] = g.im;
                now_re[i] = full.re;
                now_im[i] = full.im;
                least[i] = low;
            }
            V w_re, w_im;
#pragma GCC unroll 4
            for (int i = 0; i < L; ++i) {
                w_re[i] = twice[m[i]].re;
                w_im[i] = twice[m[i]].im;
            }
            const V sr = w_re + eps_re;
            const V si = w_im + eps_im;
            const V e_re = sr * eps_re - si * eps_im + d_re;
            const V e_im = sr * eps_im + si * eps_re + d_im;
            const V zr = now_re + now_re, zi = now_im + now_im;
            const V g_re = zr * dz_re - zi * dz_im + pixels;
            const V g_im = zr * dz_im + zi * dz_re;
            eps_re = e_re;
            eps_im = e_im;
            dz_re = g_re;
            dz_im = g_im;
            V z_re, z_im;
#pragma GCC unroll 4
            for (int i = 0; i < L; ++i) {
                ++m[i];
                ++n[i];
                if (m[i] == q) m[i] = 0;
                z_re[i] = z[m[i]].re;
                z_im[i] = z[m[i]].im;
            }
            full_re = z_re + eps_re;
            full_im = z_im + eps_im;
            nz = full_re * full_re + full_im * full_im;
            now_re = full_re;
            now_im = full_im;
        }
        // What each lane decides after its step.  closer_to_zero(full,
        // eps) is false where magnitude(full) > 2 magnitude(eps): most
        // steps.
        const auto lower = nz < least;
        least = lanes_select(lower, nz, least);
        const V full_size = lanes_magnitude(full_re, full_im);
        const V eps_size = lanes_magnitude(eps_re, eps_im);
        const unsigned lowered = lanes_where(lower);
        unsigned events = lanes_where(nz > bailout) | lowered | (~lanes_where(full_size > eps_size + eps_size) & all);
#pragma GCC unroll 4
        for (int i = 0; i < L; ++i) events |= unsigned(m[i] == 0 || n[i] >= max_iterations) << i;
        events &= busy & ~ended;
#pragma GCC unroll 4
        for (int i = 0; i < L; ++i) {
            if ((events >> i & 1) == 0) continue;
            lowcomplex<T> e(eps_re[i], eps_im[i]);
            if (decide(i, lowcomplex<T>(full_re[i], full_im[i]), nz[i], lowered >> i & 1, e,
                       lowcomplex<T>(dz_re[i], dz_im[i])))
                ended |= 1u << i;
            eps_re[i] = e.re;
            eps_im[i] = e.im;
        }
    }
}

template <>
[[gnu::noinline]] void view_reference<double>::table::orbits2(const lowcomplex<double>* d, std::size_t count,
                                                              std::int64_t max_iterations, const double& pixel,
                                                              view_escape* out) const
{
    orbits<double_lanes>(d, count, max_iterations, pixel, out);
}

#if defined(NUCLEUS_VIEW_AVX)
template <>
[[gnu::noinline, gnu::target("avx")]] void view_reference<double>::table::orbits4(const lowcomplex<double>* d,
                                                                                  std::size_t count,
                                                                                  std::int64_t max_iterations,
                                                                                  const double& pixel,
                                                                                  view_escape* out) const
{
    orbits<double_lanes4>(d, count, max_iterations, pixel, out);
}
#endif

template <class T>
view_reference<T>::view_reference(std::vector<lowcomplex<T>> orbit, T max_offset) : table_(new table)
{
    if (orbit.empty() || !(orbit[0] == lowcomplex<T>()))
        throw std::invalid_argument("view: the reference orbit must start at Z_0 = 0");
    table_->z = std::move(orbit);
    table_->twice.reserve(table_->z.size());
    for (const lowcomplex<T>& w : table_->z) table_->twice.push_back(w + w);
    if constexpr (std::is_same_v<T, double>) {
        const std::size_t q = table_->z.size();
        table_->steps.reserve(q);
        for (std::size_t m = 0; m < q; ++m) table_->steps.push_back({table_->twice[m], table_->z[(m + 1) % q]});
    }
    table_->max_offset = max_offset;
    table_->build();
}

template <class T>
view_reference<T>::~view_reference() = default;
template <class T>
view_reference<T>::view_reference(view_reference&&) noexcept = default;
template <class T>
view_reference<T>& view_reference<T>::operator=(view_reference&&) noexcept = default;

template <class T>
view_escape view_reference<T>::escape(const lowcomplex<T>& d, std::int64_t max_iterations, const T& pixel) const
{
    return table_->template orbit<true>(d, max_iterations, pixel);
}

template <class T>
void view_reference<T>::escapes(const lowcomplex<T>* d, std::size_t count, std::int64_t max_iterations, const T& pixel,
                                view_escape* out, int lanes) const
{
    if constexpr (std::is_same_v<T, double>) {
        // The lanes' bursts end at the reference's end at the latest: below
        // a period of about 32 (the shallow views) they cost more than they
        // save, and the orbits go one at a time.
        constexpr std::size_t shortest_lanes_period = 32;
        if (lanes == 0 && table_->z.size() < shortest_lanes_period) lanes = 1;
#if defined(NUCLEUS_VIEW_AVX)
        static const bool avx = __builtin_cpu_supports("avx");
        if (lanes == 0) lanes = avx ? 4 : 2;
        if (lanes >= 4 && avx) {
            table_->orbits4(d, count, max_iterations, pixel, out);
            return;
        }
#endif
        if (lanes != 1) {
            table_->orbits2(d, count, max_iterations, pixel, out);
            return;
        }
    }
    for (std::size_t i = 0; i < count; ++i) out[i] = escape(d[i], max_iterations, pixel);
}

template <class T>
view_escape view_reference<T>::escape_stepwise(const lowcomplex<T>& d, std::int64_t max_iterations,
                                               const T& pixel) const
{
    return table_->template orbit<false>(d, max_iterations, pixel);
}

template <class T>
std::size_t view_reference<T>::period() const
{
    return table_->z.size();
}

template <class T>
std::size_t view_reference<T>::levels() const
{
    return table_->levels.size();
}

namespace {

template <class T>
void check_scene(const view_scene<T>& scene)
{
    if (scene.width <= 0 || scene.height <= 0) throw std::invalid_argument("view: the picture has no pixels");
    if (!(scene.half_width > T(0))) throw std::invalid_argument("view: the half-width must be positive");
    if (scene.max_iterations < 0) throw std::invalid_argument("view: the iteration limit is negative");
    if (scene.reference.empty() || !(scene.reference[0] == lowcomplex<T>()))
        throw std::invalid_argument("view: the reference orbit must start at Z_0 = 0");
}

template <class T>
T pixel_size(const view_scene<T>& scene)
{
    return (scene.half_width + scene.half_width) / T(static_cast<double>(scene.width));
}

// The offset of the point at pixel coordinates (x, y).
template <class T>
lowcomplex<T> offset_at(const view_scene<T>& scene, const T& size, double x, double y)
{
    const double across = x + 0.5 - 0.5 * scene.width;
    const double up = 0.5 * scene.height - 0.5 - y;
    return lowcomplex<T>(scene.center.re + T(across) * size, scene.center.im + T(up) * size);
}

// Pixel coordinates of an offset; far outside the picture they are clamped,
// which keeps them finite and still outside.
template <class T>
pixel_point pixel_of(const view_scene<T>& scene, const T& size, const lowcomplex<T>& offset)
{
    constexpr double far = 1e9;
    const double x = low_to_double((offset.re - scene.center.re) / size) + 0.5 * scene.width - 0.5;
    const double y = 0.5 * scene.height - 0.5 - low_to_double((offset.im - scene.center.im) / size);
    return {std::clamp(x, -far, far), std::clamp(y, -far, far)};
}

// A bound on |d| over the whole view: its center's distance plus the
// half-diagonal, with room for the rounding of the pixels' offsets.
template <class T>
T offset_bound(const view_scene<T>& scene)
{
    const double aspect = static_cast<double>(scene.height) / scene.width;
    const double diagonal = std::sqrt(1.0 + aspect * aspect) * (1.0 + 0x1p-30);
    return (abs(scene.center) + scene.half_width * T(diagonal)) * T(1.0 + 0x1p-30);
}

}  // namespace

template <class T>
lowcomplex<T> view_pixel_offset(const view_scene<T>& scene, int x, int y)
{
    return offset_at(scene, pixel_size(scene), x, y);
}

namespace {

// The escapes of the samples in rows [y0, y1), every `stride`-th row and
// column from column x0, row by row.  Where `wanted` is given, only the
// samples it says yes to are computed (the others are left as they come,
// not escaped).  Rows are handed out one at a time: the
// rows near a minibrot cost far more than the rest.  Each pixel is
// computed alone, so the result does not depend on the number of threads.
// `row_done` is called after each row, from the thread that made it,
// never from two at once.
template <class T>
std::vector<view_escape> escapes_of_rows(const view_scene<T>& scene, const view_reference<T>& reference, view_method method,
                                         int y0, int y1, int stride, const std::function<void()>& row_done, int x0 = 0,
                                         const std::function<bool(int x, int y)>& wanted = {})
{
    const T size = pixel_size(scene);
    const int rows = (y1 - y0 + stride - 1) / stride;
    const int columns = (scene.width - x0 + stride - 1) / stride;
    const std::size_t width = static_cast<std::size_t>(columns);
    std::vector<view_escape> out(width * static_cast<std::size_t>(rows));
    std::atomic<int> next_row{0};
    std::atomic<bool> stopped{false};
    std::mutex told;
    auto work = [&] {
        std::vector<lowcomplex<T>> offsets;
        std::vector<std::size_t> where;
        std::vector<view_escape> ends;
        for (int r; (r = next_row.fetch_add(1)) < rows;) {
            if (stopped.load() || (scene.stop && scene.stop())) {
                stopped = true;
                return;
            }
            const int y = y0 + r * stride;
            view_escape* row = &out[static_cast<std::size_t>(r) * width];
            offsets.clear();
            where.clear();
            for (int i = 0; i < columns; ++i) {
                const int x = x0 + i * stride;
                if (wanted && !wanted(x, y)) continue;
                offsets.push_back(offset_at(scene, size, x, y));
                where.push_back(static_cast<std::size_t>(i));
            }
            ends.resize(offsets.size());
            if (method == view_method::merged) {
                reference.escapes(offsets.data(), offsets.size(), scene.max_iterations, size, ends.data());
            } else {
                for (std::size_t i = 0; i < offsets.size(); ++i)
                    ends[i] = reference.escape_stepwise(offsets[i], scene.max_iterations, size);
            }
            for (std::size_t i = 0; i < ends.size(); ++i) row[where[i]] = ends[i];
            if (row_done) {
                const std::lock_guard<std::mutex> lock(told);
                row_done();
            }
        }
    };
    unsigned threads = scene.threads != 0 ? scene.threads : std::max(1u, std::thread::hardware_concurrency());
    threads = std::min<unsigned>(threads, static_cast<unsigned>(rows));
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    if (stopped) throw view_stopped{};
    return out;
}

// The samples of rows [s0, s1) of the fine scene (supersample k), one a
// pixel first and the rest only where they can change the picture.  Each
// pixel's probe is its sample (k / 2, k / 2); a pixel whose probe agrees
// with the probes of its four neighbours (probes_disagree, on `scale`)
// takes the probe's escape for all its samples, and only the others have
// all their samples computed.  Where the colours change slowly from pixel
// to pixel, and deep inside the set, the samples would have agreed; where
// they change fast (at the boundary and the filaments), every sample is
// taken.  `probes` holds the probes of pixel rows [p0, p0 + probes.size()
// / width), which must reach one row beyond the pixels of [s0, s1).
std::vector<view_escape> refined_rows(int width, int k, int s0, int s1, const std::vector<view_escape>& probes,
                                      int p0, const colour_scale& scale,
                                      const std::function<std::vector<view_escape>(const std::function<bool(int, int)>&)>& compute)
{
    const int p1 = p0 + static_cast<int>(probes.size() / static_cast<std::size_t>(width));
    const auto probe = [&](int x, int y) -> const view_escape& {
        return probes[static_cast<std::size_t>(y - p0) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    };
    const std::vector<char> refine = probes_disagree(probes, width, p1 - p0, k, scale);
    const auto refined = [&](int x, int y) {
        return refine[static_cast<std::size_t>(y - p0) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] != 0;
    };
    std::vector<view_escape> samples = compute([&](int sx, int sy) {
        const int x = sx / k, y = sy / k;
        return refined(x, y) && !(sx % k == k / 2 && sy % k == k / 2);
    });
    const std::size_t fine_width = static_cast<std::size_t>(width) * static_cast<std::size_t>(k);
    for (int sy = s0; sy < s1; ++sy)
        for (std::size_t sx = 0; sx < fine_width; ++sx) {
            const int x = static_cast<int>(sx) / k, y = sy / k;
            if (refined(x, y) && !(static_cast<int>(sx) % k == k / 2 && sy % k == k / 2)) continue;
            samples[static_cast<std::size_t>(sy - s0) * fine_width + sx] = probe(x, y);
        }
    return samples;
}

// A picture of at most this many samples is made in one band, its colour
// scale from all of them; a larger one in bands of about band_samples,
// its scale from a regular subset of at most preview_samples, so that
// its memory stays bounded (some 30 bytes a sample of a band) whatever
// its size.
constexpr std::size_t whole_samples = std::size_t(1) << 21;
constexpr std::size_t band_samples = std::size_t(1) << 20;
constexpr std::size_t preview_samples = std::size_t(1) << 18;

}  // namespace

template <class T>
std::vector<view_escape> view_escapes(const view_scene<T>& scene, view_method method)
{
    check_scene(scene);
    const view_reference<T> reference(scene.reference, offset_bound(scene));
    return escapes_of_rows(scene, reference, method, 0, scene.height, 1, {});
}

template <class T>
void render_view_rows(const view_scene<T>& scene, const std::function<void(const std::uint8_t*)>& row)
{
    if (scene.supersample < 1 || scene.supersample > 16)
        throw std::invalid_argument("view: the supersample must be 1 to 16");
    const int k = scene.supersample;
    // The samples are the pixels of the same view at supersample times the size.
    view_scene<T> fine = scene;
    fine.width = scene.width * k;
    fine.height = scene.height * k;
    check_scene(fine);
    const view_reference<T> reference(fine.reference, offset_bound(fine));

    const T size = pixel_size(scene);
    view_marks marks;
    for (const view_nucleus<T>& n : scene.nuclei) {
        nucleus_mark mark;
        mark.at = pixel_of(scene, size, n.offset);
        mark.period = n.period;
        if (n.domain_radius) mark.domain_radius = std::min(1e9, low_to_double(*n.domain_radius / size));
        marks.nuclei.push_back(mark);
    }
    for (const view_point<T>& m : scene.points) marks.points.push_back({pixel_of(scene, size, m.offset), m.label});
    if (scene.start) marks.start = pixel_of(scene, size, *scene.start);
    marks.caption = scene.caption;
    const view_painter painter(scene.width, scene.height, k, marks);

    const std::size_t fine_width = static_cast<std::size_t>(fine.width);
    const std::size_t total = fine_width * static_cast<std::size_t>(fine.height);
    const bool whole = total <= whole_samples;
    // Progress: the rows of samples made, and with more than one sample a
    // pixel the rows of probes first, each pass half of the picture's rows.
    int done = 0, probed = 0;
    const auto tell = [&] {
        if (scene.progress) scene.progress(k == 1 ? done : (probed + done / k) / 2, scene.height);
    };
    const std::function<void()> row_done = [&] {
        ++done;
        if (done % k == 0) tell();
    };
    const std::function<void()> probe_done = [&] {
        ++probed;
        tell();
    };
    colour_scale scale;
    int band = scene.height;
    // One sample a pixel (its probe, see refined_rows) of the whole
    // picture, when it is made in one band: the scale of the probes
    // decides where the samples disagree.
    std::vector<view_escape> probes;
    const auto probes_of = [&](int p0, int p1) {
        return escapes_of_rows(fine, reference, view_method::merged, p0 * k + k / 2, p1 * k, k, probe_done, k / 2);
    };
    if (!whole) {
        const int stride = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(total) / preview_samples)));
        scale = colour_scale_of(escapes_of_rows(fine, reference, view_method::merged, 0, fine.height, stride, {}));
        band = static_cast<int>(std::max<std::size_t>(1, band_samples / (fine_width * static_cast<std::size_t>(k))));
    } else if (k > 1) {
        probes = probes_of(0, scene.height);
        scale = colour_scale_of(probes);
    }
    std::vector<std::uint8_t> pixels;
    for (int y0 = 0; y0 < scene.height; y0 += band) {
        const int rows = std::min(band, scene.height - y0);
        const int s0 = y0 * k, s1 = (y0 + rows) * k;
        std::vector<view_escape> samples;
        const auto compute = [&](const std::function<bool(int, int)>& wanted) {
            return escapes_of_rows(fine, reference, view_method::merged, s0, s1, 1, row_done, 0, wanted);
        };
        if (k == 1) {
            samples = compute({});
        } else {
            // The probes of the band's pixels and of one row beyond.
            const int p0 = std::max(0, y0 - 1), p1 = std::min(scene.height, y0 + rows + 1);
            if (!whole) probes = probes_of(p0, p1);
            const int from = whole ? 0 : p0;
            samples = refined_rows(scene.width, k, s0, s1, probes, from, scale, compute);
        }
        if (whole) scale = colour_scale_of(samples);
        pixels.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(scene.width) * 4, 255);
        painter.paint_rows(y0, rows, samples, scale, pixels.data());
        for (int r = 0; r < rows; ++r) row(&pixels[static_cast<std::size_t>(r) * static_cast<std::size_t>(scene.width) * 4]);
    }
}

template <class T>
rgba_image render_view(const view_scene<T>& scene)
{
    rgba_image image;
    image.width = scene.width;
    image.height = scene.height;
    render_view_rows(scene, [&](const std::uint8_t* rgba) {
        image.pixels.insert(image.pixels.end(), rgba, rgba + static_cast<std::size_t>(scene.width) * 4);
    });
    return image;
}

#define VIEW_INSTANTIATE(T)                                                                              \
    template class view_reference<T>;                                                                    \
    template lowcomplex<T> view_pixel_offset<T>(const view_scene<T>&, int, int);                         \
    template std::vector<view_escape> view_escapes<T>(const view_scene<T>&, view_method);                \
    template void render_view_rows<T>(const view_scene<T>&, const std::function<void(const std::uint8_t*)>&); \
    template rgba_image render_view<T>(const view_scene<T>&);

VIEW_INSTANTIATE(double)
VIEW_INSTANTIATE(long double)
VIEW_INSTANTIATE(floatexp)
