// The number format: how an mpreal is written on a stream.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <vector>

#include "decimal_digits.h"
#include "mfloat_internal.h"
#include "powers_of_ten.h"
#include "test_hooks.h"

using mfloat_detail::rnd;
using mfloat_detail::stack_real;
using mfloat_detail::work_real;

namespace {

using mfloat_detail::max_power;
using mfloat_detail::power_of_ten;
using mfloat_detail::precision;

// Room for ten times a kit value, exactly (the precision and 4 bits).
constexpr mpfr_prec_t wide_precision = precision + 4;
using wide_real = stack_real<mfloat_detail::limbs_for(wide_precision), wide_precision>;
// Scratch for exact values of |x| * 10^k.
using big_scratch = stack_real<mfloat_detail::big_limbs, mfloat_detail::big_precision>;

using mfloat_detail::bound_precision;
using mfloat_detail::bound_real;
// A product of a kit value and a 64-bit integer, and then by 10, is exact
// in a bound_real.
static_assert(bound_precision >= precision + 64 + 4, "exact products of a value and a decade");

// Where a value stands against a power of ten, or that the bounds of the
// power leave it open.
enum class side { below, on, above, undecided };

side side_of(int sign) { return sign < 0 ? side::below : sign > 0 ? side::above : side::on; }

// x against some t in [lo, hi], when all of [lo, hi] gives the same answer.
side side_against(mpfr_srcptr x, mpfr_srcptr lo, mpfr_srcptr hi)
{
    if (mpfr_cmp(x, lo) < 0) return side::below;
    if (mpfr_cmp(x, hi) > 0) return side::above;
    if (mpfr_equal_p(lo, hi)) return side_of(mpfr_cmp(x, lo));
    return side::undecided;
}

// The product [s_lo, s_hi] of a value and the bounds of a power against 1.
side side_against_one(mpfr_srcptr s_lo, mpfr_srcptr s_hi)
{
    if (mpfr_cmp_ui(s_hi, 1) < 0) return side::below;
    if (mpfr_cmp_ui(s_lo, 1) > 0) return side::above;
    return side::undecided;
}

// y from bounds lo <= exact <= hi: when both round to the same value at
// the kit's precision, so does the exact value between them; then y is set
// to it and true is returned, else y is left alone.
bool set_if_bounds_agree(mpfr_ptr y, mpfr_srcptr lo, mpfr_srcptr hi)
{
    work_real r_lo;
    work_real r_hi;
    mpfr_set(r_lo.get(), lo, rnd);
    mpfr_set(r_hi.get(), hi, rnd);
    if (!mpfr_equal_p(r_lo.get(), r_hi.get())) return false;
    mpfr_set(y, r_lo.get(), rnd);
    return true;
}

// Where a > 0 stands against the two powers of ten 10^e and 10^(e+1):
// below tells a against 10^e, above a against 10^(e+1), both exact.  When y
// is given it receives a / 10^e, correctly rounded.
//
// Both come first from the bounds of the one power 10^(e+1) (or of
// 10^-(e+1), multiplied into a): the sides are settled unless a lies
// within the bounds' width of a power of ten, and y when both ends of its
// interval round to the same kit value.  Only otherwise is the power
// built exactly.
void place_against_powers(mpfr_srcptr a, long e, side& below, side& above, mpfr_ptr y)
{
    const long m = e + 1;
    if (m > max_power) {
        below = above = side::below;
        return;
    }
    if (-m > max_power) {
        below = above = side::above;
        return;
    }
    wide_real ten_a;
    mpfr_mul_ui(ten_a.get(), a, 10, rnd);  // exact
    if (m >= -19 && m <= 19) {
        // The decades of the rows' coordinates and norms: 10^|m| is a
        // 64-bit integer, and every step below is exact or one rounding.
        unsigned long t = 1;
        for (long i = 0; i < (m >= 0 ? m : -m); ++i) t *= 10;
        if (m >= 0) {
            above = side_of(mpfr_cmp_ui(a, t));
            below = side_of(mpfr_cmp_ui(ten_a.get(), t));
            if (y) mpfr_div_ui(y, ten_a.get(), t, rnd);
        } else {
            bound_real s;  // exact
            mpfr_mul_ui(s.get(), a, t, rnd);
            above = side_of(mpfr_cmp_ui(s.get(), 1));
            mpfr_mul_ui(s.get(), s.get(), 10, rnd);
            below = side_of(mpfr_cmp_ui(s.get(), 1));
            if (y) mpfr_set(y, s.get(), rnd);
        }
        return;
    }
    bound_real lo;
    bound_real hi;
    mfloat_detail::bound_power_of_ten(m >= 0 ? m : -m, lo, hi);
    if (m >= 0) {
        // a against 10^m, 10 a against 10^m, y = 10 a / 10^m.
        above = side_against(a, lo.get(), hi.get());
        below = side_against(ten_a.get(), lo.get(), hi.get());
        if (above != side::undecided && below != side::undecided) {
            if (!y) return;
            bound_real y_lo;
            bound_real y_hi;
            mpfr_div(y_lo.get(), ten_a.get(), hi.get(), MPFR_RNDD);
            mpfr_div(y_hi.get(), ten_a.get(), lo.get(), MPFR_RNDU);
            if (set_if_bounds_agree(y, y_lo.get(), y_hi.get())) return;
        }
        mfloat_detail::count_exact_power();
        const power_of_ten t(m);
        above = side_of(mpfr_cmp(a, t.get()));
        below = side_of(mpfr_cmp(ten_a.get(), t.get()));
        if (y) mpfr_div(y, ten_a.get(), t.get(), rnd);
    } else {
        // a 10^-m against 1, 10 a 10^-m against 1 and y = 10 a 10^-m.
        bound_real s_lo;
        bound_real s_hi;
        mpfr_mul(s_lo.get(), a, lo.get(), MPFR_RNDD);
        mpfr_mul(s_hi.get(), a, hi.get(), MPFR_RNDU);
        above = side_against_one(s_lo.get(), s_hi.get());
        mpfr_mul(s_lo.get(), ten_a.get(), lo.get(), MPFR_RNDD);
        mpfr_mul(s_hi.get(), ten_a.get(), hi.get(), MPFR_RNDU);
        below = side_against_one(s_lo.get(), s_hi.get());
        if (above != side::undecided && below != side::undecided) {
            if (!y) return;
            if (set_if_bounds_agree(y, s_lo.get(), s_hi.get())) return;
        }
        mfloat_detail::count_exact_power();
        const power_of_ten t(-m);
        big_scratch s;
        mpfr_mul(s.get(), a, t.get(), rnd);  // a / 10^(e+1), exact
        above = side_of(mpfr_cmp_ui(s.get(), 1));
        mpfr_mul_ui(s.get(), s.get(), 10, rnd);  // a / 10^e, exact
        below = side_of(mpfr_cmp_ui(s.get(), 1));
        if (y) mpfr_set(y, s.get(), rnd);
    }
}

// The integer e with 10^e < a <= 10^(e+1), for a > 0, and a / 10^e
// correctly rounded into y when that e lies outside [fixed_from, fixed_to),
// the decades written in fixed notation, which do not need it.
long decimal_exponent(mpfr_srcptr a, mpfr_ptr y, long fixed_from, long fixed_to)
{
    // log10(a) from the leading bits in a double; it is off by far less
    // than one unit except next to a power of ten, where the exact
    // comparisons below move e by one.  So nearly always one power of ten
    // is built.
    long E = 0;
    const double m = mpfr_get_d_2exp(&E, a, rnd);
    const double l = std::log10(m) + static_cast<double>(E) * log10_of_2;
    long e = static_cast<long>(std::ceil(l)) - 1;
    for (;;) {
        side below = side::undecided;
        side above = side::undecided;
        const bool fixed = e >= fixed_from && e < fixed_to;
        place_against_powers(a, e, below, above, fixed ? nullptr : y);
        if (below != side::above) {
            --e;
        } else if (above == side::above) {
            ++e;
        } else {
            return e;
        }
    }
}

using mfloat_detail::limb_bits;
using mfloat_detail::storage_bits;
using mfloat_detail::uint128;


// floor(f) for 0 <= f < 16, read off the significand: mpfr_get_ui would take
// a heap temporary for every digit.
unsigned long integer_part_below_16(mpfr_srcptr f)
{
    if (!mpfr_regular_p(f) || mpfr_get_exp(f) <= 0) return 0;
    const auto* m = static_cast<const mp_limb_t*>(mpfr_custom_get_significand(f));
    const std::size_t top = static_cast<std::size_t>((mpfr_get_prec(f) - 1) / limb_bits);
    return static_cast<unsigned long>(m[top] >> (limb_bits - mpfr_get_exp(f)));
}

// The integer parts written in fixed notation are below 10^65 < 2^216.
constexpr long integer_limbs = 4;
static_assert(integer_limbs * limb_bits >= 216, "room for the integer part of the fixed notation");

// Writes the decimal digits of the integer a (0 <= a < 2^(64 integer_limbs),
// a integer) to out; returns their count (at least one digit).
std::size_t integer_digits(mpfr_srcptr a, char* out)
{
    if (mpfr_zero_p(a)) {
        out[0] = '0';
        return 1;
    }
    // a = M * 2^(E - storage_bits), with M the limbs of the significand.
    const auto* m = static_cast<const mp_limb_t*>(mpfr_custom_get_significand(a));
    const long shift = static_cast<long>(mpfr_get_exp(a)) - storage_bits;
    // Bit j of M goes to bit j + shift of the result; the bits shifted out
    // on the right are 0 because a is an integer.  Limb i of the result is
    // the 64 bits of M from bit 64 i - shift on.
    constexpr long m_limbs = static_cast<long>(mfloat_detail::limb_count);
    auto limb_of_m = [m](long i) -> std::uint64_t { return i >= 0 && i < m_limbs ? m[i] : 0; };
    std::uint64_t w[integer_limbs] = {};
    for (long i = 0; i < integer_limbs; ++i) {
        const long from = limb_bits * i - shift;
        const long limb = from >= 0 ? from / limb_bits : -((-from + limb_bits - 1) / limb_bits);
        const unsigned offset = static_cast<unsigned>(from - limb_bits * limb);
        w[i] = limb_of_m(limb) >> offset;
        if (offset != 0) w[i] |= limb_of_m(limb + 1) << (limb_bits - offset);
    }
    char reversed[80];
    std::size_t n = 0;
    for (;;) {
        bool nonzero = false;
        std::uint64_t remainder = 0;
        for (long i = integer_limbs - 1; i >= 0; --i) {
            const uint128 cur = (static_cast<uint128>(remainder) << 64) | w[i];
            w[i] = static_cast<std::uint64_t>(cur / 10);
            remainder = static_cast<std::uint64_t>(cur % 10);
            nonzero = nonzero || w[i] != 0;
        }
        reversed[n++] = static_cast<char>('0' + remainder);
        if (!nonzero) break;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
}

// The fraction of the digit loop as an integer: f = G * 2^-Q, G in one limb
// more than a kit value.  Each digit is the step f <- 10 f rounded to the
// precision (to nearest, ties to even, as the kit rounds every product),
// then the integer part taken off exactly; done on limbs here instead of by
// two MPFR calls.
class digit_fraction {
    static constexpr long g_limbs = static_cast<long>(mfloat_detail::limb_count) + 1;
    static constexpr long g_bits = g_limbs * limb_bits;
    // G stays within storage_bits + 1 bits between digits, so 10 G has at
    // most storage_bits + 5, and the bits rounded off lie in the lowest limb.
    static_assert(storage_bits + 5 - precision < limb_bits, "rounded-off bits in one limb");

public:
    // f from a kit value, 0 <= f < 1.
    explicit digit_fraction(mpfr_srcptr f)
    {
        if (!mpfr_regular_p(f)) return;
        const auto* m = static_cast<const mp_limb_t*>(mpfr_custom_get_significand(f));
        for (std::size_t i = 0; i < mfloat_detail::limb_count; ++i) g_[i] = m[i];
        // f = M * 2^(E - storage_bits) with M the limbs of the significand.
        q_ = storage_bits - static_cast<long>(mpfr_get_exp(f));
    }

    // The next digit.
    unsigned next()
    {
        times_ten();
        const long length = bit_length();
        if (length > precision) {
            round_off(length - precision);
            // Keep G within storage_bits + 1 bits; the bits shifted out are
            // zeros after the rounding.
            const long over = bit_length() - storage_bits;
            if (over > 0) {
                shift_right(static_cast<unsigned>(over));
                q_ -= over;
            }
        }
        if (q_ >= g_bits) return 0;
        // G < 10 * 2^Q: the digit is the (at most four) bits from Q on.
        const long limb = q_ / limb_bits;
        const unsigned bit = static_cast<unsigned>(q_ % limb_bits);
        std::uint64_t d = g_[limb] >> bit;
        if (bit != 0 && limb + 1 < g_limbs) d |= g_[limb + 1] << (limb_bits - bit);
        g_[limb] &= bit == 0 ? 0 : (std::uint64_t{1} << bit) - 1;
        for (long i = limb + 1; i < g_limbs; ++i) g_[i] = 0;
        return static_cast<unsigned>(d);
    }

    // Whether the remaining fraction is one half or more.
    bool at_least_half() const
    {
        const long b = q_ - 1;
        if (b < 0 || b >= g_bits) return false;
        return (g_[b / limb_bits] >> (b % limb_bits)) & 1u;
    }

private:
    void times_ten()
    {
        std::uint64_t carry = 0;
        for (long i = 0; i < g_limbs; ++i) {
            const uint128 t = static_cast<uint128>(g_[i]) * 10u + carry;
            g_[i] = static_cast<std::uint64_t>(t);
            carry = static_cast<std::uint64_t>(t >> limb_bits);
        }
    }

    long bit_length() const
    {
        for (long i = g_limbs - 1; i >= 0; --i) {
            if (g_[i] != 0) return limb_bits * i + limb_bits - __builtin_clzll(g_[i]);
        }
        return 0;
    }

    // Rounds G to a multiple of 2^s, to nearest with ties to even; the
    // rounded-off bits all lie in the lowest limb.
    void round_off(long s)
    {
        const std::uint64_t mask = (std::uint64_t{1} << s) - 1;
        const std::uint64_t low = g_[0] & mask;
        const std::uint64_t half = std::uint64_t{1} << (s - 1);
        const bool up = low > half || (low == half && ((g_[0] >> s) & 1u));
        g_[0] &= ~mask;
        if (up) {
            std::uint64_t add = std::uint64_t{1} << s;
            for (long i = 0; i < g_limbs && add != 0; ++i) {
                g_[i] += add;
                add = g_[i] < add ? 1 : 0;
            }
        }
    }

    void shift_right(unsigned t)
    {
        for (long i = 0; i < g_limbs; ++i) {
            std::uint64_t v = g_[i] >> t;
            if (i + 1 < g_limbs) v |= g_[i + 1] << (limb_bits - t);
            g_[i] = v;
        }
    }

    std::uint64_t g_[g_limbs] = {};
    long q_ = g_bits;
};

// Appends p digits of the fraction f (0 <= f < 1) to out, each from
// multiplying the remaining fraction by 10 at full precision.  Returns true
// when the remainder asks to round the last digit up.
bool fraction_digits(mpfr_srcptr f, long p, char* out)
{
    digit_fraction g(f);
    for (long i = 0; i < p; ++i) out[i] = static_cast<char>('0' + g.next());
    return g.at_least_half();
}

// Adds one unit in the last place of the digits [first, last), skipping a
// point; returns true when the carry runs out of the first digit.
bool carry_into(char* first, char* last)
{
    for (char* q = last; q != first;) {
        --q;
        if (*q == '.') continue;
        if (*q == '9') {
            *q = '0';
            continue;
        }
        ++*q;
        return false;
    }
    return true;
}

// Removes trailing zeros after the point and a bare point; returns the new
// end.
char* trim_fraction(char* point, char* end)
{
    while (end > point + 1 && end[-1] == '0') --end;
    if (end == point + 1) --end;
    return end;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const mpreal& x)
{
    mpfr_srcptr v = x.get_mpfr();
    if (mpfr_nan_p(v)) return out << "nan";
    if (mpfr_inf_p(v)) return out << (mpfr_signbit(v) ? "-inf" : "inf");
    if (mpfr_zero_p(v)) return out << "0";

    long p = static_cast<long>(out.precision());
    if (p < 0) p = 6;

    const bool negative = mpfr_signbit(v);
    work_real a;
    mpfr_abs(a.get(), v, rnd);

    // y = |x| / 10^e, correctly rounded; it lies in [1, 10].  It comes with
    // the exponent, from the same power of ten, for the exponential
    // notation.
    const long L = negative ? 64 : 65;
    work_real y;
    long e = decimal_exponent(a.get(), y.get(), -4, L - p - 1);
    const bool fixed = e >= -4 && e < L - p - 1;

    // Room for a sign, a carry digit, up to 65 integer digits, the point, p
    // digits and the exponent.
    const std::size_t need = static_cast<std::size_t>(p) + 100;
    char small[512];
    std::vector<char> large;
    char* buffer = small;
    if (need > sizeof small) {
        large.resize(need);
        buffer = large.data();
    }

    char* const digits = buffer + 2;
    char* point;
    work_real f;
    if (fixed) {
        work_real ipart;
        mpfr_trunc(ipart.get(), a.get());
        mpfr_sub(f.get(), a.get(), ipart.get(), rnd);  // exact
        point = digits + integer_digits(ipart.get(), digits);
    } else {
        unsigned long lead = integer_part_below_16(y.get());
        if (lead >= 10) {
            // |x| is 10^(e+1) itself, or its quotient rounded up to 10.
            lead = 1;
            ++e;
            mpfr_set_zero(f.get(), 1);
        } else {
            mpfr_sub_ui(f.get(), y.get(), lead, rnd);  // exact
        }
        digits[0] = static_cast<char>('0' + lead);
        point = digits + 1;
    }
    *point = '.';
    char* end = point + 1 + p;
    char* first = digits;
    if (fraction_digits(f.get(), p, point + 1) && carry_into(digits, end)) {
        if (fixed) {
            *--first = '1';
        } else {
            // 9.99... carried to 10.00...: written as 1.00... one exponent up.
            digits[0] = '1';
            ++e;
        }
    }
    end = trim_fraction(point, end);
    if (!fixed) end += std::snprintf(end, 16, "e%+03ld", e);
    *end = '\0';
    if (negative) *--first = '-';
    return out << first;
}
