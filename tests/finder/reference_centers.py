#!/usr/bin/env python3
"""Reference centers for the solver tests, computed independently of the
programs: complex Newton's method on z_p(c) = 0 in decimal arithmetic, from
the same start points the tests use.

Each center is computed at two working precisions (100 and 140 digits) and
printed only after both agree to the 60 digits printed, so the reference
carries no rounding error of its own at the 45 digits the tests compare.

Run: python3 tests/finder/reference_centers.py   (takes about a second)
"""
from decimal import Decimal, getcontext

CASES = [
    (4, "-0.125", "1.25"),
    (304, "-0.31858988", "0.62252567"),
    (1900, "-0.31856978", "0.62255716"),
    (3275, "-0.3053724787377", "0.6211969839166"),
]


def newton(p, re, im, digits):
    getcontext().prec = digits
    wr, wi = Decimal(re), Decimal(im)
    tiny = Decimal(10) ** (-(digits - 10))
    for _ in range(200):
        zr = zi = Decimal(0)
        dr = di = Decimal(0)
        for _ in range(p):
            # d <- 2 z d + 1 with the z from before the orbit step.
            dr, di = 2 * (zr * dr - zi * di) + 1, 2 * (zr * di + zi * dr)
            zr, zi = zr * zr - zi * zi + wr, 2 * zr * zi + wi
        n = dr * dr + di * di
        qr = (zr * dr + zi * di) / n
        qi = (zi * dr - zr * di) / n
        wr, wi = wr - qr, wi - qi
        if abs(qr) + abs(qi) < tiny * (abs(wr) + abs(wi)):
            return wr, wi
    raise RuntimeError("no convergence for p = %d" % p)


def main():
    for p, re, im in CASES:
        shown = []
        for digits in (100, 140):
            wr, wi = newton(p, re, im, digits)
            getcontext().prec = 60
            shown.append(("%s" % (+wr), "%s" % (+wi)))
        if shown[0] != shown[1]:
            raise RuntimeError("precisions disagree for p = %d: %r" % (p, shown))
        print(p, shown[0][0], shown[0][1])


if __name__ == "__main__":
    main()
