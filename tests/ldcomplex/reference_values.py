#!/usr/bin/env python3
"""Independent reference values for the ldcomplex tests.

Two kinds of value are produced, both printed as C++ hex literals ready to be
pasted into the tables of the test sources:

* bit-exact results of the arithmetic operators, obtained by replaying each
  formula one real operation at a time with every intermediate rounded to a
  64-bit significand (round to nearest, ties to even) -- what the x87
  extended format does.  The script also replays two plausible wrong
  implementations (a fused multiply-add, a reciprocal or Smith-style
  division) and reports whether the chosen operands tell them apart.
* correctly rounded values of the elementary functions, computed with mpmath
  at 300 bits for the exact binary arguments, for comparisons to a few ulps.

Run: python3 reference_values.py
"""
from fractions import Fraction as F

from mpmath import mp, mpf, mpc
import mpmath

P = 64


def ext(x):
    """Round to the extended format (range checks are not needed here)."""
    with mp.workprec(P):
        return +mpf(x)


def q(x):
    """An exact fraction rounded to an extended real."""
    with mp.workprec(P):
        return mpf(x.numerator) / x.denominator


def add(a, b):
    with mp.workprec(P):
        return a + b


def sub(a, b):
    with mp.workprec(P):
        return a - b


def mul(a, b):
    with mp.workprec(P):
        return a * b


def div(a, b):
    with mp.workprec(P):
        return a / b


def fma(a, b, c):
    with mp.workprec(1000):
        exact = a * b + c
    return ext(exact)


def lit(x):
    x = ext(x)
    if x == 0:
        return "-0.0L" if mpmath.sign(x) < 0 or str(x).startswith("-") else "0.0L"
    sign, man, e, bc = x._mpf_
    man <<= 64 - bc
    e -= 64 - bc
    return f"{'-' if sign else ''}0x{man:016x}p{e}L"


def pair(z):
    return "{" + lit(z[0]) + ", " + lit(z[1]) + "}"


def cmul(a, b):
    return (sub(mul(a[0], b[0]), mul(a[1], b[1])), add(mul(a[0], b[1]), mul(a[1], b[0])))


def cmul_fma(a, b):
    return (fma(a[0], b[0], -mul(a[1], b[1])), fma(a[0], b[1], mul(a[1], b[0])))


def norm(b):
    return add(mul(b[0], b[0]), mul(b[1], b[1]))


def cdiv(a, b):
    n = norm(b)
    return (div(add(mul(a[0], b[0]), mul(a[1], b[1])), n),
            div(sub(mul(a[1], b[0]), mul(a[0], b[1])), n))


def cdiv_recip(a, b):
    r = div(1, norm(b))
    return (mul(add(mul(a[0], b[0]), mul(a[1], b[1])), r),
            mul(sub(mul(a[1], b[0]), mul(a[0], b[1])), r))


def cdiv_smith(a, b):
    if abs(b[0]) >= abs(b[1]):
        r = div(b[1], b[0])
        d = add(b[0], mul(b[1], r))
        return (div(add(a[0], mul(a[1], r)), d), div(sub(a[1], mul(a[0], r)), d))
    r = div(b[0], b[1])
    d = add(mul(b[0], r), b[1])
    return (div(add(mul(a[0], r), a[1]), d), div(sub(mul(a[1], r), a[0]), d))


def arithmetic():
    operands = [
        ((q(F(1, 3)), q(F(-2, 7))), (q(F(5, 11)), q(F(13, 17)))),
        ((q(F(-22, 7)), q(F(355, 113))), (q(F(1, 10)), q(F(-3, 10)))),
        ((q(F(123456789, 1000)), q(F(1, 999))), (q(F(-7, 3)), q(F(19, 23)))),
        ((q(F(2, 3)), q(F(2, 3))), (q(F(-1, 9)), q(F(1, 81)))),
    ]
    print("// a, b, a + b, a - b, a * b, a / b")
    seen = {"fma": False, "recip": False, "smith": False}
    for a, b in operands:
        s = (add(a[0], b[0]), add(a[1], b[1]))
        d = (sub(a[0], b[0]), sub(a[1], b[1]))
        m = cmul(a, b)
        v = cdiv(a, b)
        seen["fma"] |= m != cmul_fma(a, b)
        seen["recip"] |= v != cdiv_recip(a, b)
        seen["smith"] |= v != cdiv_smith(a, b)
        print("{" + ", ".join(pair(z) for z in (a, b, s, d, m, v)) + "},")
    print("// norm(a) for the same operands")
    for a, _ in operands:
        print(lit(norm(a)) + ",")
    print("// told apart:", seen)


def functions():
    mp.prec = 300
    i = mpc(0, 1)
    cases = [
        ("cos", (F(3, 4), F(-5, 4)), mpmath.cos),
        ("sin", (F(3, 4), F(-5, 4)), mpmath.sin),
        ("tan", (F(1, 2), F(1, 4)), mpmath.tan),
        ("cosh", (F(-3, 2), F(3, 4)), mpmath.cosh),
        ("sinh", (F(-3, 2), F(3, 4)), mpmath.sinh),
        ("tanh", (F(1, 4), F(-1, 2)), mpmath.tanh),
        ("exp", (F(1), F(2)), mpmath.exp),
        ("log", (F(3), F(-4)), mpmath.log),
        ("log", (F(-1, 8), F(5, 16)), mpmath.log),
        ("sqrt_via_pow", (F(-3, 2), F(5, 2)), mpmath.sqrt),
        ("acos", (F(1, 2), F(1, 4)), mpmath.acos),
        ("asin", (F(1, 2), F(1, 4)), mpmath.asin),
        ("atan", (F(1, 2), F(1, 4)), mpmath.atan),
        ("acos", (F(-3, 2), F(-1, 2)), mpmath.acos),
        ("asin", (F(-3, 2), F(-1, 2)), mpmath.asin),
        ("atan", (F(-3, 2), F(-1, 2)), mpmath.atan),
    ]
    print("// name, z, f(z) correctly rounded")
    for name, (x, y), f in cases:
        z = mpc(mpf(x.numerator) / x.denominator, mpf(y.numerator) / y.denominator)
        w = f(z)
        print(f'{{"{name}", {name}, {pair((z.real, z.imag))}, {pair((w.real, w.imag))}}},')
    # pow with a complex exponent
    z = mpc(mpf(3) / 2, mpf(1) / 2)
    w = mpc(mpf(1) / 4, -2)
    print("// pow(z, w):", pair((z.real, z.imag)), pair((w.real, w.imag)),
          "->", pair((mpmath.power(z, w).real, mpmath.power(z, w).imag)))
    print("// pi:", lit(mpmath.pi), " pi/2:", lit(mpmath.pi / 2))
    r = mpmath.power(2, 2)
    print("// 4:", lit(r), " ln 2 * 2:", lit(2 * mpmath.log(2)))


if __name__ == "__main__":
    arithmetic()
    functions()
