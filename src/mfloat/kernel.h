// The limb kernel of the kit: real numbers as a few 64-bit limbs, an
// exponent and a sign, and the operations that every orbit step makes on
// them (sum, difference, product, square, doubling), each formed exactly or
// with a sticky bit and rounded once to nearest, ties to even.  Not part of
// the kit's interface.
//
// The kernel knows no range and no storage: its exponents are unbounded and
// its numbers live on the stack.  The kit's operators (operators.h) load
// their operands from the MPFR storage of the values, run the kernel and
// store the result by the range rule.
//
// The width is two parameters, the limb count and the precision; the kit's
// numbers of n limbs are limb_kernel<n, 64 n - 16> (176 bits for the 3 of
// mpreal, up to 1008 for 16; kit_widths in mfloat.h).  The precision
// must leave a few bits of the lowest limb free (the guard bits of a sum
// and the rounding bit of a product lie there), which 64 n - 16 bits of n
// limbs do for any n.
#ifndef MFLOAT_KERNEL_H
#define MFLOAT_KERNEL_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "test_hooks.h"

#if !defined(__SIZEOF_INT128__)
#error "the mfloat kit needs unsigned __int128 (GCC or Clang on a 64-bit target)"
#endif

// The loops over limbs run a fixed, small number of times; unrolled, the
// limbs stay in registers.
#define MFLOAT_UNROLL _Pragma("GCC unroll 32")
// The real operations are inlined into the complex ones for the same reason.
#define MFLOAT_INLINE inline __attribute__((always_inline))

// The invariant of a working number is checked where one is made or handed
// on, in debug builds and in builds that ask for it (MFLOAT_CHECK_INVARIANTS:
// the sanitizer and fuzz builds); elsewhere the checks compile away.  A
// broken invariant is a bug of the kernel: those builds report it on
// standard error and abort, so that a fuzzer or a test sees it at once.
#if !defined(NDEBUG) || defined(MFLOAT_CHECK_INVARIANTS)
#define MFLOAT_CHECKS_INVARIANTS 1
#else
#define MFLOAT_CHECKS_INVARIANTS 0
#endif

namespace mfloat_detail {

template <int Limbs, long Prec>
struct limb_kernel {
    using limb = std::uint64_t;
    __extension__ typedef unsigned __int128 uint128;
    static constexpr int limb_bits = 64;
    static constexpr int n_limbs = Limbs;
    static constexpr long prec = Prec;
    // Bits of the lowest limb below the precision.
    static constexpr int pad = static_cast<int>(n_limbs * limb_bits - prec);
    // The bits of the lowest limb that the precision holds; the pad bits
    // below them are zero in every number.
    static constexpr limb pad_mask = ~((limb{1} << pad) - 1);

    // The rounding bit lies inside the lowest limb; a precision that fills
    // its limbs exactly would take it from the limb below instead.
    static_assert(pad > 0 && pad < limb_bits, "a precision that leaves some bits of the lowest limb");
    static_assert(pad >= 3, "guard bits below the precision");

    // The top bit of a limb: set in the top limb of every nonzero number.
    static constexpr limb high_bit = limb{1} << (limb_bits - 1);

    // Carry and borrow chains: the compilers turn these into adc and sbb,
    // where sums in unsigned __int128 come out as spills and flag shuffles.
    MFLOAT_INLINE static unsigned char add_carry(unsigned char c, limb a, limb b, limb& out)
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

    MFLOAT_INLINE static unsigned char sub_borrow(unsigned char c, limb a, limb b, limb& out)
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

    // Shifts x = (hi, lo) left by 0 <= k < 64 and returns the top word; for
    // k = 0 no bit of lo comes in.
    MFLOAT_INLINE static limb shift_in_left(limb hi, limb lo, int k)
    {
        return (hi << k) | ((lo >> 1) >> (limb_bits - 1 - k));
    }

    // The same to the right: the bottom word of (hi, lo) >> k.
    MFLOAT_INLINE static limb shift_in_right(limb hi, limb lo, int k)
    {
        return (lo >> k) | ((hi << 1) << (limb_bits - 1 - k));
    }

    // Adds the product x y into the column accumulator (c0, c1, c2).
    MFLOAT_INLINE static void accumulate(limb x, limb y, limb& c0, limb& c1, limb& c2)
    {
        const uint128 t = static_cast<uint128>(x) * y;
        const limb lo = static_cast<limb>(t);
        c0 += lo;
        unsigned char c = c0 < lo;
        c = add_carry(c, c1, static_cast<limb>(t >> limb_bits), c1);
        add_carry(c, c2, 0, c2);
    }


    // A real number during an operation: x = m * 2^(e - 64 n_limbs) with the
    // top bit of m set, and an exponent without the range's limits.
    // m[n_limbs - 1] == 0 is a zero (of the sign neg); the other limbs of a
    // zero are not looked at.  The low pad bits of m are zero.
    struct num {
        limb m[Limbs];
        long e;
        bool neg;
    };

    static bool is_zero(const num& x) { return x.m[n_limbs - 1] == 0; }

    // The invariant above.
    static bool is_well_formed(const num& x)
    {
        return is_zero(x) || ((x.m[n_limbs - 1] & high_bit) != 0 && (x.m[0] & ~pad_mask) == 0);
    }

    // Not assert(), which NDEBUG (set by the optimised builds) would take
    // out of the builds that ask for the checks.
    static void check([[maybe_unused]] const num& x)
    {
#if MFLOAT_CHECKS_INVARIANTS
        if (!is_well_formed(x)) broken(x);
#endif
    }

    [[noreturn]] __attribute__((noinline, cold)) static void broken(const num& x)
    {
        std::fprintf(stderr, "mfloat kernel: a number without its top bit set or with pad bits set:");
        for (int i = n_limbs - 1; i >= 0; --i) std::fprintf(stderr, " %016llx", static_cast<unsigned long long>(x.m[i]));
        std::fprintf(stderr, " e=%ld\n", x.e);
        std::abort();
    }

    static num zero_of(bool neg)
    {
        num r{};
        r.neg = neg;
        return r;
    }

    // The tail of every rounding: top[0 .. n_limbs - 1] with `low` in place
    // of its lowest limb, plus `add` at that limb, cut to the precision, of
    // exponent e.  The carry out of the top limb means that the limbs were
    // all ones up to the last place and were rounded up to the next power of
    // two (the lower limbs wrapped round to zero).
    MFLOAT_INLINE static num round_tail(const limb* top, limb low, limb add, long e, bool neg)
    {
        num r;
        r.neg = neg;
        r.e = e;
        if (add_at_lowest_limb(r.m, top, low, add) != 0) {
            r.m[n_limbs - 1] = high_bit;
            ++r.e;
        }
        check(r);
        return r;
    }

    // m = (top with `low` as its lowest limb) + add, the pad bits cleared
    // after the sum; returns the carry out of the top limb.  A rounding
    // increment carries out of the pad bits exactly when it rounds up; a
    // whole number of units (truncated_plus) leaves the pad bits as they
    // were, so clearing them before the sum instead gives the same limbs and
    // carry (and lets the compilers drop the clearing after it).
    MFLOAT_INLINE static unsigned char add_at_lowest_limb(limb (&m)[Limbs], const limb* top, limb low, limb add)
    {
        m[0] = low + add;
        unsigned char c = m[0] < add;
        MFLOAT_UNROLL
        for (int i = 1; i < n_limbs; ++i) c = add_carry(c, top[i], 0, m[i]);
        m[0] &= pad_mask;
        return c;
    }

    // The number whose top n_limbs limbs are top (top bit set, the top bit of
    // weight 2^(e-1)) cut to prec bits, plus one unit in the last place when
    // up is 1.
    MFLOAT_INLINE static num truncated_plus(const limb* top, limb up, long e, bool neg)
    {
        return round_tail(top, top[0] & pad_mask, up << pad, e, neg);
    }

    // Rounds to prec bits the number whose top n_limbs limbs are top (top
    // bit set, the top bit of weight 2^(e-1)); below is nonzero when any bit
    // below those limbs is.  To nearest, ties to even.  Data decide the
    // rounding about half the time each way, so it is done without a
    // branch: with f the bits below the last place, as a fraction of a unit,
    // adding half a unit less one bit of the lowest limb, and one more bit
    // when the last place is odd, carries into the last place exactly when
    // f > 1/2, or f = 1/2 and the last place is odd.  The bits below the
    // limbs only ever count as more than nothing below the rounding bit, so
    // they are folded into the lowest bit of the limbs (below the rounding
    // bit, as pad >= 2), which keeps both comparisons with 1/2.
    MFLOAT_INLINE static num round_top(const limb* top, limb below, long e, bool neg)
    {
        static_assert(pad >= 2, "a bit below the rounding bit in the lowest limb");
        const limb odd = (top[0] >> pad) & 1u;
        const limb low = top[0] | static_cast<limb>(below != 0);
        const limb add = (limb{1} << (pad - 1)) - 1 + odd;
        return round_tail(top, low, add, e, neg);
    }

    // |a| against |b|, both nonzero.
    static int compare_magnitudes(const num& a, const num& b)
    {
        if (a.e != b.e) return a.e > b.e ? 1 : -1;
        for (int i = n_limbs - 1; i >= 0; --i) {
            if (a.m[i] != b.m[i]) return a.m[i] > b.m[i] ? 1 : -1;
        }
        return 0;
    }

    // a + b, with b's sign taken as b_neg.
    MFLOAT_INLINE static num add(const num& a, const num& b, bool b_neg)
    {
        constexpr int N = n_limbs;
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
        // Beyond prec + 1 bits apart the smaller one is below half a unit of
        // the larger one in either direction (also when the larger is a power
        // of two and the units below it are half as large), so the larger one
        // is the rounded result.
        if (d > prec + 1) {
            num r;
            MFLOAT_UNROLL
            for (int i = 0; i < N; ++i) r.m[i] = X[i];
            r.e = ex;
            r.neg = neg;
            return r;
        }

        // The working values, in the limbs of the significands: x shifted
        // down one bit for headroom, so that a sum never carries out, and y
        // shifted down d + 1 bits.  The pad bits below the precision are the
        // guard bits; the bits of y shifted out below them go into the
        // sticky bit.
        static_assert((prec + 2) / limb_bits < N, "the alignment shift stays inside the limbs");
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
            // Less than a limb apart, the common case: 1 <= t < 64, so the
            // bits coming in from the limb above need no care for a shift of
            // 0.
            lost = B[0] & ((limb{1} << t) - 1);
            MFLOAT_UNROLL
            for (int i = 0; i < N - 1; ++i) B[i] = (B[i] >> t) | (B[i + 1] << (limb_bits - t));
            B[N - 1] >>= t;
        } else {
            // Whole limbs, then the rest: the operands lie far apart.
            MFLOAT_UNROLL
            for (int k = 1; k <= static_cast<int>((prec + 2) / limb_bits); ++k) {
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

        // S = A + B, or A - B.  With bits of y lost (only when the operands
        // lie at least pad bits apart), the exact difference lies strictly
        // between S = A - B - 1 and S + 1, and the sticky bit stands for the
        // rest; the difference then needs at most two bits of normalisation,
        // so the unknown lowest bits stay below the rounding bit.
        const limb flip = subtract ? ~limb{0} : 0;
        unsigned char carry = subtract ? static_cast<unsigned char>(1 - sticky) : 0;
        limb S[N];
        MFLOAT_UNROLL
        for (int i = 0; i < N; ++i) carry = add_carry(carry, A[i], B[i] ^ flip, S[i]);
        long e = ex + 1;
        if (S[N - 1] == 0) {
            // Cancellation of a whole limb or more: the operands were close
            // and nothing was lost.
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

    // Normalises the product of two significands in p: returns sh = 1 when
    // its top bit was clear and its top limbs moved up one bit, taking the
    // next bit from p[n_limbs - 1].
    MFLOAT_INLINE static int normalise_product(limb (&p)[2 * Limbs])
    {
        constexpr int N = n_limbs;
        // The top bit is data, clear about half the time: the shift by sh is
        // written as shifts, not as a choice between the shifted and the
        // unshifted limbs, which the compilers turn into a branch.
        const limb sh = 1 - (p[2 * N - 1] >> (limb_bits - 1));
        MFLOAT_UNROLL
        for (int i = 2 * N - 1; i >= N; --i) p[i] = (p[i] << sh) | ((p[i - 1] >> (limb_bits - 1)) & sh);
        return static_cast<int>(sh);
    }

    // The full product of two significands, rounded.
    MFLOAT_INLINE static num round_product(limb (&p)[2 * Limbs], long e, bool neg)
    {
        const int sh = normalise_product(p);
        // The bit moved up out of p[n_limbs - 1] is counted in both places;
        // both lie below the rounding bit.
        limb below = 0;
        MFLOAT_UNROLL
        for (int i = 0; i < n_limbs; ++i) below |= p[i];
        return round_top(p + n_limbs, below, e - sh, neg);
    }

    // The product of two significands, column by column, from column first
    // up into p[first .. 2 n_limbs - 1]; the columns below first are left
    // out (and p[0 .. first - 1] is not written).  For a square, each
    // product below the diagonal counts twice.
    template <bool square, int first = 0>
    MFLOAT_INLINE static void product(const limb* x, const limb* y, limb (&p)[2 * Limbs])
    {
        constexpr int N = n_limbs;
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
    // high columns leave open (see rounded_product).  Out of line, it is
    // rare.
    template <bool square>
    __attribute__((noinline, cold)) static num exact_product(const num& a, const num& b, long e, bool neg)
    {
        count_exact_product();
        limb p[2 * Limbs];
        product<square>(a.m, b.m, p);
        return round_product(p, e, neg);
    }

    // Units of 2^(64 n_limbs), in the product normalised by sh, that the
    // left-out columns may add: see rounded_product.
    static constexpr limb column_slack = 2 * Limbs;
    // The rounding bit, in the lowest limb of the rounded product.
    static constexpr limb half_unit = limb{1} << (pad - 1);
    static_assert(half_unit > 2 * column_slack, "room between the ranges that settle the rounding");

    // The product a b (significands and sign; e the sum of the exponents),
    // rounded, mostly from its high columns: for three limbs, three of the
    // nine limb products are never formed.  With N = n_limbs:
    //
    // Let T be the sum of the products x_i y_j with i + j >= N - 1, the full
    // product P = T + L, where L sums those with i + j <= N - 2.  Each term
    // of column k is below 2^(64 (k + 2)) and column k holds k + 1 of them,
    // so
    //     L < sum_{k=0}^{N-2} (k + 1) 2^(64 (k + 2)) < N 2^(64 N),
    // and 2^sh L < 2N 2^(64 N) = column_slack units U = 2^(64 N).  Normalised
    // by sh (from T's top bit), the rounded significand is the top N limbs
    // of 2^sh P; with R_T the part of 2^sh T below them, R_T = v U + r,
    // 0 <= r < U, v the pad bits of limb N of 2^sh T, the part of 2^sh P
    // below them is R_T + 2^sh L, in [R_T, R_T + column_slack U).  With
    // h = half_unit U the rounding bit's weight, and provided the top N
    // limbs of 2^sh T and 2^sh P agree:
    //   - v + column_slack + 1 <= h / U: R_T + 2^sh L < (v + 1 +
    //     column_slack) U <= h, below half a unit: rounded down;
    //   - v > h / U and v + column_slack + 1 <= 2 h / U: R_T >= v U > h,
    //     above half a unit, and R_T + 2^sh L < 2h, no carry: rounded up;
    //   - otherwise (v within column_slack below the half or the whole unit,
    //     or the half itself) the full product decides.
    // In both settled cases R_T + 2^sh L stays below the unit 2h, so nothing
    // carries from below into the top limbs: those of 2^sh P equal those of
    // 2^sh T.  That also settles the normalisation: P >= 2^(128 N - 2) (both
    // significands are at least 2^(64 N - 1)); if T's top bit is clear and
    // T < 2^(128 N - 2) <= P, 2 T lies less than 2 L below 2^(128 N - 1),
    // its top limbs all ones and R_T above the unit less column_slack U, so
    // v >= 2h / U - column_slack and the full product decides; otherwise,
    // with T's top bit clear, P's is clear too, carries from L being ruled
    // out above.  A tie has v = h / U and goes to the full product; an exact
    // product whose low columns vanish has v = 0 and is rounded down, as it
    // should be.
    template <bool square>
    MFLOAT_INLINE static num rounded_product(const num& a, const num& b, long e, bool neg)
    {
        constexpr int N = n_limbs;
        limb p[2 * N];
        product<square, N - 1>(a.m, b.m, p);
        const int sh = normalise_product(p);
        const limb v = p[N] & (2 * half_unit - 1);
        if (__builtin_expect(v - (half_unit - column_slack) <= column_slack || v >= 2 * half_unit - column_slack, 0)) {
            return exact_product<square>(a, b, e, neg);
        }
        return truncated_plus(p + N, v > half_unit, e - sh, neg);
    }

    MFLOAT_INLINE static num mul(const num& a, const num& b)
    {
        const bool neg = a.neg != b.neg;
        if (is_zero(a) || is_zero(b)) return zero_of(neg);
        return rounded_product<false>(a, b, a.e + b.e, neg);
    }

    MFLOAT_INLINE static num sqr(const num& a)
    {
        if (is_zero(a)) return zero_of(false);
        return rounded_product<true>(a, a, 2 * a.e, false);
    }

    static num twice(num a)
    {
        if (!is_zero(a)) ++a.e;
        return a;
    }

    // The kit's norm before the range rule: both squares rounded, then the
    // sum.
    static num norm_of(const num& re, const num& im) { return add(sqr(re), sqr(im), false); }
};

}  // namespace mfloat_detail

#endif
