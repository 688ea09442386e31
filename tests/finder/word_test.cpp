// A command-line word as an extended real: the longest leading decimal
// number counts, anything else gives 0, and no word may leave a floating
// point exception behind (the program runs with those exceptions trapped).
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "fp_traps.h"
#include "ld_edition.h"

namespace {

struct word_case {
    const char* word;
    // The decimal text whose correctly rounded extended value the word must
    // give, converted here by the C library; nullptr for the cases below
    // whose value is given directly.
    const char* number;
    long double value;
};

const word_case word_cases[] = {
    // the longest leading number is taken, the rest ignored
    {"1.5e-3x", "1.5e-3", 0},
    {"1.5E+3", "1500", 0},
    {"-.31858988", "-0.31858988", 0},
    {"0.62252567junk", "0.62252567", 0},
    {"1e5.5", "1e5", 0},
    {"1.2.3", "1.2", 0},
    {"1,5", "1", 0},
    {"+3", "3", 0},
    {"5.", "5", 0},
    {".5", "0.5", 0},
    {"0x10", "0", 0},   // hexadecimal is not read: the number is the 0
    {"0x1p3", "0", 0},
    {"1e", "1", 0},     // an exponent needs digits, else it is not part of it
    {"1e+", "1", 0},
    {"1e-x", "1", 0},
    {"2E", "2", 0},
    {" \t\n\v\f\r2.5", "2.5", 0},  // leading white space is skipped
    // more digits than an extended real holds: rounded once, correctly
    {"0.1000000000000000000000000000000000000001", "0.1000000000000000000000000000000000000001", 0},
    {"-0.3185909308055748609654761486814793989240", "-0.3185909308055748609654761486814793989240", 0},
    // no leading number at all
    {"abc", nullptr, 0.0L},
    {"", nullptr, 0.0L},
    {".", nullptr, 0.0L},
    {"-", nullptr, 0.0L},
    {"+", nullptr, 0.0L},
    {"-.", nullptr, 0.0L},
    {"--1", nullptr, 0.0L},
    {"e5", nullptr, 0.0L},
    {"x1", nullptr, 0.0L},
    {"inf", nullptr, 0.0L},
    {"-inf", nullptr, 0.0L},
    {"infinity", nullptr, 0.0L},
    {"nan", nullptr, 0.0L},
    {"NAN(1)", nullptr, 0.0L},
    // beyond the extended range: the largest finite value of the sign
    {"1e99999", nullptr, LDBL_MAX},
    {"-1e99999", nullptr, -LDBL_MAX},
    {"1e4933", nullptr, LDBL_MAX},
    {"1e99999999999999999999999999", nullptr, LDBL_MAX},
    // below the smallest value: zero
    {"1e-99999", nullptr, 0.0L},
    {"-1e-99999", nullptr, 0.0L},
};

TEST(WordToReal, Table)
{
    for (const auto& c : word_cases) {
        const long double expected = c.number ? std::strtold(c.number, nullptr) : c.value;
        EXPECT_EQ(ld_word_to_real(c.word), expected) << '"' << c.word << '"';
    }
}

TEST(WordToReal, ValuesAreTheNearestExtendedReals)
{
    // The same values written as extended literals, rounded by the compiler.
    EXPECT_EQ(ld_word_to_real("1.5e-3x"), 0.0015L);
    EXPECT_EQ(ld_word_to_real(".5"), 0.5L);
    EXPECT_EQ(ld_word_to_real("-0.1"), -0.1L);
    EXPECT_EQ(ld_word_to_real("0.62252567"), 0.62252567L);
    // Still finite and exact just inside the range, denormal below it.
    EXPECT_EQ(ld_word_to_real("1.18973149535723176502e4932"), 1.18973149535723176502e4932L);
    EXPECT_EQ(ld_word_to_real("1e-4940"), 1e-4940L);
}

TEST(WordToReal, LeavesNoExceptionFlagSet)
{
    const char* const words[] = {"1e99999", "-1e99999", "1e-99999", "1e-4940", "inf", "nan",
                                 "0x10",    "1.5e-3x",  "abc",      "1e4933"};
    for (const char* word : words) {
        std::feclearexcept(FE_ALL_EXCEPT);
        ld_word_to_real(word);
        EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO), 0) << '"' << word << '"';
    }
}

// Converts words that overflow, underflow or spell an infinity, a NaN or a
// hexadecimal number with the program's traps armed, then divides by zero.
void convert_awkward_words_then_divide_by_zero()
{
    install_fp_traps();
    const char* const words[] = {"1e99999", "-1e99999", "1e-99999", "inf", "nan", "0x1p99999"};
    long double sum = 0.0L;
    for (const char* word : words) sum += ld_word_to_real(word);
    volatile long double zero = 0.0L;
    volatile long double quotient = (sum + 1.0L) / zero;
    std::exit(quotient > 0.0L ? 0 : 4);
}

TEST(WordToRealDeathTest, AnyWordIsSafeUnderTheProgramsTraps)
{
    // The program converts its words with invalid, divide by zero and
    // overflow trapped.  No word may fire a trap (that would report
    // "Overflow" or "Domain"), and the traps must still be armed afterwards,
    // so the division by zero is the one reported.
    EXPECT_EXIT(convert_awkward_words_then_divide_by_zero(), ::testing::ExitedWithCode(3),
                "^Floating point error: Divide by 0\\.\n");
}

}  // namespace
