// The one reader of decimal numbers in words, shared by the three programs
// and the kit's text conversion.  It reads the number a text begins with and
// says how long it is; what may stand around it is each caller's own rule:
// nucleus-ld takes the longest such prefix of a word, the kit (and with it
// nucleus-mp) the whole word between blanks, nucleus-find the whole word and
// nothing else.
#ifndef DECIMAL_DECIMAL_SCAN_H
#define DECIMAL_DECIMAL_SCAN_H

#include <cstddef>

// A decimal number is
//     [+|-] mantissa [(e|E) [+|-] digits]
// where the mantissa is decimal digits with at most one point and at least
// one digit ("5", "5.", ".5", "-1.e4932").  An exponent mark without digits
// after it is not part of the number: "1e" and "1e+" are the number 1 and
// then other text.  Positions are counted from the start of the text.
struct decimal_number {
    std::size_t length = 0;          // characters of the number; 0: none
    bool negative = false;           // a leading '-'
    std::size_t mantissa_begin = 0;  // the mantissa: digits and the point
    std::size_t mantissa_end = 0;
    std::size_t integer_digits = 0;  // digits before the point
    std::size_t exponent_begin = 0;  // the exponent's digits (an empty range
    std::size_t exponent_end = 0;    //   without an exponent)
    bool exponent_negative = false;
};

// Reads the number at the start of text[0, length): its parts, or length 0
// when the text does not begin with a number.  Nothing at or after length is
// read; a NUL before it is a character like any other.
decimal_number scan_decimal(const char* text, std::size_t length);

#endif
