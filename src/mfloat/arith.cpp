// The arithmetic of mpreal and mpcomplex.
//
// Sums, differences, products, squares, doublings and the complex
// operations made of them work on the limbs of the values: at 176 bits
// MPFR's general entry points (special values, a precision dispatch, the
// thread-local exponent range and flags) cost more than the arithmetic
// itself.  Each real operation forms its exact result, or enough of it with
// a sticky bit, rounds it once to nearest with ties to even, and applies the
// range rule only to the values handed back, as MPFR does with the kit's
// clamp after it.  Quotients, square roots and the conversions stay on MPFR.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "mfloat_internal.h"
#include "mfloat_testing.h"

namespace mfloat_testing {
long exact_products = 0;
}  // namespace mfloat_testing

using mfloat_detail::keep_in_range;
using mfloat_detail::raw;
using mfloat_detail::rnd;

// The loops over limbs run a fixed, small number of times; unrolled, the
// limbs stay in registers.
#define MFLOAT_UNROLL _Pragma("GCC unroll 16")
// The real operations are inlined into the complex ones for the same reason.
#define MFLOAT_INLINE inline __attribute__((always_inline))

namespace mfloat_detail {

namespace {

using limb = std::uint64_t;
constexpr int N = static_cast<int>(limb_count);
constexpr long P = precision;
// Bits of the lowest limb below the precision.
constexpr int pad = static_cast<int>(storage_bits - P);
// The rounding bit lies inside the lowest limb; a precision that fills its
// limbs exactly would take it from the limb below instead.
static_assert(pad > 0 && pad < limb_bits, "a precision that leaves some bits of the lowest limb");

// A real number during an operation: x = m * 2^(e - storage_bits) with the
// top bit of m set, and an exponent without the range's limits.  m[N-1] == 0
// is a zero (of the sign neg).  The low pad bits of m are zero.
struct num {
    limb m[N];
    long e;
    bool neg;
};

inline bool is_zero(const num& x) { return x.m[N - 1] == 0; }

inline num zero_of(bool neg)
{
    num r{};
    r.neg = neg;
    return r;
}

}  // namespace

// The parts of an mpreal for the limb code.
struct access {
    static num load(const mpreal& x)
    {
        num r;
        r.neg = MPFR_SIGN(&x.value_) < 0;
        // A zero's exponent field is MPFR's marker; only m[N-1] == 0 tells
        // a zero here, so the exponent is never looked at for one.
        r.e = mpfr_custom_get_exp(&x.value_);
        MFLOAT_UNROLL
        for (int i = 0; i < N - 1; ++i) r.m[i] = x.limbs_[i];
        r.m[N - 1] = mpfr_zero_p(&x.value_) ? 0 : x.limbs_[N - 1];
        return r;
    }

    // Stores x by the range rule.
    static void store(mpreal& out, const num& x)
    {
        const int sign = x.neg ? -1 : 1;
        const auto offset = static_cast<unsigned long>(x.e - exp_min);
        if (!is_zero(x) && offset <= static_cast<unsigned long>(exp_max - exp_min)) {
            MFLOAT_UNROLL
            for (int i = 0; i < N; ++i) out.limbs_[i] = x.m[i];
            mpfr_custom_init_set(&out.value_, sign * MPFR_REGULAR_KIND, x.e, precision, out.limbs_);
        } else if (is_zero(x) || x.e < exp_min) {
            MFLOAT_UNROLL
            for (int i = 0; i < N; ++i) out.limbs_[i] = 0;
            mpfr_custom_init_set(&out.value_, sign * MPFR_ZERO_KIND, 0, precision, out.limbs_);
        } else {
            // The largest value: every bit of the precision set.
            MFLOAT_UNROLL
            for (int i = 0; i < N; ++i) out.limbs_[i] = ~limb{0};
            out.limbs_[0] &= ~((limb{1} << pad) - 1);
            mpfr_custom_init_set(&out.value_, sign * MPFR_REGULAR_KIND, exp_max, precision, out.limbs_);
        }
    }

    static void flip_sign(mpreal& x) { MPFR_SIGN(&x.value_) = -MPFR_SIGN(&x.value_); }
};

namespace {

inline num load(const mpreal& x) { return access::load(x); }
inline void store(mpreal& out, const num& x) { access::store(out, x); }

// Carry and borrow chains: the compilers turn these into adc and sbb, where
// sums in unsigned __int128 come out as spills and flag shuffles.
MFLOAT_INLINE unsigned char add_carry(unsigned char c, limb a, limb b, limb& out)
{
#if defined(__x86_64__)
    unsigned long long r;
    c = _addcarry_u64(c, a, b, &r);
    out = r;
    return c;
#else
    const uint128 t = static_cast<uint128>(a) + b + c;
    out = static_cast<limb>(t);
    return static_cast<unsigned char>(t >> limb_bits);
#endif
}

MFLOAT_INLINE unsigned char sub_borrow(unsigned char c, limb a, limb b, limb& out)
{
#if defined(__x86_64__)
    unsigned long long r;
    c = _subborrow_u64(c, a, b, &r);
    out = r;
    return c;
#else
    const uint128 t = static_cast<uint128>(a) - b - c;
    out = static_cast<limb>(t);
    return static_cast<unsigned char>((t >> limb_bits) & 1u);
#endif
}

// The number whose top N limbs are top (top bit set, the top bit of weight
// 2^(e-1)) cut to P bits, plus one unit in the last place when up is 1.
MFLOAT_INLINE num truncated_plus(const limb* top, limb up, long e, bool neg)
{
    num r;
    r.neg = neg;
    r.e = e;
    MFLOAT_UNROLL
    for (int i = 0; i < N; ++i) r.m[i] = top[i];
    r.m[0] &= ~((limb{1} << pad) - 1);
    up <<= pad;
    r.m[0] += up;
    unsigned char c = r.m[0] < up;
    MFLOAT_UNROLL
    for (int i = 1; i < N; ++i) c = add_carry(c, r.m[i], 0, r.m[i]);
    if (c != 0) {
        // All ones rounded up: the next power of two.
        r.m[N - 1] = limb{1} << (limb_bits - 1);
        ++r.e;
    }
    return r;
}

// Rounds to P bits the number whose top N limbs are top (top bit set, the
// top bit of weight 2^(e-1)); below is nonzero when any bit below those
// limbs is.  To nearest, ties to even.  Data decide the rounding about half
// the time each way, so it is done without a branch: with f the bits below
// the last place, as a fraction of a unit, adding half a unit less one bit
// of the lowest limb, and one more bit when the last place is odd, carries
// into the last place exactly when f > 1/2, or f = 1/2 and the last place is
// odd.  The bits below the limbs only ever count as more than nothing
// below the rounding bit, so they are folded into the lowest bit of the
// limbs (below the rounding bit, as pad >= 2), which keeps both
// comparisons with 1/2.
MFLOAT_INLINE num round_top(const limb* top, limb below, long e, bool neg)
{
    static_assert(pad >= 2, "a bit below the rounding bit in the lowest limb");
    num r;
    r.neg = neg;
    r.e = e;
    const limb odd = (top[0] >> pad) & 1u;
    const limb low = top[0] | static_cast<limb>(below != 0);
    const limb add = (limb{1} << (pad - 1)) - 1 + odd;
    r.m[0] = low + add;
    unsigned char c = r.m[0] < add;
    MFLOAT_UNROLL
    for (int i = 1; i < N; ++i) c = add_carry(c, top[i], 0, r.m[i]);
    r.m[0] &= ~((limb{1} << pad) - 1);
    if (c != 0) {
        // All ones rounded up: the next power of two (the lower limbs
        // wrapped round to zero).
        r.m[N - 1] = limb{1} << (limb_bits - 1);
        ++r.e;
    }
    return r;
}
// |a| against |b|, both nonzero.
inline int compare_magnitudes(const num& a, const num& b)
{
    if (a.e != b.e) return a.e > b.e ? 1 : -1;
    for (int i = N - 1; i >= 0; --i) {
        if (a.m[i] != b.m[i]) return a.m[i] > b.m[i] ? 1 : -1;
    }
    return 0;
}

// Shifts x = (hi, lo) left by 0 <= k < 64 and returns the top word; for
// k = 0 no bit of lo comes in.
MFLOAT_INLINE limb shift_in_left(limb hi, limb lo, int k) { return (hi << k) | ((lo >> 1) >> (limb_bits - 1 - k)); }

// The same to the right: the bottom word of (hi, lo) >> k.
MFLOAT_INLINE limb shift_in_right(limb hi, limb lo, int k) { return (lo >> k) | ((hi << 1) << (limb_bits - 1 - k)); }

// a + b, with b's sign taken as b_neg.
MFLOAT_INLINE num add(const num& a, const num& b, bool b_neg)
{
    if (is_zero(b)) {
        if (is_zero(a)) return zero_of(a.neg && b_neg);
        return a;
    }
    if (is_zero(a)) {
        num r = b;
        r.neg = b_neg;
        return r;
    }
    // x is the operand of the larger magnitude, y the other; which one it
    // is depends on the data, so it is chosen without a branch.
    unsigned char borrow = a.m[0] < b.m[0];
    MFLOAT_UNROLL
    for (int i = 1; i < N; ++i) {
        limb unused;
        borrow = sub_borrow(borrow, a.m[i], b.m[i], unused);
    }
    const bool swap = b.e > a.e || (b.e == a.e && borrow != 0);
    limb X[N];
    limb Y[N];
    MFLOAT_UNROLL
    for (int i = 0; i < N; ++i) {
        X[i] = swap ? b.m[i] : a.m[i];
        Y[i] = swap ? a.m[i] : b.m[i];
    }
    const long ex = swap ? b.e : a.e;
    const long d = swap ? b.e - a.e : a.e - b.e;
    const bool neg = swap ? b_neg : a.neg;
    const bool subtract = a.neg != b_neg;
    // Beyond P + 1 bits apart the smaller one is below half a unit of the
    // larger one in either direction (also when the larger is a power of
    // two and the units below it are half as large), so the larger one is
    // the rounded result.
    if (d > P + 1) {
        num r;
        MFLOAT_UNROLL
        for (int i = 0; i < N; ++i) r.m[i] = X[i];
        r.e = ex;
        r.neg = neg;
        return r;
    }

    // The working values, in the limbs of the significands: x shifted down
    // one bit for headroom, so that a sum never carries out, and y shifted
    // down d + 1 bits.  The pad bits below the precision are the guard
    // bits; the bits of y shifted out below them go into the sticky bit.
    static_assert(pad >= 3, "guard bits below the precision");
    static_assert((P + 2) / limb_bits < N, "the alignment shift stays inside the limbs");
    limb A[N];
    limb B[N];
    MFLOAT_UNROLL
    for (int i = 0; i < N - 1; ++i) A[i] = shift_in_right(X[i + 1], X[i], 1);
    A[N - 1] = X[N - 1] >> 1;
    MFLOAT_UNROLL
    for (int i = 0; i < N; ++i) B[i] = Y[i];
    const long t = d + 1;
    limb lost = 0;
    if (t < limb_bits) {
        // Less than a limb apart, the common case: 1 <= t < 64, so the bits
        // coming in from the limb above need no care for a shift of 0.
        lost = B[0] & ((limb{1} << t) - 1);
        MFLOAT_UNROLL
        for (int i = 0; i < N - 1; ++i) B[i] = (B[i] >> t) | (B[i + 1] << (limb_bits - t));
        B[N - 1] >>= t;
    } else {
        // Whole limbs, then the rest: the operands lie far apart.
        MFLOAT_UNROLL
        for (int k = 1; k <= static_cast<int>((P + 2) / limb_bits); ++k) {
            if (t >= static_cast<long>(k) * limb_bits) {
                lost |= B[0];
                MFLOAT_UNROLL
                for (int i = 0; i < N - 1; ++i) B[i] = B[i + 1];
                B[N - 1] = 0;
            }
        }
        const int r = static_cast<int>(static_cast<unsigned long>(t) % limb_bits);
        lost |= B[0] & ((limb{1} << r) - 1);
        MFLOAT_UNROLL
        for (int i = 0; i < N - 1; ++i) B[i] = shift_in_right(B[i + 1], B[i], r);
        B[N - 1] >>= r;
    }
    const limb sticky = lost != 0 ? 1 : 0;

    // S = A + B, or A - B.  With bits of y lost (only when the operands lie
    // at least pad bits apart), the exact difference lies strictly between
    // S = A - B - 1 and S + 1, and the sticky bit stands for the rest; the
    // difference then needs at most two bits of normalisation, so the
    // unknown lowest bits stay below the rounding bit.
    const limb flip = subtract ? ~limb{0} : 0;
    unsigned char carry = subtract ? static_cast<unsigned char>(1 - sticky) : 0;
    limb S[N];
    MFLOAT_UNROLL
    for (int i = 0; i < N; ++i) carry = add_carry(carry, A[i], B[i] ^ flip, S[i]);
    long e = ex + 1;
    if (S[N - 1] == 0) {
        // Cancellation of a whole limb or more: the operands were close and
        // nothing was lost.
        limb any = 0;
        MFLOAT_UNROLL
        for (int i = 0; i < N; ++i) any |= S[i];
        if (any == 0) return zero_of(false);
        while (S[N - 1] == 0) {
            MFLOAT_UNROLL
            for (int i = N - 1; i > 0; --i) S[i] = S[i - 1];
            S[0] = 0;
            e -= limb_bits;
        }
    }
    const int lz = __builtin_clzll(S[N - 1]);
    MFLOAT_UNROLL
    for (int i = N - 1; i > 0; --i) S[i] = shift_in_left(S[i], S[i - 1], lz);
    S[0] <<= lz;
    e -= lz;
    return round_top(S, sticky, e, neg);
}

// Normalises the product of two significands in p: returns sh = 1 when its
// top bit was clear and its top limbs moved up one bit, taking the next
// bit from p[N - 1].
MFLOAT_INLINE int normalise_product(limb (&p)[2 * N])
{
    // The top bit is data, clear about half the time: the shift by sh is
    // written as shifts, not as a choice between the shifted and the
    // unshifted limbs, which the compilers turn into a branch.
    const limb sh = 1 - (p[2 * N - 1] >> (limb_bits - 1));
    MFLOAT_UNROLL
    for (int i = 2 * N - 1; i >= N; --i) p[i] = (p[i] << sh) | ((p[i - 1] >> (limb_bits - 1)) & sh);
    return static_cast<int>(sh);
}

// The full product of two significands, rounded.
MFLOAT_INLINE num round_product(limb (&p)[2 * N], long e, bool neg)
{
    const int sh = normalise_product(p);
    // The bit moved up out of p[N - 1] is counted in both places; both lie
    // below the rounding bit.
    limb below = 0;
    MFLOAT_UNROLL
    for (int i = 0; i < N; ++i) below |= p[i];
    return round_top(p + N, below, e - sh, neg);
}

// Adds the product x y into the column accumulator (c0, c1, c2).
MFLOAT_INLINE void accumulate(limb x, limb y, limb& c0, limb& c1, limb& c2)
{
    const uint128 t = static_cast<uint128>(x) * y;
    const limb lo = static_cast<limb>(t);
    c0 += lo;
    unsigned char c = c0 < lo;
    c = add_carry(c, c1, static_cast<limb>(t >> limb_bits), c1);
    add_carry(c, c2, 0, c2);
}

// The product of two significands, column by column, from column first up
// into p[first .. 2N - 1]; the columns below first are left out (and
// p[0 .. first - 1] is not written).  For a square, each product below the
// diagonal counts twice.
template <bool square, int first = 0>
MFLOAT_INLINE void product(const limb* x, const limb* y, limb (&p)[2 * N])
{
    limb c0 = 0, c1 = 0, c2 = 0;
    MFLOAT_UNROLL
    for (int k = first; k < 2 * N - 1; ++k) {
        MFLOAT_UNROLL
        for (int i = 0; i < N; ++i) {
            const int j = k - i;
            if (j < 0 || j >= N) continue;
            if (square) {
                if (i > j) continue;
                accumulate(x[i], x[j], c0, c1, c2);
                if (i < j) accumulate(x[i], x[j], c0, c1, c2);
            } else {
                accumulate(x[i], y[j], c0, c1, c2);
            }
        }
        p[k] = c0;
        c0 = c1;
        c1 = c2;
        c2 = 0;
    }
    p[2 * N - 1] = c0;
}

// The product, rounded from the full product: the path of those that the
// high columns leave open (see rounded_product).  Out of line, it is rare.
template <bool square>
__attribute__((noinline, cold)) num exact_product(const num& a, const num& b, long e, bool neg)
{
    ++mfloat_testing::exact_products;
    limb p[2 * N];
    product<square>(a.m, b.m, p);
    return round_product(p, e, neg);
}

// Units of 2^(64 N), in the product normalised by sh, that the left-out
// columns may add: see rounded_product.
constexpr limb column_slack = 2 * N;
// The rounding bit, in the lowest limb of the rounded product.
constexpr limb half_unit = limb{1} << (pad - 1);
static_assert(half_unit > 2 * column_slack, "room between the ranges that settle the rounding");

// The product a b (significands and sign; e the sum of the exponents),
// rounded, mostly from its high columns: three of the nine limb products
// are never formed.
//
// Let T be the sum of the products x_i y_j with i + j >= N - 1, the full
// product P = T + L, where L sums those with i + j <= N - 2.  Each term of
// column k is below 2^(64 (k + 2)) and column k holds k + 1 of them, so
//     L < sum_{k=0}^{N-2} (k + 1) 2^(64 (k + 2)) < N 2^(64 N),
// and 2^sh L < 2N 2^(64 N) = column_slack units U = 2^(64 N).  Normalised
// by sh (from T's top bit), the rounded significand is the top N limbs of
// 2^sh P; with R_T the part of 2^sh T below them, R_T = v U + r, 0 <= r < U,
// v the pad bits of limb N of 2^sh T, the part of 2^sh P below them is
// R_T + 2^sh L, in [R_T, R_T + column_slack U).  With h = half_unit U the
// rounding bit's weight, and provided the top N limbs of 2^sh T and 2^sh P
// agree:
//   - v + column_slack + 1 <= h / U: R_T + 2^sh L < (v + 1 + column_slack) U
//     <= h, below half a unit: rounded down;
//   - v > h / U and v + column_slack + 1 <= 2 h / U: R_T >= v U > h, above
//     half a unit, and R_T + 2^sh L < 2h, no carry: rounded up;
//   - otherwise (v within column_slack below the half or the whole unit, or
//     the half itself) the full product decides.
// In both settled cases R_T + 2^sh L stays below the unit 2h, so nothing
// carries from below into the top limbs: those of 2^sh P equal those of
// 2^sh T.  That also settles the normalisation: P >= 2^(128 N - 2) (both
// significands are at least 2^(64 N - 1)); if T's top bit is clear and
// T < 2^(128 N - 2) <= P, 2 T lies less than 2 L below 2^(128 N - 1), its
// top limbs all ones and R_T above the unit less column_slack U, so v >=
// 2h / U - column_slack and the full product decides; otherwise, with T's
// top bit clear, P's is clear too, carries from L being ruled out above.
// A tie has v = h / U and goes to the full product; an exact product whose
// low columns vanish has v = 0 and is rounded down, as it should be.
template <bool square>
MFLOAT_INLINE num rounded_product(const num& a, const num& b, long e, bool neg)
{
    limb p[2 * N];
    product<square, N - 1>(a.m, b.m, p);
    const int sh = normalise_product(p);
    const limb v = p[N] & (2 * half_unit - 1);
    if (__builtin_expect(v - (half_unit - column_slack) <= column_slack || v >= 2 * half_unit - column_slack, 0)) {
        return exact_product<square>(a, b, e, neg);
    }
    return truncated_plus(p + N, v > half_unit, e - sh, neg);
}

MFLOAT_INLINE num mul(const num& a, const num& b)
{
    const bool neg = a.neg != b.neg;
    if (is_zero(a) || is_zero(b)) return zero_of(neg);
    return rounded_product<false>(a, b, a.e + b.e, neg);
}

MFLOAT_INLINE num sqr(const num& a)
{
    if (is_zero(a)) return zero_of(false);
    return rounded_product<true>(a, a, 2 * a.e, false);
}

inline num twice(num a)
{
    if (!is_zero(a)) ++a.e;
    return a;
}

// The kit's norm before the range rule: both squares rounded, then the sum.
inline num norm_of(const num& re, const num& im) { return add(sqr(re), sqr(im), false); }

// Where the leading limbs settle norm(z) against b.
enum class settled { less, greater, open };

// Near the bound: norm(z) / b from the leading limbs in double precision.
// Rounding the limbs to doubles, the two squares and the sum, and the kit's
// own roundings at 176 bits, move that ratio by less than 2^-48; outside
// [1 - 2^-40, 1 + 2^-40] it settles the comparison.  b lies far inside the
// range here, so the exact norm near it is neither flushed nor saturated.
settled by_leading_limbs(const num& re, const num& im, long top, const num& b)
{
    if (b.e < exp_min + 8 || b.e > exp_max - 8) return settled::open;
    double q = 0.0;
    for (const num* x : {&re, &im}) {
        if (is_zero(*x) || x->e - top < -400) continue;  // far below 2^-800 of the norm
        const double v = std::ldexp(static_cast<double>(x->m[N - 1]), static_cast<int>(x->e - top) - limb_bits);
        q += v * v;
    }
    // norm / b = q 2^(2 top) / (b.m 2^(eb - 64)), |2 top - eb| small here.
    const double ratio =
        std::ldexp(q, static_cast<int>(2 * top - b.e) + limb_bits) / static_cast<double>(b.m[N - 1]);
    if (ratio > 1.0 + 0x1p-40) return settled::greater;
    if (ratio < 1.0 - 0x1p-40) return settled::less;
    return settled::open;
}

}  // namespace

int compare(const mpreal& x, const mpreal& y) noexcept
{
    const num a = load(x);
    const num b = load(y);
    if (is_zero(a)) {
        if (is_zero(b)) return 0;
        return b.neg ? 1 : -1;
    }
    if (is_zero(b) || a.neg != b.neg) return a.neg ? -1 : 1;
    const int m = compare_magnitudes(a, b);
    return a.neg ? -m : m;
}

int norm_near_bound(const mpcomplex& z, const mpreal& bound) noexcept
{
    const num re = load(z.re());
    const num im = load(z.im());
    const num b = load(bound);
    if (!is_zero(b) && !b.neg && !(is_zero(re) && is_zero(im))) {
        const long top = is_zero(re) ? im.e : is_zero(im) ? re.e : (re.e > im.e ? re.e : im.e);
        const settled s = by_leading_limbs(re, im, top, b);
        if (s == settled::greater) return 1;
        if (s == settled::less) return -1;
    }
    mpreal n(unset);
    store(n, norm_of(re, im));
    return compare(n, bound);
}

void clamp_out_of_range(mpfr_ptr x)
{
    const bool negative = mpfr_signbit(x);
    if (mpfr_get_exp(x) > exp_max) {
        // 2^32767 has MPFR exponent 32768; the value just below it is the
        // largest one held.
        mpfr_set_ui_2exp(x, 1, exp_max, rnd);
        mpfr_nextbelow(x);
    } else {
        mpfr_set_zero(x, 1);
    }
    mpfr_setsign(x, x, negative, rnd);
}

}  // namespace mfloat_detail

using mfloat_detail::access;
using mfloat_detail::exp_max;
using mfloat_detail::limb;
using mfloat_detail::limb_bits;
using mfloat_detail::N;
using mfloat_detail::num;

mpreal::mpreal(long double x) noexcept : mpreal()
{
#if defined(__x86_64__) && LDBL_MANT_DIG == 64
    // The x87 extended format: a 64-bit significand with its leading bit
    // explicit, a 15-bit biased exponent and the sign.  The stages make
    // their thresholds from long doubles at every step, so the conversion
    // reads the bits rather than going through MPFR.
    std::uint64_t m;
    std::uint16_t top;
    std::memcpy(&m, &x, sizeof m);
    std::memcpy(&top, reinterpret_cast<const unsigned char*>(&x) + sizeof m, sizeof top);
    const bool negative = (top >> 15) != 0;
    const int biased = top & 0x7fff;
    num v{};
    v.neg = negative;
    if (biased == 0x7fff) {
        if ((m << 1) != 0) return;  // NaN: 0
        v.m[N - 1] = limb{1} << (limb_bits - 1);
        v.e = exp_max + 1;  // infinity: saturates to the largest value
    } else if (m != 0) {
        // x = m 2^(biased - 16383 - 63), denormals (biased 0) with the
        // exponent of biased 1; normalised, 0.m' 2^e.
        const int shift = __builtin_clzll(m);
        v.m[N - 1] = m << shift;
        v.e = static_cast<long>(biased == 0 ? 1 : biased) - 16383 + 1 - shift;
    }
    access::store(*this, v);
#else
    if (std::isnan(x)) return;
    mpfr_set_ld(&value_, x, rnd);
    if (mpfr_inf_p(&value_)) {
        // Put the infinity one step beyond the range and let the range rule
        // saturate it, so both paths give the same largest value.
        const bool negative = mpfr_signbit(&value_);
        mpfr_set_ui_2exp(&value_, 1, mfloat_detail::exp_max + 1, rnd);
        mpfr_setsign(&value_, &value_, negative, rnd);
    }
    keep_in_range(&value_);
#endif
}

mpreal::mpreal(const char* text, std::size_t length) noexcept : mpreal()
{
    mpreal_from_text(*this, text, length);
}

mpreal& mpreal::operator+=(const mpreal& b) noexcept
{
    const num y = access::load(b);
    access::store(*this, mfloat_detail::add(access::load(*this), y, y.neg));
    return *this;
}

mpreal& mpreal::operator-=(const mpreal& b) noexcept
{
    const num y = access::load(b);
    access::store(*this, mfloat_detail::add(access::load(*this), y, !y.neg));
    return *this;
}

mpreal& mpreal::operator*=(const mpreal& b) noexcept
{
    access::store(*this, mfloat_detail::mul(access::load(*this), access::load(b)));
    return *this;
}

mpreal& mpreal::operator/=(const mpreal& b) noexcept
{
    if (mpfr_zero_p(&b.value_)) {
        mpfr_set_zero(&value_, 1);
        return *this;
    }
    mpfr_div(&value_, &value_, &b.value_, rnd);
    keep_in_range(&value_);
    return *this;
}

mpreal operator+(const mpreal& a, const mpreal& b) noexcept
{
    const num y = access::load(b);
    mpreal r(mfloat_detail::unset);
    access::store(r, mfloat_detail::add(access::load(a), y, y.neg));
    return r;
}

mpreal operator-(const mpreal& a, const mpreal& b) noexcept
{
    const num y = access::load(b);
    mpreal r(mfloat_detail::unset);
    access::store(r, mfloat_detail::add(access::load(a), y, !y.neg));
    return r;
}

mpreal operator*(const mpreal& a, const mpreal& b) noexcept
{
    mpreal r(mfloat_detail::unset);
    access::store(r, mfloat_detail::mul(access::load(a), access::load(b)));
    return r;
}

mpreal operator-(const mpreal& a) noexcept
{
    mpreal r(a);
    access::flip_sign(r);
    return r;
}

// Each part's operands are loaded just before its sum: with all four loaded
// first they outnumber the registers across the first sum and are spilled.
mpcomplex operator+(const mpcomplex& a, const mpcomplex& b) noexcept
{
    mpcomplex r(mfloat_detail::unset);
    const num br = access::load(b.re_);
    access::store(r.re_, mfloat_detail::add(access::load(a.re_), br, br.neg));
    const num bi = access::load(b.im_);
    access::store(r.im_, mfloat_detail::add(access::load(a.im_), bi, bi.neg));
    return r;
}

mpcomplex operator-(const mpcomplex& a, const mpcomplex& b) noexcept
{
    mpcomplex r(mfloat_detail::unset);
    const num br = access::load(b.re_);
    access::store(r.re_, mfloat_detail::add(access::load(a.re_), br, !br.neg));
    const num bi = access::load(b.im_);
    access::store(r.im_, mfloat_detail::add(access::load(a.im_), bi, !bi.neg));
    return r;
}

mpcomplex operator*(const mpcomplex& a, const mpcomplex& b) noexcept
{
    using mfloat_detail::add;
    using mfloat_detail::mul;
    mpcomplex r(mfloat_detail::unset);
    const num ar = access::load(a.re_);
    const num ai = access::load(a.im_);
    if (&a == &b) {
        const num im2 = mfloat_detail::sqr(ai);
        access::store(r.re_, add(mfloat_detail::sqr(ar), im2, !im2.neg));
        access::store(r.im_, mfloat_detail::twice(mul(ar, ai)));
    } else {
        const num br = access::load(b.re_);
        const num bi = access::load(b.im_);
        const num t = mul(ai, bi);
        access::store(r.re_, add(mul(ar, br), t, !t.neg));
        const num u = mul(ai, br);
        access::store(r.im_, add(mul(ar, bi), u, u.neg));
    }
    return r;
}

mpcomplex operator*(int k, const mpcomplex& z) noexcept
{
    // One result object for both paths, so that it is built in place.
    mpcomplex r(mfloat_detail::unset);
    if (k == 2) {
        // The doubling of every orbit step: an exponent change, no product.
        access::store(r.re_, mfloat_detail::twice(access::load(z.re_)));
        access::store(r.im_, mfloat_detail::twice(access::load(z.im_)));
        return r;
    }
    r = mpcomplex();
    {
        mpfr_mul_si(raw(r.re_), raw(z.re_), k, rnd);
        mpfr_mul_si(raw(r.im_), raw(z.im_), k, rnd);
        keep_in_range(raw(r.re_));
        keep_in_range(raw(r.im_));
    }
    return r;
}

mpreal norm(const mpcomplex& z) noexcept
{
    mpreal r(mfloat_detail::unset);
    access::store(r, mfloat_detail::norm_of(access::load(z.re_), access::load(z.im_)));
    return r;
}


mpcomplex operator/(const mpcomplex& a, const mpcomplex& b) noexcept
{
    mpcomplex r;
    mpfr_srcptr ar = raw(a.re_);
    mpfr_srcptr ai = raw(a.im_);
    mpfr_srcptr br = raw(b.re_);
    mpfr_srcptr bi = raw(b.im_);
    if (mpfr_zero_p(br) && mpfr_zero_p(bi)) return r;

    // den = c^2 + d^2 is never 0 here: the squares live in MPFR's wide
    // range, where even the square of the smallest held value is regular.
    mpreal den;
    mpreal t;
    mpfr_sqr(raw(den), br, rnd);
    mpfr_sqr(raw(t), bi, rnd);
    mpfr_add(raw(den), raw(den), raw(t), rnd);

    mpfr_ptr re = raw(r.re_);
    mpfr_ptr im = raw(r.im_);
    mpfr_mul(re, ar, br, rnd);
    mpfr_mul(raw(t), ai, bi, rnd);
    mpfr_add(re, re, raw(t), rnd);
    mpfr_div(re, re, raw(den), rnd);

    mpfr_mul(im, ai, br, rnd);
    mpfr_mul(raw(t), ar, bi, rnd);
    mpfr_sub(im, im, raw(t), rnd);
    mpfr_div(im, im, raw(den), rnd);

    keep_in_range(re);
    keep_in_range(im);
    return r;
}

// Correctly rounded sqrt(a^2 + b^2) without MPFR's hypot, which takes its
// working storage from the heap.  The squares are exact at twice the
// precision; when their exponents lie close together their sum is exact too
// and one rounding of its square root gives the result.  When they lie far
// apart, sqrt(a^2 + b^2) = |a| sqrt(1 + eps) with eps below 2^-360 is within
// far less than half a unit in the last place above |a|, which is then the
// correctly rounded result.
mpreal abs(const mpcomplex& z) noexcept
{
    using mfloat_detail::limbs_for;
    using mfloat_detail::stack_real;
    constexpr mpfr_prec_t square_precision = 2 * mfloat_detail::precision;
    constexpr mpfr_exp_t far_apart = 2 * mfloat_detail::precision + 8;
    constexpr mpfr_prec_t sum_precision = square_precision + far_apart + 64;
    using square = stack_real<limbs_for(square_precision), square_precision>;
    using sum = stack_real<limbs_for(sum_precision), sum_precision>;

    mpreal r;
    mpfr_srcptr a = raw(z.re_);
    mpfr_srcptr b = raw(z.im_);
    if (mpfr_zero_p(b)) {
        mpfr_abs(raw(r), a, rnd);
        return r;
    }
    if (mpfr_zero_p(a)) {
        mpfr_abs(raw(r), b, rnd);
        return r;
    }
    square a2;
    square b2;
    mpfr_sqr(a2.get(), a, rnd);  // exact
    mpfr_sqr(b2.get(), b, rnd);  // exact
    const mpfr_exp_t gap = mpfr_get_exp(a2.get()) - mpfr_get_exp(b2.get());
    if (gap > far_apart) {
        mpfr_abs(raw(r), a, rnd);
    } else if (gap < -far_apart) {
        mpfr_abs(raw(r), b, rnd);
    } else {
        sum s;
        mpfr_add(s.get(), a2.get(), b2.get(), rnd);  // exact
        mpfr_sqrt(raw(r), s.get(), rnd);
    }
    keep_in_range(raw(r));
    return r;
}
