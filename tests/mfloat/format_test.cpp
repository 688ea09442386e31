// The stream output of mpreal: both notations, their boundaries, the carry
// and the trimming, checked against texts computed independently.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>

#include "mfloat.h"
#include "mfloat_testing.h"

namespace {

struct format_case {
    const char* word;  // converted with the kit
    int precision;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const format_case& c)
{
    return out << '"' << c.word << "\" at " << c.precision;
}

std::string written(const mpreal& x, std::streamsize precision)
{
    std::ostringstream out;
    out.precision(precision);
    out << x;
    return out.str();
}

// Expected texts from tests/mfloat/format_table.py, which derives them from
// the exact binary value with Python's fractions (its output pasted here).
const format_case format_cases[] = {
    {"0", 18, "0"},
    {"-0", 18, "0"},
    {"0.000", 37, "0"},
    {"-0.71341524036164634", 18, "-0.71341524036164634"},
    {"0.4359148961300498622", 19, "0.4359148961300498622"},
    {"4750.122208672411709559", 18, "4750.122208672411709559"},
    {"0.0003496285121934609", 19, "0.0003496285121934609"},
    {"0.000549009200316759", 19, "0.000549009200316759"},
    {"0.008049579868252317", 18, "0.008049579868252317"},
    {"-4750.122208672411709559", 18, "-4750.122208672411709559"},
    {"1", 18, "1"},
    {"-1", 18, "-1"},
    {"10", 19, "10"},
    {"100", 37, "100"},
    {"1e20", 18, "100000000000000000000"},
    {"1e70", 18, "1e+70"},
    {"-1e70", 19, "-1e+70"},
    {"0.1", 19, "0.1"},
    {"0.001", 18, "0.001"},
    {"0.00011", 18, "0.00011"},
    {"0.0001", 18, "1e-04"},
    {"0.000100000000000000000001", 19, "0.0001"},
    {"0.00009999", 18, "9.999e-05"},
    {"-0.00011", 18, "-0.00011"},
    {"-0.00009", 37, "-9e-05"},
    {"1e46", 18, "10000000000000000000000000000000000000000000000"},
    {"1.5e46", 18, "1.5e+46"},
    {"-1e45", 18, "-1000000000000000000000000000000000000000000000"},
    {"-1.5e45", 18, "-1.5e+45"},
    {"1e45", 19, "1000000000000000000000000000000000000000000000"},
    {"1.5e45", 19, "1.5e+45"},
    {"-1e44", 19, "-100000000000000000000000000000000000000000000"},
    {"-1.5e44", 19, "-1.5e+44"},
    {"1e27", 37, "1000000000000000000000000000"},
    {"1.5e27", 37, "1.5e+27"},
    {"-1e26", 37, "-100000000000000000000000000"},
    {"-1.5e26", 37, "-1.5e+26"},
    {"123456789012345678901234567890123456789012345", 18, "123456789012345678901234567890123456789012345"},
    {"1645504557321206042154969182557350504982735865633579863348609024", 0, "1645504557321206042154969182557350504982735865633579863348609024"},
    {"9.9999999999999999999999", 18, "10"},
    {"0.99999999999999999999", 19, "1"},
    {"-99.99999999999999999999999", 18, "-100"},
    {"0.2999999999999999999999996", 19, "0.3"},
    {"0.00019999999999999999999999", 18, "0.0002"},
    {"9.99999999999999999999999e-10", 18, "1e-09"},
    {"9.9999999999999999999999e+99", 18, "1e+100"},
    {"-9.99999999999999999999999999999999999999999e-300", 37, "-1e-299"},
    {"1.5e-5", 18, "1.5e-05"},
    {"2.5e+70", 19, "2.5e+70"},
    {"1.23e-105", 18, "1.23e-105"},
    {"-7e+1234", 18, "-7e+1234"},
    {"1e-9000", 37, "1e-9000"},
    {"3.1415926535897932384626433832795028841971e-42", 37, "3.1415926535897932384626433832795028842e-42"},
    {"2.5", 0, "3"},
    {"0.49", 0, "0"},
    {"1234.5", 0, "1235"},
    {"-0.3", 0, "-0"},
    {"-0.7", 0, "-1"},
    {"1.5e70", 0, "2e+70"},
    {"9.5e-7", 0, "1e-06"},
    {"0.5", 0, "1"},
    {"0.3333333333333333333333333333333333333333333333333333333333333333", 60, "0.333333333333333333333333333333333333333333333333333336117463"},
    {"0.3333333333333333333333333333333333333333333333333333333333333333", 70, "3.3333333333333333333333333333333333333333333333333333611746323967937046e-01"},
    {"0.1", 60, "0.1"},
    {"-0.3185909308055748609654761486814793989240", 37, "-0.3185909308055748609654761486814793989"},
    {"0.6225250864425321246625414213043365555623", 37, "0.6225250864425321246625414213043365556"},
    {"0.4890198315593279923615340450980881108724587918635314202059028175226162427463619614613919267864067295580782163990407739193622699771396046541926949657863588072359561920166015625", 60, "0.489019831559327992361534045098088110872458791863531416029708"},
    {"0.90674668342843410196614406133815277836725460582400500115285349276732191427830483763076715962622148586053547613550670244316066096891657162537558889425781671889126300811767578125", 50, "0.906746683428434101966144061338152778367254605824"},
    {"1.4005120717585076366882855192040194247e+9038", 19, "1.4005120717585076367e+9038"},
    {"-1.4005120717585076366882855192040194247e+9038", 37, "-1.4005120717585076366882855192040194247e+9038"},
    {"6.02214076e-8000", 37, "6.02214076e-8000"},
    {"1e99999", 37, "7.0773051552247739450077651387247580067e+9863"},
    {"-1e99999", 18, "-7.077305155224773945e+9863"},
    {"7.9e-9865", 19, "7.9e-9865"},
};

class format_table : public ::testing::TestWithParam<format_case> {};

TEST_P(format_table, writes_the_expected_text)
{
    const format_case& c = GetParam();
    mpreal x;
    ASSERT_TRUE(mpreal_from_text(x, c.word, std::strlen(c.word)));
    EXPECT_EQ(written(x, c.precision), c.expected);
}

INSTANTIATE_TEST_SUITE_P(mpreal_output, format_table, ::testing::ValuesIn(format_cases));

// The exact path: the format places a value against a power of ten from
// bounds first and builds the power exactly only where they leave the
// answer open, which real values almost never meet.  With the bounds
// narrowed to 32 bits every row outside the small decades goes there, and
// must still give its text.
class format_table_exact_path : public ::testing::TestWithParam<format_case> {
protected:
    void SetUp() override { mfloat_testing::power_bound_precision = 32; }
    void TearDown() override { mfloat_testing::power_bound_precision = 256; }
};

TEST_P(format_table_exact_path, writes_the_expected_text)
{
    const format_case& c = GetParam();
    mpreal x;
    ASSERT_TRUE(mpreal_from_text(x, c.word, std::strlen(c.word)));
    const long before = mfloat_testing::exact_powers_built;
    const std::string text = written(x, c.precision);
    EXPECT_EQ(text, c.expected);
    // The decades from 10^-19 to 10^19 use 64-bit powers and no bounds.
    // Beyond them the exponential notation needs |x| / 10^e correctly
    // rounded to 176 bits, which 32-bit bounds never settle: the power is
    // built exactly.  (Fixed notation only needs the decade, which they
    // settle away from a power of ten.)
    const mpreal magnitude = x < mpreal(0.0L) ? -x : x;
    const bool small_decade = magnitude > mpreal(1e-19L) && magnitude < mpreal(1e18L);
    if (!small_decade && text.find('e') != std::string::npos) {
        EXPECT_GT(mfloat_testing::exact_powers_built, before);
    }
}

INSTANTIATE_TEST_SUITE_P(mpreal_output, format_table_exact_path, ::testing::ValuesIn(format_cases));

// The word is read as a long double first: the kit keeps its exact binary
// value, so 0.1L shows its difference from 0.1 from digit 20 on.  Same
// script, second table.
const format_case long_double_cases[] = {
    {"0.1", 37, "0.1000000000000000000013552527156068805"},
    {"-0.71341524036164634", 37, "-0.7134152403616463400219671608937233032"},
    {"1e-39", 60, "1.000000000000000000026160254161026102412934779948377842226374e-39"},
    {"1e4000", 18, "1e+4000"},
    {"-2", 18, "-2"},
    {"3.3621031431120935063e-4932", 19, "3.3621031431120935063e-4932"},
};

class long_double_table : public ::testing::TestWithParam<format_case> {};

TEST_P(long_double_table, writes_the_exact_long_double_value)
{
    const format_case& c = GetParam();
    EXPECT_EQ(written(mpreal(std::strtold(c.word, nullptr)), c.precision), c.expected);
}

INSTANTIATE_TEST_SUITE_P(mpreal_output, long_double_table, ::testing::ValuesIn(long_double_cases));

TEST(mpreal_output, negative_zero_is_written_as_zero)
{
    EXPECT_EQ(written(-mpreal(0.0L), 37), "0");
    EXPECT_EQ(written(mpreal("-0.0", 4), 18), "0");
}

TEST(mpreal_output, negative_precision_counts_as_six)
{
    EXPECT_EQ(written(mpreal("3.14159265", 10), -1), "3.141593");
}

TEST(mpreal_output, width_pads_the_whole_text_and_is_reset)
{
    std::ostringstream out;
    out.precision(3);
    out << std::setw(8) << mpreal(1.25L) << '|' << mpreal(1.25L);
    EXPECT_EQ(out.str(), "    1.25|1.25");
}

// Each product by 10 at 176 bits pushes the fraction's last bit up, so after
// a few hundred digits the fraction is exhausted; a precision beyond any
// stack buffer then gives the same text as one just long enough.
TEST(mpreal_output, a_long_precision_ends_where_the_fraction_runs_out)
{
    const mpreal third = mpreal(1.0L) / mpreal(3.0L);
    const std::string text = written(third, 5000);
    EXPECT_EQ(text, written(third, 400));
    EXPECT_EQ(text.substr(0, 10), "3.33333333");
    EXPECT_EQ(text.substr(text.size() - 4), "e-01");
    EXPECT_EQ(written(-third, 5000), "-" + text);
}

}  // namespace
