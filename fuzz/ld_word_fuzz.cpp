// Differential fuzz target for the command-line word conversion of
// nucleus-ld.  A second recogniser of the number grammar, written as a
// state table instead of a hand scanner, picks the accepted prefix;
// strtold on that prefix (with the same overflow rule) must give the very
// same bits, and no floating-point flag may be left raised, since the
// program runs with invalid, divide-by-zero and overflow trapping.
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ld_edition.h"

namespace {

// The grammar as a state machine: leading white space, then
// [sign] (digits [. digits*] | . digits) [(e|E) [sign] digits].  The
// accepted prefix is the one that ends in the last accepting state seen.
enum cls { c_space, c_sign, c_digit, c_point, c_exp, c_other, classes };
cls classify(char ch)
{
    if (ch == ' ' || (ch >= '\t' && ch <= '\r')) return c_space;
    if (ch == '+' || ch == '-') return c_sign;
    if (ch >= '0' && ch <= '9') return c_digit;
    if (ch == '.') return c_point;
    if (ch == 'e' || ch == 'E') return c_exp;
    return c_other;
}
constexpr int dead = -1;
// states: 0 white space, 1 sign, 2 integer digits, 3 point after digits,
// 4 lone point, 5 fraction digits, 6 'e', 7 exponent sign, 8 exponent digits
constexpr int next_state[9][classes] = {
    /*0*/ {0, 1, 2, 4, dead, dead},
    /*1*/ {dead, dead, 2, 4, dead, dead},
    /*2*/ {dead, dead, 2, 3, 6, dead},
    /*3*/ {dead, dead, 5, dead, 6, dead},
    /*4*/ {dead, dead, 5, dead, dead, dead},
    /*5*/ {dead, dead, 5, dead, 6, dead},
    /*6*/ {dead, 7, 8, dead, dead, dead},
    /*7*/ {dead, dead, 8, dead, dead, dead},
    /*8*/ {dead, dead, 8, dead, dead, dead},
};
constexpr bool accepting[9] = {false, false, true, true, false, true, false, false, true};

long double expected_value(const std::string& word)
{
    int state = 0;
    std::size_t begin = 0;  // first character after the white space
    std::size_t accepted = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const int to = next_state[state][classify(word[i])];
        if (to == dead) break;
        if (to == 0) begin = i + 1;
        state = to;
        if (accepting[state]) accepted = i + 1;
    }
    if (accepted == 0) return 0.0L;
    const std::string number = word.substr(begin, accepted - begin);
    std::fenv_t held;
    std::feholdexcept(&held);
    long double v = std::strtold(number.c_str(), nullptr);
    if (std::isinf(v)) v = v > 0 ? LDBL_MAX : -LDBL_MAX;
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetenv(&held);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A command-line word ends at its first NUL.
    std::string word(reinterpret_cast<const char*>(data), size);
    word.resize(std::strlen(word.c_str()));

    std::feclearexcept(FE_ALL_EXCEPT);
    const long double got = ld_word_to_real(word.c_str());
    if (std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW)) std::abort();
    const long double want = expected_value(word);
    if (std::memcmp(&got, &want, 10) != 0) std::abort();
    return 0;
}
