// The answer typed at the period prompt: the integer rule, and reading one
// line of it from a stream that may hold long lines, NUL bytes or no more
// input at all.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "answer.h"

namespace {

struct answer_case {
    const char* text;
    std::int32_t value;
};

const answer_case answer_cases[] = {
    // sign and digit rule
    {"  12abc", 12},
    {"+7", 7},
    {"3.9", 3},
    {"abc", 0},
    {"0", 0},
    {"-3", -3},
    {"", 0},
    {"\t\v\f\r\n 5", 5},
    {"+-3", 0},
    {"-0", 0},
    {"- 3", 0},  // the sign must touch the digits
    {"x5", 0},   // only a leading number counts
    // the 32-bit range: its ends are taken, anything past them is no period
    {"2147483647", std::numeric_limits<std::int32_t>::max()},
    {"-2147483648", std::numeric_limits<std::int32_t>::min()},
    {"2147483648", 0},
    {"-2147483649", 0},
    {"4294967303", 0},  // wraps to 7 in 32 bits
    {"1234567890123456789012345678901234567890", 0},
    // leading zeros are no magnitude
    {"00000000000000000000002147483647", std::numeric_limits<std::int32_t>::max()},
};

TEST(AnswerValue, Table)
{
    for (const auto& c : answer_cases)
        EXPECT_EQ(answer_value(c.text, std::strlen(c.text)), c.value) << '"' << c.text << '"';
}

TEST(AnswerValue, StopsAtTheGivenLength)
{
    EXPECT_EQ(answer_value("1234", 2), 12);
    EXPECT_EQ(answer_value("-5", 1), 0);
}

// Feeds `input` (which may hold NUL bytes) as a stream and returns the
// answers of `reads` successive read_answer calls.
std::vector<std::int32_t> answers(const std::string& input, int reads)
{
    // fmemopen refuses a zero-sized buffer; an empty input is an empty file.
    std::FILE* in = input.empty() ? std::tmpfile()
                                  : fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    std::vector<std::int32_t> got;
    if (!in) {
        ADD_FAILURE() << "cannot open the input stream";
        return got;
    }
    for (int i = 0; i < reads; ++i) got.push_back(read_answer(in));
    std::fclose(in);
    return got;
}

using v = std::vector<std::int32_t>;

TEST(ReadAnswer, OneAnswerPerLine)
{
    EXPECT_EQ(answers("\n  12abc\n+7\n\n304\n", 5), (v{0, 12, 7, 0, 304}));
}

TEST(ReadAnswer, CarriageReturnLineEnds)
{
    // Input typed or piped with CR LF line ends: the CR stays in the line
    // and ends the digits like any other character.
    EXPECT_EQ(answers("\r\n304\r\n \r7\r\n", 3), (v{0, 304, 7}));
}

TEST(ReadAnswer, LastLineWithoutNewlineCounts)
{
    EXPECT_EQ(answers("\n42", 2), (v{0, 42}));
}

TEST(ReadAnswer, EndOfInputIsZeroEveryTime)
{
    EXPECT_EQ(answers("", 3), (v{0, 0, 0}));
    EXPECT_EQ(answers("9\n", 4), (v{9, 0, 0, 0}));
}

TEST(ReadAnswer, LongLineIsConsumedWhole)
{
    // The tail of an over-long line must not become the next answer.
    const std::string tail(300, '7');
    EXPECT_EQ(answers("12 " + tail + "\n34\n", 2), (v{12, 34}));
    EXPECT_EQ(answers(std::string(200, ' ') + "\n5\n", 2), (v{0, 5}));
}

TEST(ReadAnswer, OnlyTheFirst79CharactersAreKept)
{
    // The line buffer holds 79 characters: the 79th is still read, the
    // 80th is not.
    EXPECT_EQ(answers(std::string(78, ' ') + "5\n", 1), (v{5}));
    EXPECT_EQ(answers(std::string(79, ' ') + "5\n6\n", 2), (v{0, 6}));
    EXPECT_EQ(answers("1" + std::string(78, '0') + "\n", 1), (v{0}));  // 79 digits: too big
}

TEST(ReadAnswer, NulByteEndsTheText)
{
    EXPECT_EQ(answers(std::string("12\0" "34\n56\n", 9), 2), (v{12, 56}));
    EXPECT_EQ(answers(std::string("\0" "7\n8", 4), 2), (v{0, 8}));
}

}  // namespace
