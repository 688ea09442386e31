#!/usr/bin/env python3
"""deep_reference against the decimal reference of the shallow tests
(tests/find/reference_find.py) and the figures the issue quotes: two
independent implementations of the same definitions must agree before the
deep table is trusted.

  - center, exact period, size, shape, atom domain radius and interior test
    at the README's components of period 304 and 3275;
  - the interior test counts the exact period: at -0.1 + 0.6i (period 3
    asked) it finds the fixed point, |mu| = 0.836 = 0.942^3, and at the
    issue's period-3120 point the period-1560 cycle, |mu| 0.6745; neither is
    inside;
  - rows of the table recomputed in decimal arithmetic: the center from the
    row's start point to every digit written, the size and shape;
  - the chain's sizes the issue quotes (2.2e-20, 9.4e-28, 5.6e-29, 1.4e-37).

usage: reference_cross_check.py DEEP_REFERENCE TABLE
"""
import os
import subprocess
import sys
from decimal import Decimal, localcontext

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "find"))
import reference_find as ref  # noqa: E402
import deep_check  # noqa: E402

TOOL, TABLE = sys.argv[1], sys.argv[2]
failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what)


def measure(p, bits, re, im):
    r = subprocess.run([TOOL, "measure", str(p), str(bits), re, im], capture_output=True, text=True)
    if r.returncode != 0 or r.stderr:
        fail("measure %d %s %s: status %d, %r" % (p, re, im, r.returncode, r.stderr))
        return {}
    values = {}
    for line in r.stdout.splitlines():
        key, _, value = line.partition(" ")
        values[key] = value
    return values


def close(got, want, rel, what):
    if abs(Decimal(got) - want) > rel * abs(want):
        fail("%s: %s, the decimal reference says %s" % (what, got, want))


# The README's components: every measure against reference_find.py.
for p, re, im in [(304, "-0.31858988", "0.62252567"), (3275, "-0.3053724787377", "0.6211969839166")]:
    what = "period %d from %s %s" % (p, re, im)
    got = measure(p, 256, re, im)
    if not got:
        continue
    w, s, shape, radius = ref.component(p, re, im)
    with localcontext() as ctx:
        ctx.prec = 120
        for part, want in (("center_re", w.re), ("center_im", w.im)):
            if abs(Decimal(got[part]) - want) > Decimal("1e-70"):
                fail("%s: %s %s, the decimal reference says %s" % (what, part, got[part], want))
    if got["period"] != str(p) or ref.period_of(w, p) != p:
        fail("%s: exact period %s" % (what, got["period"]))
    close(got["size"], s.abs(), Decimal("6e-6"), what + " size")
    if got["shape"] != shape:
        fail("%s: shape %s, the decimal reference says %s" % (what, got["shape"], shape))
    close(got["domain"], radius, Decimal("6e-6"), what + " domain radius")
    mu = ref.multiplier(p, re, im)
    close(got["multiplier"], mu, Decimal("6e-6"), what + " multiplier")
    if got["inside"] != ("yes" if mu < 1 else "no") or got["cycle_period"] != str(p):
        fail("%s: inside %s with a cycle of period %s" % (what, got["inside"], got["cycle_period"]))

# A cycle of a proper divisor of the period asked is not inside, whatever
# its multiplier: the issue's two cases.
for p, re, im, cycle, issue_mu in [(3, "-0.1", "0.6", 1, "0.836"),
                                   (3120, "0.41262025362812665", "0.34440202425802807", 1560, "0.6745")]:
    what = "interior test at period %d from %s %s" % (p, re, im)
    got = measure(p, 256, re, im)
    if not got:
        continue
    if got["cycle_period"] != str(cycle) or got["inside"] != "no":
        fail("%s: cycle of period %s, inside %s; the issue says %d, no" % (what, got["cycle_period"], got["inside"],
                                                                          cycle))
    if round(float(got["multiplier"]), len(issue_mu) - 2) != float(issue_mu):
        fail("%s: |mu| %s, the issue says %s" % (what, got["multiplier"], issue_mu))
    close(got["multiplier"], ref.multiplier(p, re, im), Decimal("6e-6"), what + " multiplier")

rows = {r["name"]: r for r in deep_check.read_table(TABLE)}

# Rows cheap enough for decimal arithmetic, from their start points.
for name in ("real100.in", "real100.far", "julia5.in"):
    row = rows.get(name)
    if row is None:
        fail("%s: not in the table" % name)
        continue
    p = row["period"]
    digits = deep_check.digits_after_point(row["center_re"])
    prec = digits + 40
    w = ref._nucleus(p, ref.C(row["start_re"], row["start_im"]), prec)
    w2 = ref._nucleus(p, ref.C(row["start_re"], row["start_im"]), prec + 40)
    with localcontext() as ctx:
        ctx.prec = prec + 40
        allowed = Decimal(1).scaleb(-digits) / 2
        for part, a, b in (("center_re", w.re, w2.re), ("center_im", w.im, w2.im)):
            if abs(a - b) > allowed / 1000:
                fail("%s: the decimal reference does not settle at %d digits" % (name, prec))
            if abs(Decimal(row[part]) - b) > allowed:
                fail("%s: %s differs from the decimal reference's %s" % (name, part, b))
        if ref.period_of(w2, p, digits=prec) != p:
            fail("%s: the decimal center is not of period %d" % (name, p))
        close(row["size"], ref.size(p, w2).abs(), Decimal("6e-6"), name + " size")
        if row["shape"] != ref.shape(p, w2):
            fail("%s: shape %s" % (name, row["shape"]))

# The chain's figures in the issue: P = 55675 at 9.4e-28, P = 58950 at
# 5.6e-29, 1.4e-37 further on, and the --ld limit case at 2.2e-20.
for name, p, size in [("chain11", 36025, "2.2e-20"), ("chain17", 55675, "9.4e-28"), ("chain18", 58950, "5.6e-29"),
                      ("chain25", 81875, "1.4e-37")]:
    row = rows.get(name + ".in")
    if row is None or row["period"] != p or "%.1e" % float(row["size"]) != size:
        fail("%s: %s, the issue says period %d, size %s" % (name, row and (row["period"], row["size"]), p, size))

if failures:
    print("%d check(s) failed" % len(failures))
    sys.exit(1)
print("ok")
