// Reading mpreal values from text.
#include <cstdio>
#include <string>

#include "decimal_scan.h"
#include "mfloat_internal.h"
#include "powers_of_ten.h"

using mfloat_detail::keep_in_range;
using mfloat_detail::raw;
using mfloat_detail::rnd;
using mfloat_detail::work_real;

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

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

    // The whole text is the number, with blanks or tabs around it.
    std::size_t begin = 0;
    while (begin < length && is_blank(text[begin])) ++begin;
    const decimal_number number = scan_decimal(text + begin, length - begin);
    if (number.length == 0) return false;
    std::size_t end = begin + number.length;
    while (end < length && is_blank(text[end])) ++end;
    if (end != length) return false;

    const bool negative = number.negative;
    const std::size_t mantissa_begin = begin + number.mantissa_begin;
    const std::size_t mantissa_end = begin + number.mantissa_end;
    const std::size_t integer_digits = number.integer_digits;
    long long exponent = 0;
    for (std::size_t k = begin + number.exponent_begin; k < begin + number.exponent_end; ++k) {
        if (exponent < exponent_cap) exponent = exponent * 10 + (text[k] - '0');
    }
    if (number.exponent_negative) exponent = -exponent;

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

template <>
kit_real<3>::kit_real(const char* text, std::size_t length) noexcept : kit_real()
{
    mpreal_from_text(*this, text, length);
}
