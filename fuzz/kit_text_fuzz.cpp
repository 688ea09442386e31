// Differential fuzz target for the kit's conversion from text.  Any bytes,
// NULs included, are handed over with their length.  An independent state
// table decides whether the whole text is a number; if it is, the value must
// be MPFR's own correctly rounded conversion of the number part, brought into
// the kit's range; if not, the conversion must say so and give +0.
#include <mpfr.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "mfloat.h"

namespace {

enum cls { c_blank, c_sign, c_digit, c_point, c_exp, c_other, classes };
cls classify(char ch)
{
    if (ch == ' ' || ch == '\t') return c_blank;
    if (ch == '+' || ch == '-') return c_sign;
    if (ch >= '0' && ch <= '9') return c_digit;
    if (ch == '.') return c_point;
    if (ch == 'e' || ch == 'E') return c_exp;
    return c_other;
}
constexpr int dead = -1;
// 0 leading blanks, 1 sign, 2 integer digits, 3 point after digits, 4 lone
// point, 5 fraction digits, 6 'e', 7 exponent sign, 8 exponent digits,
// 9 trailing blanks
constexpr int next_state[10][classes] = {
    /*0*/ {0, 1, 2, 4, dead, dead},
    /*1*/ {dead, dead, 2, 4, dead, dead},
    /*2*/ {9, dead, 2, 3, 6, dead},
    /*3*/ {9, dead, 5, dead, 6, dead},
    /*4*/ {dead, dead, 5, dead, dead, dead},
    /*5*/ {9, dead, 5, dead, 6, dead},
    /*6*/ {dead, 7, 8, dead, dead, dead},
    /*7*/ {dead, dead, 8, dead, dead, dead},
    /*8*/ {9, dead, 8, dead, dead, dead},
    /*9*/ {9, dead, dead, dead, dead, dead},
};
constexpr bool accepting[10] = {false, false, true, true, false, true, false, false, true, true};

// The number part of a well-formed text, or false.
bool number_part(const std::string& text, std::string& number)
{
    int state = 0;
    for (char ch : text) {
        const int to = next_state[state][classify(ch)];
        if (to == dead) return false;
        if (to != 0 && to != 9) number += ch;
        state = to;
    }
    return accepting[state];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 10000) return 0;  // the reference below relies on a short mantissa
    const std::string text(reinterpret_cast<const char*>(data), size);
    mpreal got(2.0L);  // not 0, so that "gives 0" is really checked
    const bool ok = mpreal_from_text(got, text.data(), text.size());

    std::string number;
    const bool well_formed = number_part(text, number);
    if (ok != well_formed) std::abort();
    if (!well_formed) {
        if (!mpfr_zero_p(got.get_mpfr()) || mpfr_signbit(got.get_mpfr())) std::abort();
        return 0;
    }

    // MPFR reads the exponent into a machine integer and goes wrong when it
    // wraps (it makes 1e-9099900000000131937638 an infinity).  With at most
    // a few thousand digits in the mantissa, any exponent beyond 10^6 is out
    // of range either way, so the reference pins it there.
    const std::size_t e_at = number.find_first_of("eE");
    if (e_at != std::string::npos) {
        std::size_t d = e_at + 1;
        const bool minus = number[d] == '-';
        if (number[d] == '+' || number[d] == '-') ++d;
        while (d + 1 < number.size() && number[d] == '0') ++d;
        if (number.size() - d > 7) number = number.substr(0, e_at) + (minus ? "e-1000000" : "e1000000");
    }
    mpfr_t want;
    mpfr_init2(want, mpreal::precision);
    mpfr_strtofr(want, number.c_str(), nullptr, 10, MPFR_RNDN);
    // The kit's range: a rounded magnitude beyond it saturates, one below
    // it becomes a zero of the same sign.
    if (mpfr_inf_p(want) || (mpfr_regular_p(want) && mpfr_get_exp(want) > 32767)) {
        const int sign = mpfr_signbit(want) ? -1 : 1;
        mpfr_set_ui_2exp(want, 1, 32767, MPFR_RNDN);
        mpfr_nextbelow(want);
        mpfr_setsign(want, want, sign < 0, MPFR_RNDN);
    } else if (mpfr_regular_p(want) && mpfr_get_exp(want) < -32767) {
        mpfr_set_zero(want, mpfr_signbit(want) ? -1 : 1);
    }
    if (!mpfr_equal_p(want, got.get_mpfr()) && !(mpfr_zero_p(want) && mpfr_zero_p(got.get_mpfr())))
        std::abort();
    if (mpfr_signbit(want) != mpfr_signbit(got.get_mpfr())) std::abort();
    mpfr_clear(want);
    return 0;
}
