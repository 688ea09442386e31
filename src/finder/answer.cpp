#include "answer.h"

#include <cerrno>
#include <limits>

#include "output_guard.h"

std::int32_t answer_value(const char* text, std::size_t length)
{
    std::size_t i = 0;
    auto is_space = [](char ch) {
        return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
    };
    while (i < length && is_space(text[i])) ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate the magnitude in 64 bits and stop as soon as it can no
    // longer be a 32-bit value; the remaining digits cannot bring it back.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit) return 0;
    }
    if (negative) return magnitude == limit ? std::numeric_limits<std::int32_t>::min()
                                            : static_cast<std::int32_t>(-magnitude);
    return magnitude == limit ? 0 : static_cast<std::int32_t>(magnitude);
}

std::int32_t read_answer(std::FILE* in)
{
    char line[answer_line_size];
    std::size_t length = 0;
    int ch;
    errno = 0;
    while ((ch = std::getc(in)) != EOF && ch != '\n') {
        // Keep room for the terminator, as the line buffer always has.
        if (length < answer_line_size - 1) line[length++] = static_cast<char>(ch);
    }
    // The end of input means "keep going"; a failing read does not: an
    // input that cannot be read must not page silently through the orbit.
    if (ch == EOF && std::ferror(in)) fail_read(errno != 0 ? errno : EIO);
    line[length] = '\0';
    // A NUL typed into the line ends the text the way it ends a C string.
    std::size_t text_length = 0;
    while (text_length < length && line[text_length] != '\0') ++text_length;
    return answer_value(line, text_length);
}
