// print: the text written to standard output and the count returned.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "ldcomplex.h"
#include "test_support.h"

namespace {

struct print_case {
    const char* name;
    ldcomplex z;
    const char* text;
};

const print_case print_cases[] = {
    {"NegativeImag", {1.5L, -2}, "(1.5-2)"},
    {"PositiveImag", {1.5L, 2}, "(1.5+2)"},
    {"Zero", {0, 0}, "(0+0)"},
    {"SmallImagInExponentForm", {-0.25L, 1e-5L}, "(-0.25+1e-05)"},
    {"SixDigits", {123456789, -0.000123456L}, "(1.23457e+08-0.000123456)"},
    {"RoundedToSixDigits", {2.0L / 3, -2.0L / 3}, "(0.666667-0.666667)"},
    // The full extended value is formatted, beyond the range of a double.
    {"BeyondDoubleRange", {1e3000L, -1e-4000L}, "(1e+3000-1e-4000)"},
    // "+" goes with every imaginary part that is not less than zero, and a
    // negative zero is not: the zero then carries its own sign.
    {"MinusZeroImag", {1, -0.0L}, "(1+-0)"},
    {"MinusZeroReal", {-0.0L, 0}, "(-0+0)"},
};

LDCOMPLEX_NAMED_CASE(print_case)

class PrintTable : public ::testing::TestWithParam<print_case> {};

TEST_P(PrintTable, WritesPartsInGeneralNotationAndCountsThem)
{
    const print_case& c = GetParam();
    int count = -1;
    const std::string out = capture_stdout([&] { return print(c.z); }, &count);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(count, static_cast<int>(strlen(c.text)));
}

INSTANTIATE_TEST_SUITE_P(Ldcomplex, PrintTable, ::testing::ValuesIn(print_cases),
                         case_name<print_case>);

TEST(Print, KeepsItsPlaceAmongOtherOutput)
{
    int count = -1;
    const std::string out = capture_stdout(
        [] {
            printf("c=");
            const int n = print(ldcomplex(-1, 0.5L));
            printf("\n");
            return n;
        },
        &count);
    EXPECT_EQ(out, "c=(-1+0.5)\n");
    EXPECT_EQ(count, 8);
}

}  // namespace
