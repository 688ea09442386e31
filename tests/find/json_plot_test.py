#!/usr/bin/env python3
"""nucleus-find --json and --plot read back by real parsers (json, and
xml.etree for the SVG), every component checked against reference_find.py:
the center printed must be a nucleus of the period printed (Newton's method
in decimal arithmetic from the printed digits comes back to them), and
size, angle, shape, atom domain radius, multiplier and distance must be
those of that nucleus and start point.  The picture must be well-formed XML
and mark exactly the partials of the orbit walked.

usage: json_plot_test.py NUCLEUS_FIND
"""
import json
import math
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from decimal import Decimal, localcontext

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_find as ref  # noqa: E402

PROGRAM = sys.argv[1]
KEYS = ["period", "center_re", "center_im", "size", "size_angle", "shape", "domain_radius",
        "contains_start", "multiplier", "distance", "newton_steps", "precision_bits", "certified",
        "error_bound"]
END_KEYS = ["end", "last_step", "c_re", "c_im"]
failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what)


def run(*words):
    r = subprocess.run([PROGRAM, *words], capture_output=True, text=True, timeout=120)
    if r.returncode != 0 or r.stderr:
        fail("%s: status %d, stderr %r" % (" ".join(words), r.returncode, r.stderr))
    return r.stdout


ends = {}


def components(*words):
    """The component objects of a run; its last object, which says how the
    run ended, goes to ends[words]."""
    out = run("--json", *words)
    found = []
    lines = out.splitlines()
    if not lines:
        fail("%s: no output" % " ".join(words))
        return found
    end = json.loads(lines[-1])
    keys = [k for k in end if k != "inside_period"]
    if keys != END_KEYS or type(end["last_step"]) is not int or "period" in end:
        fail("%s: last object %s" % (" ".join(words), end))
    if (end["end"] == "inside") != ("inside_period" in end):
        fail("%s: inside_period and the end %s" % (" ".join(words), end))
    ends[words] = end
    for line in lines[:-1]:
        obj = json.loads(line)  # one whole object per line
        # (a note, such as --ld's of a c rounded to 64 bits, is an object
        # of its own)
        if list(obj) == ["note"] and type(obj["note"]) is str:
            continue
        if list(obj) != KEYS:
            fail("%s: keys %s" % (" ".join(words), list(obj)))
        for key in ("period", "newton_steps", "precision_bits"):
            if type(obj[key]) is not int:
                fail("%s: %s is not an integer" % (" ".join(words), key))
        for key in ("center_re", "center_im", "size", "size_angle", "distance"):
            if type(obj[key]) is not str:
                fail("%s: %s is not a string" % (" ".join(words), key))
        if type(obj["contains_start"]) is not bool or obj["shape"] not in ("cardioid", "disc"):
            fail("%s: contains_start or shape %r" % (" ".join(words), obj))
        for key in ("multiplier", "domain_radius"):
            if obj[key] is not None and type(obj[key]) is not str:
                fail("%s: %s %r" % (" ".join(words), key, obj[key]))
        found.append(obj)
    return found


def close(got, want, rel, what):
    """got (a printed text) within rel of the Decimal want."""
    g = Decimal(got)
    if abs(g - want) > rel * abs(want) and not (want == 0 and g == 0):
        fail("%s: %s, expected %s" % (what, got, want))


def check_component(obj, c_re, c_im, ld, what):
    """The printed component against a nucleus refined from its digits."""
    q = obj["period"]
    with localcontext() as ctx:
        ctx.prec = 70
        printed = ref.C(obj["center_re"], obj["center_im"])
        nucleus = ref._nucleus(q, printed, 70)
        # the digits printed: 18 after the point (ld), 37 (176-bit)
        allowed = Decimal("1e-17") if ld else Decimal("1e-36")
        if (nucleus - printed).abs() > allowed:
            fail("%s: printed center is %s from the nucleus" % (what, (nucleus - printed).abs()))
        # the proof: the nucleus (refined at 70 digits) lies in the disc
        # proved, and the disc reaches the last digit printed
        if obj["certified"] is not True or type(obj["error_bound"]) is not str:
            fail("%s: certified %r, error bound %r" % (what, obj["certified"], obj["error_bound"]))
        elif (nucleus - printed).abs() > Decimal(obj["error_bound"]) or \
                Decimal(obj["error_bound"]) > allowed / 10:
            fail("%s: the nucleus is %s from the printed center, the bound %s" %
                 (what, (nucleus - printed).abs(), obj["error_bound"]))
        if ref.period_of(nucleus, q, digits=70) != q:
            fail("%s: %s is not a nucleus of period %d" % (what, nucleus.re, q))
        s = ref.size(q, nucleus)
        # six significant digits: half a unit of the fifth decimal
        close(obj["size"], s.abs(), Decimal("6e-6"), what + " size")
        unit = s / ref.C(s.abs())
        angle = math.atan2(float(unit.im), float(unit.re))
        if abs(float(obj["size_angle"]) - angle) > 6e-7:
            fail("%s: angle %s, expected %.9f" % (what, obj["size_angle"], angle))
        if obj["shape"] != ref.shape(q, nucleus):
            fail("%s: shape %s" % (what, obj["shape"]))
        r = ref.domain_radius(q, nucleus)
        if r is None:
            if obj["domain_radius"] is not None:
                fail("%s: domain radius %s, expected null" % (what, obj["domain_radius"]))
        else:
            close(obj["domain_radius"], r, Decimal("6e-6"), what + " domain radius")
        c = ref.C(c_re, c_im)
        close(obj["distance"], (c - nucleus).abs(), Decimal("6e-6"), what + " distance")
    if obj["multiplier"] is not None:
        mu = ref.multiplier(q, c_re, c_im, digits=60)
        close(obj["multiplier"], mu, Decimal("6e-6"), what + " multiplier")
        if obj["contains_start"] != (mu < 1):
            fail("%s: contains_start %s with |mu| = %s" % (what, obj["contains_start"], mu))
    elif obj["contains_start"]:
        fail("%s: inside without a multiplier" % what)


# The README's start points, found without a period in both editions: each
# component checked, the last one of the start point's period and holding
# it, the periods rising.
for re_, im_, p in [("-0.31858988", "0.62252567", 304), ("-0.31856978", "0.62255716", 1900),
                    ("-0.3053724787377", "0.6211969839166", 3275)]:
    for ld in (False, True):
        words = (["--ld"] if ld else []) + [re_, im_]
        found = components(*words)
        periods = [o["period"] for o in found]
        if not found or periods[-1] != p or not found[-1]["contains_start"]:
            fail("%s: periods %s" % (" ".join(words), periods))
        if periods != sorted(set(periods)):
            fail("%s: periods not rising or listed twice: %s" % (" ".join(words), periods))
        end = ends[tuple(words)]
        if end.get("end") != "inside" or end.get("inside_period") != p or end.get("last_step") != p or \
                (end.get("c_re"), end.get("c_im")) != (re_, im_):
            fail("%s: end %s" % (" ".join(words), end))
        bits = 64 if ld else 176
        if any(o["precision_bits"] != bits for o in found):
            fail("%s: precision_bits %s" % (" ".join(words), [o["precision_bits"] for o in found]))
        # The measures of the long periods take the decimal arithmetic a
        # while; the stage tests cover them, here the last two suffice.
        for obj in found if p == 304 else found[-2:]:
            check_component(obj, re_, im_, ld, " ".join(words) + " period %d" % obj["period"])

# The components the issue names, their shapes and the digits it gives.
for words, q, shape, digits in [
        # (not from -1.75, the cusp where the 3-cycle is born: |mu| = 1
        # there, and Newton's method in z converges only slowly)
        (["-p", "3", "-1.755"], 3, "cardioid", ("-1.75487766624669276", None)),
        (["-p", "4", "-1.94"], 4, "cardioid", ("-1.9407998065", None)),
        (["-p", "4", "-0.156", "1.032"], 4, "cardioid", ("-0.1565", "1.0322")),
        (["-p", "2", "-1"], 2, "disc", ("-1", None)),
        (["-p", "3", "-0.12", "0.74"], 3, "disc", ("-0.1226", "0.7449")),
        (["-p", "3", "-0.12", "-0.74"], 3, "disc", ("-0.1226", "-0.7449")),
        (["-p", "4", "-1.31"], 4, "disc", ("-1.3107026413", None))]:
    for ld in (False, True):
        w = (["--ld"] if ld else []) + words
        found = components(*w)
        if len(found) != 1 or found[0]["period"] != q or found[0]["shape"] != shape:
            fail("%s: %s" % (" ".join(w), found))
            continue
        obj = found[0]
        for printed, given in zip((obj["center_re"], obj["center_im"]), digits):
            if given is None:
                if Decimal(printed) != 0:
                    fail("%s: imaginary part %s" % (" ".join(w), printed))
            elif len(given.split(".")[-1]) >= 10:
                if not printed.startswith(given):
                    fail("%s: center %s does not begin %s" % (" ".join(w), printed, given))
            elif abs(Decimal(printed) - Decimal(given)) > Decimal("0.00005"):
                fail("%s: center %s is not about %s" % (" ".join(w), printed, given))
        start = words[2:] + (["0"] if len(words) == 3 else [])
        check_component(obj, start[0], start[1], ld, " ".join(w))


# Every run says how it ended, with c as read: the escape step of a point
# outside the set (the partials reference gives it), the step limit, and
# the seahorse-valley point -0.7436... + 0.1318...i, which lies inside a
# component of period 8007 (size 9e-33): its orbit does not escape in 9000
# steps at 30 or 80 digits (it does at 17, at step 8109).
for words, kind, last, periods in [
        (["0.2501", "0"], "escaped", None, [1]),
        (["-0.743643887037158704752191506114774", "0.131825904205311970493132056385139"], "inside", 8007, None),
        (["--max-period=10", "-0.31858988", "0.62252567"], "step_limit", 10, [1, 3, 8])]:
    found = components(*words)
    end = ends[tuple(words)]
    re_, im_ = [w for w in words if not w.startswith("--")]
    _, escape = ref.partials(re_, im_, 9000, digits=30)
    if kind == "escaped":
        last = escape
    elif escape is not None:
        fail("%s: the reference escapes at %s" % (" ".join(words), escape))
    if end.get("end") != kind or end.get("last_step") != last or (end.get("c_re"), end.get("c_im")) != (re_, im_):
        fail("%s: end %s, expected %s at step %s" % (" ".join(words), end, kind, last))
    if kind == "inside" and (end.get("inside_period") != last or found[-1]["period"] != last):
        fail("%s: the component holding c %s" % (" ".join(words), end))
    if periods is not None and [o["period"] for o in found] != periods:
        fail("%s: periods %s" % (" ".join(words), [o["period"] for o in found]))

# No cycle found, so no multiplier: at c = 1 Newton's method in z for the
# fixed point of z^2 + 1 starts at z_1 = 1 on the real line, which it never
# leaves, while the fixed points (1 +- i sqrt 3)/2 lie off it.
one = components("1")
if [o["period"] for o in one] != [1] or one[0]["contains_start"] or one[0]["multiplier"] is not None:
    fail("1: %s" % one)

# The picture: well-formed XML, a circle for exactly each partial of the
# orbit walked (up to the step where the search ended), a label for each
# component, the one that holds c drawn apart; on the k axis at the steps
# the scale asks for: from x = 80 at k = 1 to x = 930 at the last step,
# linear up to 100 steps, by log10 k beyond; the escape marked at its step;
# the title with c as read.
SVG = "{http://www.w3.org/2000/svg}"


def classes(e):
    return (e.get("class") or "").split()


def k_to_x(k, steps):
    if steps > 100:
        return 80 + 850 * math.log10(k) / math.log10(steps)
    return 80 + 850 * (k - 1) / (steps - 1) if steps > 1 else 505


def plot_check(words, last_step, status=0, title=None):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "orbit.svg")
        if status == 0:
            found = components("--plot=" + path, *words)
            end = ends[tuple(["--plot=" + path] + list(words))]
        else:
            r = subprocess.run([PROGRAM, "--json", "--plot=" + path, *words], capture_output=True, text=True,
                               timeout=120)
            if r.returncode != status:
                fail("%s: status %d" % (" ".join(words), r.returncode))
            found = []
            end = json.loads(r.stdout.splitlines()[-1])
        root = ET.parse(path).getroot()
    what = " ".join(words)
    if root.tag != SVG + "svg":
        fail("%s: root element %s" % (what, root.tag))
    partials = [e for e in root.iter(SVG + "circle") if "partial" in classes(e)]
    marked = [int(e.get("data-k")) for e in partials]
    re_, im_ = words[0], words[1] if len(words) > 1 else "0"
    want, escape = ref.partials(re_, im_, last_step)
    if marked != want:
        fail("%s: partials marked %s, expected %s" % (what, marked, want))
    steps = end["last_step"]
    for e in partials:
        k = int(e.get("data-k"))
        if abs(float(e.get("cx")) - k_to_x(k, steps)) > 0.006:
            fail("%s: partial %d at x = %s, expected %.3f" % (what, k, e.get("cx"), k_to_x(k, steps)))
    groups = [g for g in root.iter(SVG + "g") if "component" in classes(g)]
    labelled = sorted(int(g.get("data-period")) for g in groups)
    if labelled != sorted(o["period"] for o in found):
        fail("%s: components labelled %s" % (what, labelled))
    apart = sorted(int(g.get("data-period")) for g in groups if "holds-start" in classes(g))
    if apart != sorted(o["period"] for o in found if o["contains_start"]):
        fail("%s: drawn as holding c %s" % (what, apart))
    ticks = [t.text for t in root.iter(SVG + "text") if "k-tick" in classes(t)]
    if steps > 100 and not {"1", "10", "100"} <= set(ticks):
        fail("%s: k ticks %s on a logarithmic axis" % (what, ticks))
    marks = [int(g.get("data-k")) for g in root.iter(SVG + "g") if "escape" in classes(g)]
    if marks != ([escape] if escape is not None else []):
        fail("%s: escape marked at %s, expected %s" % (what, marks, escape))
    orbit = [e for e in root.iter() if "orbit" in classes(e)]
    if len(orbit) != 1 or (steps == 1) != (orbit[0].tag == SVG + "circle"):
        fail("%s: the orbit drawn as %s" % (what, [e.tag for e in orbit]))
    shown = root.find(SVG + "title").text
    if title is not None and shown != "Orbit of 0 at c = " + title:
        fail("%s: title %r" % (what, shown))
    # The heading fits the picture: a long c is cut, each part to its first
    # 38 characters and an ellipsis; the title element keeps it whole.
    full = shown[len("Orbit of 0 at c = "):]
    heading = [t.text for t in root.iter(SVG + "text") if t.get("font-size") == "15"][0]
    shown_c = heading[len("log10 |z_k| of the orbit of 0 at c = "):]
    if len(full) <= 84 and shown_c != full:
        fail("%s: heading %r for c = %r" % (what, heading, full))
    if len(full) > 84 and (len(shown_c) > 84 or "\u2026" not in shown_c or shown_c[:38] != full[:38]):
        fail("%s: heading %r for c = %r" % (what, heading, full))
    # The decades on the y axis at multiples of a round step.
    y_ticks = [int(t.text) for g in root.iter(SVG + "g") if "ticks" in classes(g)
               for t in g.iter(SVG + "text") if t.get("text-anchor") == "end"]
    gaps = {a - b for a, b in zip(y_ticks, y_ticks[1:])}
    if len(gaps) > 1 or any(g not in (1, 2, 5, 10, 20, 50, 100, 200, 500, 1000) for g in gaps) or \
            any(v % max(gaps | {1}) for v in y_ticks):
        fail("%s: y ticks %s" % (what, y_ticks))


plot_check(["-0.31858988", "0.62252567"], 304, title="-0.31858988 + 0.62252567i")
plot_check(["-0.3053724901474", "0.6211969748652"], 26200)
plot_check(["-1"], 2)
plot_check(["-0.125", "1.25"], 3)
# Escapes: at step 1 (an orbit of one point) and after a long crawl past
# the cusp; c read as 0 from a word below every range.
plot_check(["2", "2"], 1, status=1, title="2 + 2i")
plot_check(["0.2501", "0"], 400)
plot_check(["1e-999999"], 1, title="0 + 0i")
# A c too long for the heading.
plot_check(["-0.74364388703715870475219150611477400000000000000000000001",
            "0.13182590420531197049313205638513900000000000000000000001"], 8007)

if failures:
    print("%d check(s) failed" % len(failures))
    sys.exit(1)
print("ok")
