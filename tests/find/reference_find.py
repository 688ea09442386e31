#!/usr/bin/env python3
"""Reference values for the nucleus-find tests, computed independently of
the programs in decimal arithmetic (the decimal module, complex numbers as
pairs of Decimal):

  partials(c, last)    the steps k at which |z_k| of the orbit of 0 at c is
                       smaller than at every earlier step, up to `last` or
                       the escape (|z|^2 > 4), and the escape step;
  nucleus(p, c)        Newton's method on c for z_p(c) = 0, started at c,
                       iterated to the working precision;
  period_of(center)    the least k with z_k(center) = 0 (to the precision);
  size(q, center)      lambda_k = 2^k z_1 ... z_k, beta = 1 + sum 1/lambda_k
                       (k < q), size = 1 / (beta lambda_{q-1}^2);
  shape(q, center)     e from the second derivatives of z with respect to c
                       and z_1 along z_1 .. z_q; "cardioid" when |e| < |e-1|;
  domain_radius(q, center)  min_{k<q} |z_k| / |dz_q/dc|;
  multiplier(q, c)     the attracting (or repelling) q-cycle of z^2 + c
                       found by Newton in z from z_q(c), and |prod 2 z_k|.

Each value is computed at two working precisions and only digits on which
both agree are printed, so the printed references carry no rounding error
of their own.  The e2e tests import this module and call the functions at
their run time; `python3 reference_find.py` prints the constants the stage
tests quote.
"""
from decimal import Decimal, getcontext, localcontext

D = Decimal


class C:
    """A complex number of two Decimals; only what the formulas need."""

    __slots__ = ("re", "im")

    def __init__(self, re, im=D(0)):
        self.re, self.im = D(re), D(im)

    def __add__(self, o):
        return C(self.re + o.re, self.im + o.im)

    def __sub__(self, o):
        return C(self.re - o.re, self.im - o.im)

    def __mul__(self, o):
        return C(self.re * o.re - self.im * o.im, self.re * o.im + self.im * o.re)

    def scale(self, k):
        return C(self.re * k, self.im * k)

    def __truediv__(self, o):
        n = o.re * o.re + o.im * o.im
        return C((self.re * o.re + self.im * o.im) / n, (self.im * o.re - self.re * o.im) / n)

    def norm(self):
        return self.re * self.re + self.im * self.im

    def abs(self):
        return self.norm().sqrt()


ONE = C(1)


def partials(c_re, c_im, last, digits=60):
    """(partials, escape_step or None) of the orbit of 0 at c."""
    with localcontext() as ctx:
        ctx.prec = digits
        c = C(c_re, c_im)
        z = C(0)
        best = None
        found = []
        for k in range(1, last + 1):
            z = z * z + c
            n = z.norm()
            if n > 4:
                return found, k
            if best is None or n < best:
                best = n
                found.append(k)
        return found, None


def _nucleus(p, c, digits):
    getcontext().prec = digits
    w = c
    tiny = D(10) ** (-(digits - 8))
    for _ in range(400):
        z = C(0)
        d = C(0)
        for _ in range(p):
            d = (z * d).scale(2) + ONE
            z = z * z + w
        q = z / d
        w = w - q
        if q.abs() <= tiny * (w.abs() + 1):
            return w
    raise RuntimeError("Newton's method for period %d did not converge" % p)


def nucleus(p, c_re, c_im, digits=80):
    with localcontext():
        return _nucleus(p, C(c_re, c_im), digits)


def period_of(center, limit, digits=80):
    with localcontext() as ctx:
        ctx.prec = digits
        z = C(0)
        for k in range(1, limit + 1):
            z = z * z + center
            if z.abs() < D(10) ** (-(digits // 2)):
                return k
        return 0


def check(center, limit, digits=80):
    """The period check of the interactive programs, in decimal: the first
    k at which |z_k|^2 > 4 (then 0), |P_k|^2 < 0.001 or |z_k|^2 < 1e-8."""
    with localcontext() as ctx:
        ctx.prec = digits
        z, mult = C(0), ONE
        for k in range(1, limit):
            z = z * z + center
            mult = mult * z.scale(2)
            if z.norm() > 4:
                return 0
            if mult.norm() < D("0.001") or z.norm() < D("1e-8"):
                return k
        return 0


def size(q, center):
    lam = ONE
    beta = ONE
    z = C(0)
    for k in range(1, q):
        z = z * z + center
        lam = lam * z.scale(2)
        beta = beta + ONE / lam
    return ONE / (beta * lam * lam)


def shape_e(q, center):
    # z_1 = c, a = dz/dc, b = dz/dz_1, aa = d2z/dc2, ab = d2z/dc dz_1
    z, a, b, aa, ab = center, ONE, ONE, C(0), C(0)
    for _ in range(q - 1):
        aa, ab, a, b, z = ((z * aa + a * a).scale(2), (z * ab + a * b).scale(2),
                           (z * a).scale(2) + ONE, (z * b).scale(2), z * z + center)
    return C(0) - (aa / a.scale(2) + ab / b) / (a * b)


def shape(q, center):
    e = shape_e(q, center)
    return "cardioid" if e.abs() < (e - ONE).abs() else "disc"


def domain_radius(q, center):
    if q == 1:
        return None
    z = C(0)
    d = C(0)
    smallest = None
    for k in range(1, q + 1):
        d = (z * d).scale(2) + ONE
        z = z * z + center
        if k < q and (smallest is None or z.abs() < smallest):
            smallest = z.abs()
    return smallest / d.abs()


def multiplier(q, c_re, c_im, digits=80):
    """|mu| of the q-cycle that Newton's method in z reaches from z_q(c)."""
    with localcontext() as ctx:
        ctx.prec = digits
        c = C(c_re, c_im)
        z = C(0)
        for _ in range(q):
            z = z * z + c
        for _ in range(200):
            w, d = z, ONE
            for _ in range(q):
                d = d * w.scale(2)
                w = w * w + c
            step = (w - z) / (d - ONE)
            z = z - step
            if step.abs() < D(10) ** (-(digits - 10)):
                break
        m, w = ONE, z
        for _ in range(q):
            m = m * w.scale(2)
            w = w * w + c
        return m.abs()


def show(x, digits=45):
    if x == 0:
        return "0"
    return format(x, ".%de" % (digits - 1))


def at_two_precisions(f, *args):
    """f(*args) at 80 and at 120 digits: the value at 120 digits, after
    checking that every number in it agrees with the one at 80 digits to 50
    significant digits."""
    got = []
    for prec in (80, 120):
        with localcontext() as ctx:
            ctx.prec = prec
            got.append(f(*args))

    def numbers(v):
        if isinstance(v, C):
            return [v.re, v.im]
        if isinstance(v, (tuple, list)):
            return [x for item in v for x in numbers(item)]
        if isinstance(v, D):
            return [v]
        return []

    for x, y in zip(numbers(got[0]), numbers(got[1])):
        if x != y and abs(x - y) > abs(y) * D(10) ** -50:
            raise RuntimeError("the two precisions disagree: %s and %s" % (x, y))
    return got[1]


def component(p, re, im):
    """center, size, shape and domain radius of the component that Newton's
    method reaches from (re, im) for period p."""
    def run():
        w = _nucleus(p, C(re, im), getcontext().prec)
        return w, size(p, w), shape(p, w), domain_radius(p, w)
    return at_two_precisions(run)


# Components the stage tests measure: period, the start point of the
# solver, and what the issue calls them.
COMPONENTS = [
    (3, "-1.75", "0", "real period-3 island (cardioid)"),
    (4, "-1.94", "0", "real period-4 island (cardioid)"),
    (4, "-0.156", "1.032", "period-4 island above (cardioid)"),
    (2, "-1", "0", "period-2 disc"),
    (3, "-0.12", "0.74", "period-3 bulb above (disc)"),
    (3, "-0.12", "-0.74", "period-3 bulb below (disc)"),
    (4, "-1.31", "0", "period-4 disc"),
    (304, "-0.31858988", "0.62252567", "period 304 of the README"),
]

# Start points whose orbit the partial tests walk, and how far.
PARTIAL_CASES = [
    ("-0.31858988", "0.62252567", 400),
    ("-0.3053724787377", "0.6211969839166", 4000),
    ("-0.125", "1.25", 10),
    ("-0.75", "0.1", 300),
]

# |mu| of the cycle Newton's method in z reaches at c: period, c.
MULTIPLIER_CASES = [
    (1, "0.1", "0"),
    (1, "-1", "0"),
    (2, "-0.75", "0.1"),
    (304, "-0.31858988", "0.62252567"),
    (3275, "-0.3053724787377", "0.6211969839166"),
    (1, "-0.1", "0.6"),
    (1560, "0.41262025362812665", "0.34440202425802807"),
]


def main():
    print("// period, start point, size (re, im), cardioid, domain radius")
    for p, re, im, what in COMPONENTS:
        w, s, sh, r = component(p, re, im)
        assert period_of(w, p) == p
        print("    // %s" % what)
        print('    {%d, "%s", "%s", "%s", "%s", %s, %s},' % (
            p, re, im, show(s.re), show(s.im), "true" if sh == "cardioid" else "false",
            '"%s"' % show(r) if r is not None else "nullptr"))
    print("// start point, steps walked, partials, escape step (0: none)")
    for re, im, last in PARTIAL_CASES:
        found, escape = partials(re, im, last)
        assert (found, escape) == partials(re, im, last, digits=100)
        print('    {"%s", "%s", %d, {%s}, %d},' % (re, im, last, ", ".join(map(str, found)), escape or 0))
    print("// the check at the period-4096 nucleus near the Feigenbaum point")
    w = nucleus(4096, "-1.401155189092", "0")
    assert period_of(w, 4096) == 4096
    print("    check says %d" % check(w, 5000))
    print("// period, c, |mu|")
    for p, re, im in MULTIPLIER_CASES:
        print('    {%d, "%s", "%s", "%s"},' % (p, re, im, show(at_two_precisions(multiplier, p, re, im))))


if __name__ == "__main__":
    main()
