// Fuzz target for the way the kit writes an mpreal on a stream.  The input
// chooses a value (sign, binary exponent over the whole range, 176 bits of
// significand, or an exact power of ten) and a precision from 0 to 60.  The
// text written must have the shape of the number format, and read back as an
// exact decimal it must be the value rounded half-up at the last place that
// the notation keeps, as an exact rational computation with GMP integers says.
// The kit generates its digits in 176-bit arithmetic, so where the exact
// value lies within that arithmetic's error of a rounding boundary, either
// neighbour is accepted.  Anything else aborts.
#include <gmp.h>
#include <mpfr.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "mfloat.h"

namespace {

struct rational {
    mpz_t num, den;
    rational() { mpz_init(num), mpz_init_set_ui(den, 1); }
    ~rational() { mpz_clear(num), mpz_clear(den); }
    rational(const rational&) = delete;
    rational& operator=(const rational&) = delete;
};

// q *= 10^k for any integer k.
void scale_pow10(rational& q, long k)
{
    mpz_t t;
    mpz_init(t);
    mpz_ui_pow_ui(t, 10, static_cast<unsigned long>(k < 0 ? -k : k));
    mpz_mul(k < 0 ? q.den : q.num, k < 0 ? q.den : q.num, t);
    mpz_clear(t);
}

// |x| as an exact rational.
void magnitude(rational& q, mpfr_srcptr x)
{
    const mpfr_exp_t e = mpfr_get_z_2exp(q.num, x);
    mpz_abs(q.num, q.num);
    if (e >= 0) mpz_mul_2exp(q.num, q.num, e);
    else mpz_mul_2exp(q.den, q.den, -e);
}

// Sign of |x| - 10^k.
int compare_pow10(mpfr_srcptr x, long k)
{
    rational q;
    magnitude(q, x);
    scale_pow10(q, -k);
    return mpz_cmp(q.num, q.den);
}

// The integer e with 10^e < |x| <= 10^(e+1), found from an estimate and then
// settled by exact comparisons.
long decimal_exponent(mpfr_srcptr x)
{
    mpfr_t l;
    mpfr_init2(l, 64);
    mpfr_abs(l, x, MPFR_RNDN);
    mpfr_log10(l, l, MPFR_RNDN);
    long e = mpfr_get_si(l, MPFR_RNDD);
    mpfr_clear(l);
    while (compare_pow10(x, e + 1) > 0) ++e;
    while (compare_pow10(x, e) <= 0) --e;
    return e;
}

[[noreturn]] void fail(const char* why, const std::string& text)
{
    std::fprintf(stderr, "format fault: %s: \"%s\"\n", why, text.c_str());
    std::abort();
}

// Reads the written text back: sign, the digit string without the point,
// the count of digits after the point, and the exponent (0 if none).
void parse(const std::string& s, bool& negative, std::string& digits, long& after_point,
           bool& has_exp, long& exponent)
{
    std::size_t i = 0;
    negative = s[0] == '-';
    if (negative) ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') digits += s[i++];
    if (digits.empty()) fail("no integer digit", s);
    after_point = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') digits += s[i++], ++after_point;
        if (after_point == 0) fail("bare point", s);
        if (digits.back() == '0') fail("trailing zero", s);
    }
    has_exp = i < s.size() && s[i] == 'e';
    exponent = 0;
    if (has_exp) {
        ++i;
        if (i >= s.size() || (s[i] != '+' && s[i] != '-')) fail("exponent without sign", s);
        const bool minus = s[i++] == '-';
        std::size_t n = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++n) exponent = exponent * 10 + (s[i] - '0');
        if (n < 2) fail("exponent of one digit", s);
        if (n > 2 && s[i - n] == '0') fail("exponent with a needless zero", s);
        if (minus) exponent = -exponent;
    }
    if (i != s.size()) fail("stray characters", s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) return 0;
    const int precision = data[0] % 61;
    const bool negative = data[1] & 1;
    // Values far out in the range cost the kit (and the reference) long
    // computations with big powers of ten, so they get one kind in four;
    // the rest stay where the fixed notation, its boundaries and carries are.
    const int kind = (data[1] >> 1) % 8;
    const bool far = kind == 1 || kind == 7;
    const long full = static_cast<long>((data[2] | (data[3] << 8)) % 65535) - 32767;
    const long binary_exponent = far ? full : full % 1400;
    data += 4, size -= 4;

    mpreal x;
    mpfr_ptr raw = mfloat_detail::raw(x);
    if (kind <= 1) {
        // A power of ten, possibly nudged by one unit in the last place:
        // the exponent and the notation change right there.
        const long k = binary_exponent % 9864;
        std::string text = "1e" + std::to_string(k);
        mpreal_from_text(x, text.data(), text.size());
        if (size && data[0] % 3 == 1) mpfr_nextabove(raw);
        if (size && data[0] % 3 == 2) mpfr_nextbelow(raw);
    } else {
        // 176 significand bits from the input (missing bytes are 0s), with
        // the top bit set.
        mpz_t m;
        mpz_init(m);
        std::uint8_t bits[22] = {};
        std::memcpy(bits, data, size < sizeof bits ? size : sizeof bits);
        mpz_import(m, sizeof bits, 1, 1, 0, 0, bits);
        mpz_setbit(m, 175);
        const long e = kind <= 5 ? binary_exponent % 240 : binary_exponent;
        mpfr_set_z_2exp(raw, m, e - 176, MPFR_RNDN);
        mpz_clear(m);
        if (kind == 6 && size > 22 && data[22] == 0) mpfr_set_zero(raw, 1);
    }
    if (negative) mpfr_neg(raw, raw, MPFR_RNDN);
    if (mpfr_regular_p(raw) && (mpfr_get_exp(raw) > 32767 || mpfr_get_exp(raw) < -32767)) return 0;

    std::ostringstream out;
    out.precision(precision);
    out << x;
    const std::string s = out.str();

    if (mpfr_zero_p(raw)) {
        if (s != "0") fail("zero", s);
        return 0;
    }

    bool minus;
    std::string digits;
    long after_point, exponent;
    bool has_exp;
    parse(s, minus, digits, after_point, has_exp, exponent);
    if (minus != (mpfr_signbit(raw) != 0)) fail("sign", s);

    const long e = decimal_exponent(raw);
    const long L = negative ? 64 : 65;
    const bool fixed = e >= -4 && e < L - precision - 1;
    if (fixed == has_exp) fail("notation", s);
    if (has_exp && digits.size() - after_point != 1) fail("not one digit before the point", s);
    if (has_exp && exponent != e && exponent != e + 1) fail("exponent", s);
    if (after_point > precision) fail("too many digits", s);

    // S: |x| in units of the last place the notation keeps.
    const long unit = fixed ? -precision : e - precision;
    rational S;
    magnitude(S, raw);
    scale_pow10(S, -unit);
    // N: the text's value in the same units.
    mpz_t N, twice_diff, slack;
    mpz_inits(N, twice_diff, slack, nullptr);
    mpz_set_str(N, digits.c_str(), 10);
    const long text_unit = (has_exp ? exponent : 0) - after_point;
    if (text_unit < unit) fail("digits below the last place", s);
    mpz_t p10;
    mpz_init(p10);
    mpz_ui_pow_ui(p10, 10, static_cast<unsigned long>(text_unit - unit));
    mpz_mul(N, N, p10);
    // 2(N·den - num) compared with den: |N - S| <= 1/2 is |2(N·den - num)| <= den.
    mpz_mul(twice_diff, N, S.den);
    mpz_sub(twice_diff, twice_diff, S.num);
    mpz_mul_2exp(twice_diff, twice_diff, 1);
    // Half-up: an exact half rounds away from zero, so N - S = -1/2 is wrong.
    const bool correctly_rounded = mpz_cmpabs(twice_diff, S.den) < 0 ||
                                   (mpz_cmpabs(twice_diff, S.den) == 0 && mpz_sgn(twice_diff) > 0);
    if (!correctly_rounded) {
        // The kit's error, in the same units: its remaining fraction is
        // within 2^-168 of the exact one (relative to the leading digit's
        // place), so in last-place units at most 10^p · 2^-168, doubled here
        // like the difference.  Beyond that margin a difference is a fault.
        mpz_ui_pow_ui(slack, 10, static_cast<unsigned long>(precision));
        mpz_mul(slack, slack, S.den);
        mpz_tdiv_q_2exp(slack, slack, 167);
        mpz_add(slack, slack, S.den);
        mpz_add_ui(slack, slack, 1);
        if (mpz_cmpabs(twice_diff, slack) > 0) fail("value", s);
    }
    mpz_clears(N, twice_diff, slack, p10, nullptr);
    return 0;
}
