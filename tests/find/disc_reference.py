#!/usr/bin/env python3
"""The lowest period of a nucleus in a disc |c' - c| <= R, and its nuclei,
computed independently of nucleus-find and of its method (no balls):

  windings(c, R, P)   for p = 1 .. P, the number of roots of the polynomial
                      z_p(c') (z_1 = c', z_{k+1} = z_k^2 + c') inside the
                      circle |c' - c| = R, by the argument principle: the
                      turns of z_p along the circle, sampled adaptively until
                      no z_p turns by more than a sixth of a turn between two
                      samples.  The roots of z_p are the nuclei of the
                      periods dividing p, so the lowest p with a root inside
                      is the lowest period of a nucleus in the disc;
  nuclei(p, c, R)     the nuclei of exact period p in the disc: Newton's
                      method on z_p at 60 digits (decimal) from a grid of
                      starts over the disc, kept where they lie in the disc
                      and no z_k (k < p) vanishes there.

`python3 disc_reference.py` prints, for each disc of disc_e2e_test.py, the
lowest period, the count of its nuclei in the disc and their centers to 37
digits after the point: the values that test quotes.
"""
import cmath
import math
import os
import sys
from decimal import ROUND_HALF_EVEN, Decimal as D, localcontext

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_find import C, ONE  # noqa: E402
import reference_find as ref  # noqa: E402

HUGE = 1e100


def orbit_directions(c, last):
    """z_1 .. z_last at c in doubles; once |z| passes 1e100 only its
    direction is kept (the argument is all the winding needs): z^2 + c turns
    as z^2 there."""
    out = []
    z = 0j
    for _ in range(last):
        z = z * z + c
        if abs(z) > HUGE:
            z = z / abs(z) * HUGE ** 0.5
            z = z * z
            z = z / abs(z) * HUGE
        out.append(z)
    return out


def _turn(a, b):
    """The angle from a to b in (-pi, pi]."""
    if a == 0 or b == 0:
        return math.pi
    return cmath.phase(b / a)


def windings(c, radius, last, max_samples=1 << 18):
    """The roots of z_1 .. z_last inside the circle, as a list (index p - 1)."""
    def at(t):
        return orbit_directions(c + radius * cmath.exp(1j * t), last)

    total = [0.0] * last
    start = 64
    ts = [2 * math.pi * i / start for i in range(start + 1)]
    zs = [at(t) for t in ts[:-1]] + [None]
    zs[-1] = zs[0]
    stack = [(ts[i], zs[i], ts[i + 1], zs[i + 1]) for i in range(start)]
    samples = start
    while stack:
        t0, z0, t1, z1 = stack.pop()
        turns = [_turn(a, b) for a, b in zip(z0, z1)]
        if max(abs(x) for x in turns) > math.pi / 3:
            if samples > max_samples:
                raise RuntimeError("the circle needs more than %d samples" % max_samples)
            tm = 0.5 * (t0 + t1)
            zm = at(tm)
            samples += 1
            stack.append((tm, zm, t1, z1))
            stack.append((t0, z0, tm, zm))
            continue
        for i, x in enumerate(turns):
            total[i] += x
    return [int(round(x / (2 * math.pi))) for x in total]


def lowest_period(c, radius, last):
    """The lowest period of a nucleus in the disc and the count of its
    nuclei there, or (None, 0) when none of period up to `last` is."""
    w = windings(c, radius, last)
    for p, n in enumerate(w, 1):
        if n != 0:
            return p, n
    return None, 0


def _newton(p, w, digits):
    """Newton's method on z_p from w in decimal at `digits`; None when it
    runs away or does not settle."""
    tiny = D(10) ** (-(digits - 8))
    for _ in range(200):
        z, d = C(0), C(0)
        for _k in range(p):
            d = (z * d).scale(2) + ONE
            z = z * z + w
            if z.norm() > 16:
                return None
        if d.norm() == 0:
            return None
        q = z / d
        w = w - q
        if q.abs() <= tiny * (w.abs() + 1):
            return w
    return None


def nuclei(p, c_text, radius_text, grid=6, digits=60):
    """The nuclei of exact period p within the radius of c (decimal
    arithmetic at `digits`, reference_find's complex numbers)."""
    with localcontext() as ctx:
        ctx.prec = digits
        c = C(D(c_text[0]), D(c_text[1]))
        radius = D(radius_text)
        found = []
        for i in range(grid + 1):
            for j in range(grid + 1):
                x = -1 + D(2 * i) / grid
                y = -1 + D(2 * j) / grid
                if x * x + y * y > 1:
                    continue
                w = _newton(p, c + C(radius * x, radius * y), digits)
                if w is None or (w - c).abs() > radius:
                    continue
                if ref.period_of(w, p, digits) != p:
                    continue
                if all((w - f).abs() > D(10) ** -40 for f in found):
                    found.append(w)
        return found


def text37(x):
    """x rounded to 37 digits after the point, as nucleus-find writes a
    center of the kit's bits (trailing zeros left out)."""
    with localcontext() as ctx:
        ctx.prec = 100
        d = D(x).quantize(D("1e-37"), ROUND_HALF_EVEN)
    t = format(d, "f").rstrip("0").rstrip(".")
    return "0" if t in ("", "-0") else t


# The discs of disc_e2e_test.py: c, R, the longest period looked for.
DISCS = [
    (("0.26130122922020244", "0.48832321070951507"), "1.95682e-6", 816),
    (("0.26130122922020244", "0.48832321070951507"), "0.02", 32),
    (("-0.12", "0.74"), "0.02", 8),
    (("-0.31858988", "0.62252567"), "0.3", 12),
    (("-0.3591", "0.6173"), "0.28", 12),
    (("-0.3591", "0.6173"), "0.2", 12),
    (("-1.905", "0.0025"), "0.004", 12),
    (("-1.7", "0.0"), "0.08", 12),
]


def main():
    for c_text, radius_text, last in DISCS:
        c = complex(float(c_text[0]), float(c_text[1]))
        p, count = lowest_period(c, float(radius_text), last)
        print(c_text, radius_text, "lowest period", p, "nuclei", count)
        if p is not None:
            for n in nuclei(p, c_text, radius_text):
                print("   ", text37(n.re), text37(n.im))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
