#!/usr/bin/env python3
"""deep_check.py run against stand-ins for nucleus-find that answer from
the table, right or with one fault each: the checker must pass the right
answer in the forms the issue allows (trailing zeros dropped, a part below
the resolution printed as 0) and fail each fault.

usage: check_selftest.py TABLE
"""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
TABLE = sys.argv[1]

# The stand-in: reads the table, finds the row of its start point, prints
# the JSON lines a deep nucleus-find would print, spoilt as FAULT says.
STAND_IN = r'''#!/usr/bin/env python3
import json, math, os, sys
from decimal import Decimal, localcontext, ROUND_HALF_EVEN
sys.path.insert(0, %(here)r)
import deep_check
fault = os.environ.get("FAULT", "")
words = sys.argv[1:]
re_, im_ = words[-2], words[-1]
period = int(words[words.index("-p") + 1]) if "-p" in words else None
table = deep_check.read_table(%(table)r)
row = [r for r in table if (r["start_re"], r["start_im"]) == (re_, im_)][0]
p = row["period"]
inside = row["inside"] == "yes"
# a shallower level of a julia start point, solved from it
far = period is not None and period != p
if far:
    row = [r for r in table if r["family"] == row["family"] and r["period"] == period and r["inside"] == "yes"][0]
    inside = False
d = max(37, deep_check.ceil_log10_inverse(row["size"]) + 15)

def printed(x, digits):
    with localcontext() as ctx:
        ctx.prec = len(x) + 10
        v = Decimal(x).quantize(Decimal(1).scaleb(-digits), rounding=ROUND_HALF_EVEN)
        if fault == "digit" or (fault == "far_digit" and far):
            v += Decimal(1).scaleb(-digits)
        text = format(v, "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text

def component(q, contains):
    return {"period": q, "center_re": printed(row["center_re"], d - 10 if fault == "short" else d),
            "center_im": printed(row["center_im"], d), "size": row["size"],
            "contains_start": contains,
            "precision_bits": int(deep_check.log2_inverse(row["size"])) + (39 if fault == "bits" else 64),
            "certified": fault != "uncertified",
            "error_bound": half_distance() if fault == "bound" else "1e-" + str(d)}

def half_distance():
    # a bound below the distance of the printed center from the table's
    with localcontext() as ctx:
        ctx.prec = len(row["center_re"]) + 10
        dre = Decimal(printed(row["center_re"], d)) - Decimal(row["center_re"])
        dim = Decimal(printed(row["center_im"], d)) - Decimal(row["center_im"])
        return format((dre * dre + dim * dim).sqrt() / 2, ".3e")

if fault == "inside":
    inside = not inside
radius = [w for w in words if w.startswith("--radius=")]
lines = []
if radius:
    # the search by radius: the component in the disc, and the end
    lines.append(component(p, inside))
    lines.append({"end": "in_disc", "disc_period": p + 1 if fault == "wrong_period" else p,
                  "radius": radius[0].split("=", 1)[1]})
elif period is None:
    # a component of lower period on the way, as the search lists it
    lines.append({"period": 1, "center_re": "0", "center_im": "0", "contains_start": False, "precision_bits": 176})
    if fault == "wrong_period":
        lines.append(dict(component(p, inside), period=p + 1))
    else:
        lines.append(component(p, inside))
    lines.append({"note": "stand-in"})
else:
    lines.append(component(period, inside))
if fault == "stderr":
    sys.stderr.write("progress\n")
for line in lines:
    print(json.dumps(line))
sys.exit(0 if inside or period is not None else 1)
'''

failures = []
with tempfile.TemporaryDirectory() as work:
    stand_in = os.path.join(work, "nucleus-find")
    with open(stand_in, "w") as f:
        f.write(STAND_IN % {"here": here, "table": os.path.abspath(TABLE)})
    os.chmod(stand_in, 0o755)
    # a real-axis center (imaginary part 0), a far start point (search
    # status 1), a complex center, and one with a shallower level on the way
    rows = ["real100.in", "chain11.far", "julia5.in", "julia6.in"]
    for fault, expected in [("", 0), ("digit", 1), ("short", 1), ("bits", 1), ("inside", 1), ("stderr", 1),
                            ("wrong_period", 1), ("uncertified", 1), ("bound", 1), ("far_digit", 1)]:
        for name in rows:
            if fault == "wrong_period" and name.endswith(".far"):
                continue  # a far start point need not reach P in the search
            if (fault == "far_digit") != (name == "julia6.in") and fault != "":
                continue  # only julia6.in has a shallower level; the other faults are seen at the rest
            r = subprocess.run([sys.executable, os.path.join(here, "deep_check.py"), stand_in, TABLE, name],
                               capture_output=True, text=True, env=dict(os.environ, FAULT=fault))
            if r.returncode != expected:
                failures.append("fault %r at %s: status %d, %d expected\n%s%s" % (fault, name, r.returncode, expected,
                                                                                  r.stdout, r.stderr))
for f in failures:
    print("FAIL:", f)
if failures:
    sys.exit(1)
print("ok")
