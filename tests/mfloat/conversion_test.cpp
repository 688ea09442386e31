// Conversion of a word to mpreal: the grammar, correct rounding at full
// precision, the range, and texts bounded by their length.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "mfloat.h"

namespace {

// The value MPFR itself reads from a plain text, at the kit's precision.
class reference {
public:
    explicit reference(const char* text)
    {
        mpfr_init2(value_, mpreal::precision);
        mpfr_set_str(value_, text, 10, MPFR_RNDN);
    }
    ~reference() { mpfr_clear(value_); }
    reference(const reference&) = delete;
    reference& operator=(const reference&) = delete;
    mpfr_srcptr get() const { return value_; }

private:
    mpfr_t value_;
};

bool same(const mpreal& x, const char* plain)
{
    const reference r(plain);
    return mpfr_equal_p(x.get_mpfr(), r.get()) != 0;
}

bool convert(mpreal& out, const std::string& word)
{
    return mpreal_from_text(out, word.data(), word.size());
}

struct accepted_case {
    const char* word;
    const char* value;  // the same number, plainly written
};

std::ostream& operator<<(std::ostream& out, const accepted_case& c) { return out << '"' << c.word << '"'; }

const accepted_case accepted_cases[] = {
    {"5", "5"},
    {"-5", "-5"},
    {"+5", "5"},
    {"5.", "5"},
    {".5", "0.5"},
    {"-.5", "-0.5"},
    {" \t -12.5e-1 \t", "-1.25"},
    {"0012.3400E+02", "1234"},
    {"1E5", "100000"},
    {"1e-0", "1"},
    {"1.e4932", "1e4932"},
    {"-.31858988", "-0.31858988"},
    {".62252567", "0.62252567"},
    {"00000.000001e6", "1"},
    {"-0.3185909308055748609654761486814793989240", "-0.3185909308055748609654761486814793989240"},
    // 60 digits, far more than a long double holds
    {"0.123456789012345678901234567890123456789012345678901234567890",
     "0.123456789012345678901234567890123456789012345678901234567890"},
    {"1234567890123456789012345678901234567890123456789012345678901234567890e-70",
     "0.1234567890123456789012345678901234567890123456789012345678901234567890"},
    // up to 19 significant digits and beyond, with large exponents both ways
    {"9999999999999999999e9844", "9.999999999999999999e9862"},
    {"99999999999999999999e9843", "9.9999999999999999999e9862"},
    {"1234567890123456789e-9880", "1.234567890123456789e-9862"},
    {"12345678901234567890e-9880", "1.234567890123456789e-9861"},
    {"1e-9864", "1e-9864"},
    {"0.1", "0.1"},
    {"100000000000000000000000000000", "1e29"},
};

class accepted_words : public ::testing::TestWithParam<accepted_case> {};

TEST_P(accepted_words, give_the_correctly_rounded_value)
{
    mpreal x(7.0L);
    EXPECT_TRUE(convert(x, GetParam().word));
    EXPECT_TRUE(same(x, GetParam().value)) << x;
    EXPECT_TRUE(same(mpreal(GetParam().word, std::strlen(GetParam().word)), GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(mpreal_from_text, accepted_words, ::testing::ValuesIn(accepted_cases));

// Texts outside the grammar, several of which MPFR alone would take.
const char* const refused_words[] = {
    "", " ", "\t", ".", "+", "-", "+.", "-.e5", "e5", "1e", "1e+", "1E-", "1.2.3", "1 2", "1e5.0", "1e5 5",
    "--1", "+-1", "1,5", "1d5", "1e5e5", "inf", "-inf", "nan", "@NaN@", "0x10", "0b101", "1@5", "1p5",
    "\n1", "1\n", "1\r", "\v1", "1f", "0x1p3", " - 1",
};

class refused_words_test : public ::testing::TestWithParam<const char*> {};

TEST_P(refused_words_test, give_zero_and_report_it)
{
    mpreal x(7.0L);
    EXPECT_FALSE(convert(x, GetParam()));
    EXPECT_TRUE(mpfr_zero_p(x.get_mpfr())) << x;
    EXPECT_TRUE(mpfr_zero_p(mpreal(GetParam(), std::strlen(GetParam())).get_mpfr()));
}

INSTANTIATE_TEST_SUITE_P(mpreal_from_text, refused_words_test, ::testing::ValuesIn(refused_words));

TEST(mpreal_from_text, reads_only_the_given_length)
{
    mpreal x;
    EXPECT_TRUE(mpreal_from_text(x, "12345", 2));
    EXPECT_TRUE(same(x, "12"));
    // The cut may leave an incomplete exponent behind.
    EXPECT_FALSE(mpreal_from_text(x, "1e5", 2));
    EXPECT_TRUE(mpfr_zero_p(x.get_mpfr()));
    EXPECT_FALSE(mpreal_from_text(x, "7", 0));
    EXPECT_FALSE(mpreal_from_text(x, nullptr, 0));
}

TEST(mpreal_from_text, a_nul_inside_the_length_makes_the_text_malformed)
{
    mpreal x(7.0L);
    EXPECT_FALSE(convert(x, std::string("1\0" "2", 3)));
    EXPECT_TRUE(mpfr_zero_p(x.get_mpfr()));
    EXPECT_FALSE(convert(x, std::string("12\0", 3)));
    EXPECT_FALSE(convert(x, std::string("\0" "12", 3)));
}

TEST(mpreal_from_text, keeps_digits_beyond_extended_precision)
{
    const std::string word = "0.123456789012345678901234567890123456789012345678901234567890";
    mpreal x;
    ASSERT_TRUE(convert(x, word));
    const mpreal as_long_double(std::strtold(word.c_str(), nullptr));
    EXPECT_TRUE(x != as_long_double);
    // Written back at 49 digits (the 50th is a 0) it reads as it was typed.
    std::ostringstream out;
    out.precision(49);
    out << x;
    EXPECT_EQ(out.str(), word.substr(0, 51));
}

TEST(mpreal_from_text, rounds_ties_to_even_and_looks_at_every_digit)
{
    // 1 + 2^-176 exactly (from Python's decimal): half a unit in the last
    // place of 1, so it rounds to the even neighbour, 1.
    const std::string tie =
        "1.00000000000000000000000000000000000000000000000000001044048714879763924273647057481047608912186281"
        "291034647641381832875155719135597796355663380296618925058282911777496337890625";
    mpreal x;
    ASSERT_TRUE(convert(x, tie));
    EXPECT_TRUE(x == mpreal(1.0L));
    // One more digit 1 at the 300th place after the point breaks the tie up.
    ASSERT_TRUE(convert(x, tie + std::string(300 - 177 - 1, '0') + "1"));
    EXPECT_TRUE(x == mpreal(1.0L) + mpreal(std::ldexp(1.0L, -175)));
    // The same tie from below rounds down.
    mpreal below;
    ASSERT_TRUE(convert(below, tie.substr(0, tie.size() - 1) + "4999999"));
    EXPECT_TRUE(below == mpreal(1.0L));
}

TEST(mpreal_from_text, huge_exponents_follow_the_range_rule)
{
    const mpreal largest(HUGE_VALL);
    mpreal x;
    ASSERT_TRUE(convert(x, "1e99999999999999999999"));
    EXPECT_TRUE(x == largest);
    ASSERT_TRUE(convert(x, "-1e99999999999999999999999999999999999999"));
    EXPECT_TRUE(x == -largest);
    ASSERT_TRUE(convert(x, "1e9864"));
    EXPECT_TRUE(x == largest);
    ASSERT_TRUE(convert(x, "6e9863"));
    EXPECT_TRUE(x < largest);

    ASSERT_TRUE(convert(x, "1e-99999999999999999999"));
    EXPECT_TRUE(mpfr_zero_p(x.get_mpfr()));
    ASSERT_TRUE(convert(x, "-1e-9866"));
    EXPECT_TRUE(mpfr_zero_p(x.get_mpfr()));
    EXPECT_TRUE(mpfr_signbit(x.get_mpfr()));
    ASSERT_TRUE(convert(x, "8e-9865"));
    EXPECT_FALSE(mpfr_zero_p(x.get_mpfr()));

    // A zero mantissa stays zero whatever the exponent.
    ASSERT_TRUE(convert(x, "0.000e99999999999999999999"));
    EXPECT_TRUE(mpfr_zero_p(x.get_mpfr()));
}

TEST(mpreal_from_text, long_runs_of_zeros_shift_the_exponent_exactly)
{
    mpreal x;
    ASSERT_TRUE(convert(x, "0." + std::string(20000, '0') + "1e20001"));
    EXPECT_TRUE(x == mpreal(1.0L));
    ASSERT_TRUE(convert(x, "1" + std::string(20000, '0') + "e-20000"));
    EXPECT_TRUE(x == mpreal(1.0L));
    ASSERT_TRUE(convert(x, "1" + std::string(20000, '0') + ".e-11000"));
    EXPECT_TRUE(same(x, "1e9000"));
}

// Pseudo-random words of 1 to 45 digits with exponents across the range,
// each read by the kit and by MPFR itself.
TEST(mpreal_from_text, agrees_with_mpfr_on_many_words)
{
    std::uint64_t state = 12345;
    auto next = [&state](std::uint64_t bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % bound;
    };
    for (int n = 0; n < 3000; ++n) {
        std::string word = next(2) ? "-" : "";
        const std::uint64_t count = 1 + next(45);
        const std::uint64_t point = next(count + 1);
        for (std::uint64_t k = 0; k < count; ++k) {
            if (k == point) word += '.';
            word += static_cast<char>('0' + next(10));
        }
        word += "e" + std::to_string(static_cast<long>(next(19500)) - 9750);
        mpreal x;
        ASSERT_TRUE(convert(x, word));
        ASSERT_TRUE(same(x, word.c_str())) << word;
    }
}

}  // namespace
