#!/usr/bin/env python3
"""Expected texts for the mpreal stream output, computed independently.

Every value is the decimal word rounded to a 176-bit significand (nearest,
ties to even) with the kit's range rule, held as an exact Fraction.  The
written form is then derived from that exact value with rational arithmetic
only: the decimal exponent by exact comparison with powers of ten, the digits
by multiplying the remaining fraction by 10 and rounding each product to 176
bits, the last digit half-up.  Run it and paste its output into the table in
format_test.cpp:

    python3 tests/mfloat/format_table.py
"""
import sys
from fractions import Fraction

sys.set_int_max_str_digits(0)

PREC = 176
EXP_MIN, EXP_MAX = -32767, 32767          # x = m * 2^e, 1/2 <= m < 1
LARGEST = Fraction(2**PREC - 1) * Fraction(2) ** (EXP_MAX - PREC)
SMALLEST = Fraction(2) ** (EXP_MIN - 1)


def binary_exponent(v):
    """e with 2^(e-1) <= v < 2^e, for v > 0."""
    e = v.numerator.bit_length() - v.denominator.bit_length()
    while Fraction(2) ** (e - 1) > v:
        e -= 1
    while Fraction(2) ** e <= v:
        e += 1
    return e


def round176(v, bits=PREC):
    """v rounded to 176 (or bits) significant bits, nearest, ties to even."""
    if v == 0:
        return Fraction(0)
    sign = -1 if v < 0 else 1
    a = abs(v)
    e = binary_exponent(a)
    scaled = a * Fraction(2) ** (bits - e)           # in [2^(bits-1), 2^bits)
    n, r = divmod(scaled.numerator, scaled.denominator)
    twice = 2 * r
    if twice > scaled.denominator or (twice == scaled.denominator and n % 2 == 1):
        n += 1
    return sign * Fraction(n) * Fraction(2) ** (e - bits)


def kit_value(word):
    v = round176(Fraction(word.strip()))
    if abs(v) > LARGEST:
        v = LARGEST if v > 0 else -LARGEST
    elif v != 0 and abs(v) < SMALLEST:
        v = Fraction(0)
    return v


def decimal_exponent(a):
    """e with 10^e < a <= 10^(e+1), for a > 0."""
    e = len(str(a.numerator)) - len(str(a.denominator))
    while Fraction(10) ** e >= a:
        e -= 1
    while Fraction(10) ** (e + 1) < a:
        e += 1
    return e


def digits_after_point(f, p):
    """p digits of the fraction f and whether the remainder rounds up."""
    out = []
    for _ in range(p):
        f = round176(10 * f)
        d = f.numerator // f.denominator
        out.append(d)
        f -= d
    return out, f >= Fraction(1, 2)


def carry(ds):
    """Adds one to the digit list; returns True when it carries out."""
    for i in range(len(ds) - 1, -1, -1):
        if ds[i] == 9:
            ds[i] = 0
        else:
            ds[i] += 1
            return False
    return True


def trimmed(int_text, frac):
    text = int_text + '.' + ''.join(map(str, frac))
    text = text.rstrip('0')
    return text.rstrip('.')


def write(x, p):
    if x == 0:
        return '0'
    neg = x < 0
    a = abs(x)
    e = decimal_exponent(a)
    L = 64 if neg else 65
    sign = '-' if neg else ''
    if -4 <= e < L - p - 1:
        ipart = a.numerator // a.denominator
        frac, up = digits_after_point(a - ipart, p)
        if up and carry(frac):
            ipart += 1
        return sign + trimmed(str(ipart), frac)
    y = round176(a / Fraction(10) ** e)
    lead = y.numerator // y.denominator
    if lead >= 10:
        lead, e, rest = 1, e + 1, Fraction(0)
    else:
        rest = y - lead
    frac, up = digits_after_point(rest, p)
    if up and carry(frac):
        lead += 1
        if lead == 10:
            lead, e = 1, e + 1
    exp = ('+' if e >= 0 else '-') + '%02d' % abs(e)
    return sign + trimmed(str(lead), frac) + 'e' + exp


CASES = [
    # zero of both signs
    ('0', 18), ('-0', 18), ('0.000', 37),
    # the coordinates and norm of two pager rows
    ('-0.71341524036164634', 18), ('0.4359148961300498622', 19),
    ('4750.122208672411709559', 18), ('0.0003496285121934609', 19),
    ('0.000549009200316759', 19), ('0.008049579868252317', 18),
    ('-4750.122208672411709559', 18),
    # exact powers of ten: 10^e < |x| <= 10^(e+1), so 1 has e = -1
    ('1', 18), ('-1', 18), ('10', 19), ('100', 37), ('1e20', 18),
    ('1e70', 18), ('-1e70', 19), ('0.1', 19), ('0.001', 18),
    # lower end of fixed notation: e = -4 is fixed, e = -5 exponential
    ('0.00011', 18), ('0.0001', 18), ('0.000100000000000000000001', 19),
    ('0.00009999', 18), ('-0.00011', 18), ('-0.00009', 37),
    # upper end: e < 65 - p - 1, or 64 - p - 1 when negative
    ('1e46', 18), ('1.5e46', 18), ('-1e45', 18), ('-1.5e45', 18),
    ('1e45', 19), ('1.5e45', 19), ('-1e44', 19), ('-1.5e44', 19),
    ('1e27', 37), ('1.5e27', 37), ('-1e26', 37), ('-1.5e26', 37),
    ('123456789012345678901234567890123456789012345', 18),
    ('1645504557321206042154969182557350504982735865633579863348609024', 0),
    # carries through nines into the integer part
    ('9.9999999999999999999999', 18), ('0.99999999999999999999', 19),
    ('-99.99999999999999999999999', 18), ('0.2999999999999999999999996', 19),
    ('0.00019999999999999999999999', 18),
    # carries into the exponent
    ('9.99999999999999999999999e-10', 18), ('9.9999999999999999999999e+99', 18),
    ('-9.99999999999999999999999999999999999999999e-300', 37),
    # exponents of one, two and more digits
    ('1.5e-5', 18), ('2.5e+70', 19), ('1.23e-105', 18), ('-7e+1234', 18),
    ('1e-9000', 37), ('3.1415926535897932384626433832795028841971e-42', 37),
    # precision 0: only the remainder decides
    ('2.5', 0), ('0.49', 0), ('1234.5', 0), ('-0.3', 0), ('-0.7', 0),
    ('1.5e70', 0), ('9.5e-7', 0), ('0.5', 0),
    # more digits than the significand holds, and exponential for all values
    ('0.3333333333333333333333333333333333333333333333333333333333333333', 60),
    ('0.3333333333333333333333333333333333333333333333333333333333333333', 70),
    ('0.1', 60),
    # the centers to 37 digits, as the report writes them
    ('-0.3185909308055748609654761486814793989240', 37),
    ('0.6225250864425321246625414213043365555623', 37),
    # digits from the 176-bit products, not from the exact expansion: a
    # product by 10 that falls exactly halfway (ties go to even), and one
    # whose rounding changes the last digits at precision 50
    ('0.4890198315593279923615340450980881108724587918635314202059028175226162427463619614613919267864067295580782163990407739193622699771396046541926949657863588072359561920166015625', 60),
    ('0.90674668342843410196614406133815277836725460582400500115285349276732191427830483763076715962622148586053547613550670244316066096891657162537558889425781671889126300811767578125', 50),
    # far out in the range, where the decimal exponent needs big powers of ten
    ('1.4005120717585076366882855192040194247e+9038', 19),
    ('-1.4005120717585076366882855192040194247e+9038', 37),
    ('6.02214076e-8000', 37),
    # the ends of the range
    ('1e99999', 37), ('-1e99999', 18), ('7.9e-9865', 19),
]

# Words read as long double (64-bit significand) and then made exact mpreal.
LONG_DOUBLE_CASES = [
    ('0.1', 37), ('-0.71341524036164634', 37), ('1e-39', 60), ('1e4000', 18),
    ('-2', 18), ('3.3621031431120935063e-4932', 19),
]


if __name__ == '__main__':
    print('// format_cases')
    for word, p in CASES:
        print('    {"%s", %d, "%s"},' % (word, p, write(kit_value(word), p)))
    print('// long_double_cases')
    for word, p in LONG_DOUBLE_CASES:
        print('    {"%s", %d, "%s"},' % (word, p, write(round176(Fraction(word), 64), p)))
