// Decimal digits against binary ones: how many decimal digits a number of
// bits carries, and back, for the estimates of digits to print and of bits
// to work at.
#ifndef DECIMAL_DECIMAL_DIGITS_H
#define DECIMAL_DECIMAL_DIGITS_H

constexpr double log10_of_2 = 0.30102999566398119521;
constexpr double log2_of_10 = 3.32192809488736234787;

#endif
