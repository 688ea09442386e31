// Fuzz target for reading answers at the period prompt.  The input is the
// whole of standard input; a plain model splits it into lines, keeps the
// first 79 characters of each up to a NUL, and applies the integer rule with
// a wide accumulator.  Every answer read must match the model, in order, and
// at the end of the input the answer must be 0.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "answer.h"

namespace {

std::int32_t model_value(const std::string& line)
{
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    long long magnitude = 0;
    bool digits = false;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        digits = true;
        magnitude = magnitude * 10 + (line[i] - '0');
        if (magnitude > 2147483648LL) return 0;
    }
    if (!digits) return 0;
    const long long value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    return static_cast<std::int32_t>(value);
}

std::vector<std::int32_t> model_answers(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::int32_t> answers;
    std::size_t start = 0;
    while (start < size) {
        std::size_t end = start;
        while (end < size && data[end] != '\n') ++end;
        std::string line(reinterpret_cast<const char*>(data) + start, end - start);
        if (line.size() > answer_line_size - 1) line.resize(answer_line_size - 1);
        const std::size_t nul = line.find('\0');
        if (nul != std::string::npos) line.resize(nul);
        answers.push_back(model_value(line));
        start = end + 1;
    }
    return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An in-memory stream is fast enough for tens of millions of runs; it
    // cannot be empty, so the empty input reads from /dev/null instead.
    std::FILE* in = size ? fmemopen(const_cast<std::uint8_t*>(data), size, "r")
                         : std::fopen("/dev/null", "r");
    if (!in) std::abort();
    for (std::int32_t want : model_answers(data, size))
        if (read_answer(in) != want) std::abort();
    // Past the end every answer is "keep going".
    if (read_answer(in) != 0 || read_answer(in) != 0) std::abort();
    std::fclose(in);
    return 0;
}
