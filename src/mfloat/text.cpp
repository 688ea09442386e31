// Reading mpreal values from text, and the exact powers of ten that the
// reading and the number format build.
#include <cstdio>
#include <string>

#include "mfloat_internal.h"

using mfloat_detail::keep_in_range;
using mfloat_detail::raw;
using mfloat_detail::rnd;
using mfloat_detail::work_real;

mfloat_detail::power_of_ten::power_of_ten(long k)
{
    mp_limb_t* r = a_;
    mp_limb_t* spare = b_;
    mp_size_t n = 1;
    r[0] = 1;
    const unsigned long u = static_cast<unsigned long>(k);
    for (int bit = u == 0 ? -1 : 63 - __builtin_clzl(u); bit >= 0; --bit) {
        if (n > 1 || r[0] != 1) {
            mpn_sqr(spare, r, n);
            n *= 2;
            if (spare[n - 1] == 0) --n;
            mp_limb_t* swap = r;
            r = spare;
            spare = swap;
        }
        if ((u >> bit) & 1u) {
            const mp_limb_t carry = mpn_mul_1(r, r, n, 5);
            if (carry != 0) r[n++] = carry;
        }
    }
    // MPFR wants the top bit of the top limb set.
    const int shift = __builtin_clzl(r[n - 1]);
    if (shift != 0) mpn_lshift(r, r, n, static_cast<unsigned>(shift));
    const mpfr_exp_t bits = static_cast<mpfr_exp_t>(n) * limb_bits - shift;
    mpfr_custom_init_set(&value_, MPFR_REGULAR_KIND, bits + k,
                         static_cast<mpfr_prec_t>(n) * limb_bits, r);
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal exponents beyond these bounds are certainly out of range: the
// largest value is below 10^9864 and the smallest above 10^-9865.
constexpr long long decimal_overflow = 9864;
constexpr long long decimal_underflow = -9865;

// An exponent is read with saturation at this bound, far beyond the range.
constexpr long long exponent_cap = 1000000000000000LL;

}  // namespace

bool mpreal_from_text(mpreal& out, const char* text, std::size_t length) noexcept
{
    mpfr_ptr x = raw(out);
    mpfr_set_zero(x, 1);
    if (text == nullptr) return false;

    std::size_t i = 0;
    while (i < length && is_blank(text[i])) ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    // Mantissa: digits with at most one point.
    const std::size_t mantissa_begin = i;
    std::size_t digit_count = 0;
    std::size_t integer_digits = 0;
    bool seen_point = false;
    for (; i < length; ++i) {
        if (is_digit(text[i])) {
            ++digit_count;
            if (!seen_point) ++integer_digits;
        } else if (text[i] == '.' && !seen_point) {
            seen_point = true;
        } else {
            break;
        }
    }
    const std::size_t mantissa_end = i;
    if (digit_count == 0) return false;

    long long exponent = 0;
    if (i < length && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponent_negative = false;
        if (i < length && (text[i] == '+' || text[i] == '-')) {
            exponent_negative = text[i] == '-';
            ++i;
        }
        if (i == length || !is_digit(text[i])) return false;
        for (; i < length && is_digit(text[i]); ++i) {
            if (exponent < exponent_cap) exponent = exponent * 10 + (text[i] - '0');
        }
        if (exponent_negative) exponent = -exponent;
    }
    while (i < length && is_blank(text[i])) ++i;
    if (i != length) return false;

    // The text is a number: its significant digits D run from the first to
    // the last non-zero digit of the mantissa.
    std::size_t first = mantissa_end;
    std::size_t last = mantissa_begin;
    long long leading_zeros = 0;
    for (std::size_t k = mantissa_begin; k < mantissa_end; ++k) {
        if (text[k] == '.' || text[k] == '0') continue;
        if (first == mantissa_end) first = k;
        last = k + 1;
    }
    if (first == mantissa_end) {
        mpfr_set_zero(x, negative ? -1 : 1);
        return true;
    }
    for (std::size_t k = mantissa_begin; k < first; ++k) leading_zeros += text[k] == '0';
    long long significant = 0;
    for (std::size_t k = first; k < last; ++k) significant += text[k] != '.';

    // value = 0.D * 10^adjusted, with 10^(adjusted-1) <= value < 10^adjusted.
    const long long adjusted = static_cast<long long>(integer_digits) - leading_zeros + exponent;
    if (adjusted - 1 >= decimal_overflow) {
        mpfr_set_ui_2exp(x, 1, mfloat_detail::exp_max + 1, rnd);
    } else if (adjusted <= decimal_underflow) {
        mpfr_set_zero(x, 1);
    } else if (significant <= 19) {
        // D fits a 64-bit integer and value = D * 10^k: form 10^|k| exactly
        // and round once, without the heap that MPFR's own reading takes.
        unsigned long d = 0;
        for (std::size_t k = first; k < last; ++k) {
            if (text[k] != '.') d = d * 10 + static_cast<unsigned long>(text[k] - '0');
        }
        const long k = static_cast<long>(adjusted - significant);
        work_real digits;
        mpfr_set_ui(digits.get(), d, rnd);  // exact: 64 bits
        // One rounding of the exact product or quotient.
        if (k >= 0) {
            const mfloat_detail::power_of_ten t(k);
            mpfr_mul(x, digits.get(), t.get(), rnd);
        } else {
            const mfloat_detail::power_of_ten t(-k);
            mpfr_div(x, digits.get(), t.get(), rnd);
        }
    } else {
        // Written as 0.D e<adjusted>, so that MPFR never sees the raw
        // exponent, which may be far outside any integer type.
        std::string normal = "0.";
        for (std::size_t k = first; k < last; ++k) {
            if (text[k] != '.') normal.push_back(text[k]);
        }
        char tail[32];
        std::snprintf(tail, sizeof tail, "e%lld", adjusted);
        normal += tail;
        mpfr_strtofr(x, normal.c_str(), nullptr, 10, rnd);
    }
    if (negative) mpfr_neg(x, x, rnd);
    keep_in_range(x);
    return true;
}
