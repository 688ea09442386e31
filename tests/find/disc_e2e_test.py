#!/usr/bin/env python3
"""nucleus-find --radius=R run as a user runs it, against disc_reference.py
(the argument principle on z_p around the circle and decimal Newton, which
know nothing of balls) and against the deep table:

  - on discs whose lowest period the reference knows (the issue's disc of
    a period-816 component, discs where the lowest period is not that of
    the nearest nucleus, a disc whose center's orbit escapes though it
    holds a period-6 nucleus), the one component listed is the reference's
    nucleus of the lowest period, to every digit, and the end says in_disc
    with that period; nothing outside the disc is listed;
  - at depth, around the start point of the table's real250.in, a disc
    that holds the period-100 nucleus of real100 (1.5 times its distance)
    but not the period-99 island (about four times as far: the real
    islands nearest -2 come 4 times nearer at each period);
  - the ends: a disc wholly beyond |c| = 2 (escaped), one whose lowest
    period lies beyond --max-period (step_limit), the work limit of
    --disc-limit (work_limit, with a lower bound the reference's period
    does not undercut), a run stopped by SIGINT, a batch (each line's
    objects those of its own run), and the usage errors of --disc-limit.

usage: disc_e2e_test.py NUCLEUS_FIND DEEP_TABLE
"""
import json
import os
import signal
import subprocess
import sys
import time
from decimal import Decimal, localcontext

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import disc_reference as ref  # noqa: E402

PROGRAM, TABLE = sys.argv[1], sys.argv[2]
failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what)


def run(words):
    r = subprocess.run([PROGRAM] + words, capture_output=True, text=True, timeout=120)
    return r.returncode, r.stdout, r.stderr


def same_part(printed, reference):
    """A printed part of a center against the reference's 37 digits; a
    reference part of 0 may be printed as any magnitude below the digits."""
    if reference == "0":
        return abs(Decimal(printed)) < Decimal("1e-37")
    return printed == reference


def check_disc(c_text, radius, last):
    what = "--radius=%s %s %s" % (radius, c_text[0], c_text[1])
    c = complex(float(c_text[0]), float(c_text[1]))
    p, count = ref.lowest_period(c, float(radius), last)
    centers = [(ref.text37(n.re), ref.text37(n.im)) for n in ref.nuclei(p, c_text, radius)]
    if len(centers) != count:
        fail(what + ": the reference finds %d of the %d nuclei" % (len(centers), count))
    status, out, err = run(["--json", "--radius=" + radius, c_text[0], c_text[1]])
    lines = out.splitlines()
    if status != 0 or err != "" or len(lines) != 2:
        fail(what + ": status %d, stderr %r, %d lines" % (status, err, len(lines)))
        return
    row, end = json.loads(lines[0]), json.loads(lines[1])
    if row.get("period") != p:
        fail(what + ": period %r, the reference's lowest is %d" % (row.get("period"), p))
    elif not any(same_part(row["center_re"], re) and same_part(row["center_im"], im) for re, im in centers):
        fail(what + ": center %s %s, the reference's %s" % (row["center_re"], row["center_im"], centers))
    if not Decimal(row.get("distance", "inf")) <= Decimal(radius):
        fail(what + ": distance %s beyond the radius" % row.get("distance"))
    if end.get("end") != "in_disc" or end.get("disc_period") != p or end.get("c_re") != c_text[0]:
        fail(what + ": end %r" % end)
    print("ok %s: period %d, over %s discs" % (what, p, end.get("discs")))


def table_rows():
    rows = {}
    for line in open(TABLE):
        if line[:1].isalpha():
            w = line.split()
            rows[w[0]] = w
    return rows


def check_deep():
    rows = table_rows()
    start = rows["real250.in"][9:11]
    center = rows["real100.in"][11]
    size = Decimal(rows["real100.in"][5])
    with localcontext() as ctx:
        ctx.prec = 400
        distance = abs(Decimal(start[0]) - Decimal(center))
        radius = format(distance * Decimal("1.5"), ".6e")
        # The digits a center of this size is printed with.
        digits = max(37, -size.adjusted() + 15)
        expected = Decimal(center).quantize(Decimal(1).scaleb(-digits))
    what = "--radius=%s real250.in" % radius
    status, out, err = run(["--json", "--radius=" + radius] + start)
    lines = out.splitlines()
    if status != 0 or err != "" or len(lines) != 2:
        fail(what + ": status %d, stderr %r, %d lines" % (status, err, len(lines)))
        return
    row, end = json.loads(lines[0]), json.loads(lines[1])
    with localcontext() as ctx:
        ctx.prec = 400
        if row.get("period") != 100 or Decimal(row["center_re"]) != expected or row["center_im"] != "0":
            fail(what + ": %r %s, period 100 at %s expected" % (row.get("period"), row.get("center_re"), expected))
    if end.get("end") != "in_disc" or end.get("disc_period") != 100:
        fail(what + ": end %r" % end)
    print("ok " + what)


def check_ends():
    cases = [
        # |c'| > 2 all over the disc: every orbit escapes at once.
        (["--json", "--radius=0.1", "2", "2"], 1,
         '{"end": "escaped", "none_found": "no nucleus lies within 0.1 of c: the ball of every part of the disc '
         'escaped", "radius": "0.1", "discs": 1, "last_step": 1, "c_re": "2", "c_im": "2"}\n',
         "nucleus-find: no component found: no nucleus lies within 0.1 of c: the ball of every part of the disc "
         "escaped\n"),
        (["--radius=0.1", "2", "2"], 1,
         "end: the ball of every part of the disc escaped: no nucleus lies within 0.1 of c; c = 2 + 2i\n",
         "nucleus-find: no component found: no nucleus lies within 0.1 of c: the ball of every part of the disc "
         "escaped\n"),
        # The lowest period in the disc is 3 (the reference): none up to 2.
        (["--json", "--max-period=2", "--radius=0.02", "-0.12", "0.74"], 1,
         '{"end": "step_limit", "none_found": "no nucleus of period up to 2 lies within 0.02 of c", '
         '"radius": "0.02", "discs": 1, "last_step": 2, "c_re": "-0.12", "c_im": "0.74"}\n',
         "nucleus-find: no component found: no nucleus of period up to 2 lies within 0.02 of c\n"),
        (["--disc-limit=5", "1"], 2, "",
         "nucleus-find: --disc-limit is for --radius\nTry 'nucleus-find --help' for more information.\n"),
        (["--disc-limit=0", "--radius=1", "1"], 2, "",
         "nucleus-find: invalid argument '0' for '--disc-limit': a whole number from 1 to 2147483647 is needed\nTry 'nucleus-find --help' for more information.\n"),
    ]
    for words, status, out, err in cases:
        got = run(words)
        if got != (status, out, err):
            fail("%s: %r, expected %r" % (" ".join(words), got, (status, out, err)))
    # The c of the period-6 disc lies outside the set: its own orbit escapes.
    status, out, err = run(["--json", "-0.1905e1", "0.0025"])
    if json.loads(out.splitlines()[-1]).get("end") != "escaped":
        fail("-1.905 0.0025 is meant to escape: " + out)
    status, out, err = run(["--radius=0.004", "-1.905", "0.0025"])
    if status != 0 or not out.endswith(
            "end: the lowest period of a nucleus within 0.004 of c is 6, proven over 1 disc; c = -1.905 + 0.0025i\n"):
        fail("the period-6 disc's end line: " + out)

    # The work limit: the disc takes some 80 discs.
    c_text, radius = ("0.26130122922020244", "0.48832321070951507"), "1.95682e-6"
    for words in (["--json"], []):
        status, out, err = run(words + ["--disc-limit=40", "--radius=" + radius] + list(c_text))
        said = ("nucleus-find: no component found: the limit of 40 discs (--disc-limit) came first; the lowest "
                "period of a nucleus within 1.95682e-06 of c is at least ")
        if status != 1 or not err.startswith(said) or not 1 <= int(err[len(said):]) <= 816:
            fail("--disc-limit=40: status %d, stderr %r" % (status, err))
            continue
        bound = int(err[len(said):])
        if words:
            end = json.loads(out)
            if (end.get("end") != "work_limit" or end.get("disc_period_at_least") != bound or
                    "disc_period_at_most" in end or not 1 <= end.get("discs", 0) <= 40):
                fail("--disc-limit=40: end %r" % end)
        elif out != ("end: the limit of 40 discs (--disc-limit) came first: the lowest period of a nucleus within "
                     "1.95682e-06 of c is at least %d; c = 0.26130122922020244 + 0.48832321070951507i\n" % bound):
            fail("--disc-limit=40: %r" % out)
    # Stopped by SIGINT: the end says so, status 130, nothing on stderr (the
    # disc near the parabolic point -0.75 takes its 16384 discs, many seconds).
    proc = subprocess.Popen([PROGRAM, "--json", "--radius=1e-5", "-0.75", "0.0001"], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    time.sleep(0.5)
    proc.send_signal(signal.SIGINT)
    out, err = proc.communicate(timeout=120)
    if proc.returncode != 130 or err != "" or json.loads(out.splitlines()[-1]).get("end") != "interrupted":
        fail("SIGINT: status %d, %r, %r" % (proc.returncode, out, err))

    # A batch: each line's objects are those of its own run, with its line.
    lines = ["-0.12 0.74", "2 2", "-1.905 0.0025"]
    status, out, err = run_batch(lines)
    expected = []
    for n, line in enumerate(lines, 1):
        for o in run(["--json", "--radius=0.004"] + line.split())[1].splitlines():
            obj = json.loads(o)
            head = {"line": n}
            if "period" in obj:
                head.update({"c_re": line.split()[0], "c_im": line.split()[1]})
            head.update(obj)
            expected.append(head)
    got = [json.loads(o) for o in out.splitlines()]
    if status != 0 or err != "" or got != expected:
        fail("--batch --radius: status %d, %r, %r" % (status, out, err))
    print("ok the ends")


def run_batch(lines):
    r = subprocess.run([PROGRAM, "--batch=-", "--radius=0.004", "-j", "2"], input="\n".join(lines) + "\n",
                       capture_output=True, text=True, timeout=120)
    return r.returncode, r.stdout, r.stderr


for disc in ref.DISCS:
    check_disc(*disc)
check_deep()
check_ends()
if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
