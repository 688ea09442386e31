/*
 * Walks the text once from left to right, taking sign, mantissa and exponent in that order and
 * noting where they begin and end. Both indices are checked against length before a character is
 * read, so no closing NUL is needed.
 */
#include "decimal_scan.h"

namespace {
bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }
}  // namespace

decimal_number scan_decimal(const char* text, std::size_t length)
{
    decimal_number n;
    std::size_t i = 0;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        n.negative = text[i] == '-';
        ++i;
    }
    n.mantissa_begin = i;
    std::size_t digits = 0;
    while (i < length && is_digit(text[i])) ++i, ++digits;
    n.integer_digits = digits;
    if (i < length && text[i] == '.') {
        ++i;
        while (i < length && is_digit(text[i])) ++i, ++digits;
    }
    // A new object drops the sign already stored: "-." gives length 0 and negative false.
    if (digits == 0) return decimal_number();
    n.mantissa_end = i;
    n.exponent_begin = n.exponent_end = i;
    if (i < length && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool exponent_negative = false;
        if (j < length && (text[j] == '+' || text[j] == '-')) {
            exponent_negative = text[j] == '-';
            ++j;
        }
        // j runs ahead of i and is taken over only once a digit is seen, so "1e+" ends with length
        // 1.
        if (j < length && is_digit(text[j])) {
            n.exponent_negative = exponent_negative;
            n.exponent_begin = j;
            while (j < length && is_digit(text[j])) ++j;
            n.exponent_end = i = j;
        }
    }
    n.length = i;
    return n;
}
