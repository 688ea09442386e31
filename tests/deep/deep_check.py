#!/usr/bin/env python3
"""nucleus-find at depth against the table of deep components
(components.txt, computed by deep_reference at two precisions).

For each row selected, by name or by label:

  nucleus-find --json -p P RE IM
      the first JSON line has "period" P, "contains_start" as in the table,
      "precision_bits" of at least log2(1/size) + 40, and "center_re" and
      "center_im" equal, as numbers, to the table's center rounded to
      D = max(37, ceil(log10(1/size)) + 15) digits after the point: every one
      of the D digits right, none more printed (trailing zeros may be
      dropped, and a part below the precision's resolution printed as 0);

  nucleus-find --json --radius=R RE IM   (a start point inside only)
      with R = 2 |c - center| (twice the row's offset in sizes), the disc
      holds the component's nucleus and no nucleus of a lower period (the
      start point lies 0.1 sizes from the center, inside the component,
      and no other nucleus lies that near): the last object says "in_disc"
      with "disc_period" P, and the component listed has the digits;

  nucleus-find --json -p Q RE IM     (a julia or real start point inside,
                                      for the period Q of each shallower level)
      the nucleus of that level (its row's center), from a start point far
      from it (10^15 to 10^150 of its sizes: each julia level lies in an
      embedded Julia set around the one before, the real islands ever
      nearer -2), with its row's digits and bits, and not holding the
      start point;

  nucleus-find --json RE IM          (the search; --max-period=P beyond 10000000)
      a start point inside: exactly one component listed contains it, of
      period P, with the same digits and bits, and those of the shallower
      julia levels on the way have their rows' digits; a start point outside: every
      component of period P listed has the same digits and does not contain
      it (the search may end without one, status 1).

Every component checked has "certified" true and an "error_bound" of at
most 10^-D whose disc around the printed center holds the table's center.

usage: deep_check.py NUCLEUS_FIND TABLE NAME|LABEL...
"""
import json
import subprocess
import sys
import time
from decimal import Decimal, localcontext

DEFAULT_MAX_PERIOD = 10000000
DISC_MAX_PERIOD = 100000
FIELDS = ["name", "family", "label", "period", "offset", "size", "angle", "shape", "inside",
          "start_re", "start_im", "center_re", "center_im"]


def read_table(path):
    rows = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.startswith("#"):
                continue
            words = line.split()
            if len(words) != len(FIELDS):
                raise SystemExit("%s:%d: a row has %d fields" % (path, number, len(FIELDS)))
            row = dict(zip(FIELDS, words))
            row["period"] = int(row["period"])
            rows.append(row)
    return rows


def ceil_log10_inverse(size):
    """ceil(log10(1/size)) for a size given as a decimal word."""
    with localcontext() as ctx:
        ctx.prec = 30
        return int((-Decimal(size).log10()).to_integral_value(rounding="ROUND_CEILING"))


def log2_inverse(size):
    with localcontext() as ctx:
        ctx.prec = 30
        return -Decimal(size).ln() / Decimal(2).ln()


def digits_after_point(text):
    return len(text.split(".", 1)[1]) if "." in text else 0


class Checker:
    def __init__(self, program, rows=()):
        self.program = program
        self.failures = []
        self.rows = list(rows)

    def levels_on_the_way(self, row):
        """The rows of the shallower levels of a julia or real start point
        inside (their nuclei lie on the way to it: each julia level in an
        embedded Julia set around the one before, each real island nearer
        -2 than the one of a lower period), by period."""
        if row["family"] not in ("julia", "real") or row["inside"] != "yes":
            return {}
        return {r["period"]: r for r in self.rows
                if r["family"] == row["family"] and r["inside"] == "yes" and r["period"] < row["period"]}

    def fail(self, row, what):
        self.failures.append("%s: %s" % (row["name"], what))
        print("FAIL %s: %s" % (row["name"], what))

    def run(self, row, words, statuses=(0,)):
        started = time.monotonic()
        r = subprocess.run([self.program, *words], capture_output=True, text=True)
        seconds = time.monotonic() - started
        if r.returncode not in statuses:
            self.fail(row, "%s: status %d, stderr %r" % (" ".join(words[:-2]), r.returncode, r.stderr[-500:]))
            return None, seconds
        if r.returncode == 0 and r.stderr:
            self.fail(row, "%s: a good run wrote on stderr: %r" % (" ".join(words[:-2]), r.stderr[-500:]))
        objects = []
        for line in r.stdout.splitlines():
            try:
                obj = json.loads(line)
            except ValueError:
                self.fail(row, "%s: not a JSON line: %r" % (" ".join(words[:-2]), line[:200]))
                return None, seconds
            if "note" not in obj:
                objects.append(obj)
        return objects, seconds

    def center_ok(self, row, obj, what):
        """The printed center against the table's, at D digits; True when
        every digit is right."""
        d = max(37, ceil_log10_inverse(row["size"]) + 15)
        table_digits = digits_after_point(row["center_re"])
        good = True
        for part in ("center_re", "center_im"):
            printed = obj.get(part)
            if type(printed) is not str:
                self.fail(row, "%s: %s is %r, not a string" % (what, part, printed))
                good = False
                continue
            if "e" in printed.lower() or digits_after_point(printed) > d:
                self.fail(row, "%s: %s is not fixed notation with at most %d digits after the point: %s..."
                          % (what, part, d, printed[:80]))
                good = False
                continue
            with localcontext() as ctx:
                ctx.prec = table_digits + 40
                try:
                    got = Decimal(printed)
                except ArithmeticError:
                    self.fail(row, "%s: %s is not a number: %s..." % (what, part, printed[:80]))
                    good = False
                    continue
                want = Decimal(row[part])
                # the table is itself rounded, 15 digits beyond D
                allowed = Decimal(1).scaleb(-d) / 2 + Decimal(1).scaleb(-table_digits)
                error = abs(got - want)
                if error > allowed:
                    wrong = -error.adjusted()  # about the first wrong digit after the point
                    self.fail(row, "%s: %s is wrong from about digit %d of %d after the point"
                              % (what, part, wrong, d))
                    good = False
        return self.proof_ok(row, obj, what, d, table_digits) and good

    def proof_ok(self, row, obj, what, d, table_digits):
        """The certificate: certified, and the disc of radius error_bound
        around the printed center holds the table's center (itself
        rounded at table_digits) and reaches digit d."""
        bound = obj.get("error_bound")
        if obj.get("certified") is not True or type(bound) is not str:
            self.fail(row, "%s: certified %r, error_bound %r" % (what, obj.get("certified"), bound))
            return False
        with localcontext() as ctx:
            ctx.prec = table_digits + 40
            try:
                radius = Decimal(bound)
                dre = Decimal(obj["center_re"]) - Decimal(row["center_re"])
                dim = Decimal(obj["center_im"]) - Decimal(row["center_im"])
            except (ArithmeticError, KeyError):
                self.fail(row, "%s: the error bound %r or the center is not a number" % (what, bound))
                return False
            distance = (dre * dre + dim * dim).sqrt()
            if radius > Decimal(1).scaleb(-d):
                self.fail(row, "%s: the error bound %s does not reach digit %d" % (what, bound, d))
                return False
            if distance > radius + Decimal(1).scaleb(-table_digits):
                self.fail(row, "%s: the table's center lies %.3e from the printed one, outside the error bound %s"
                          % (what, distance, bound))
                return False
        return True

    def bits_ok(self, row, obj, what):
        bits = obj.get("precision_bits")
        need = log2_inverse(row["size"]) + 40
        if type(bits) is not int or bits < need:
            self.fail(row, "%s: precision_bits %r, at least %.1f needed" % (what, bits, need))
            return False
        return True

    def check(self, row):
        p = row["period"]
        inside = row["inside"] == "yes"
        start = ["--", row["start_re"], row["start_im"]]
        failures_before = len(self.failures)

        solved, solve_seconds = self.run(row, ["--json", "-p", str(p)] + start)
        if solved is not None:
            if not solved:
                self.fail(row, "-p %d: no component" % p)
            else:
                obj = solved[0]
                if obj.get("period") != p:
                    self.fail(row, "-p %d: period %r" % (p, obj.get("period")))
                if obj.get("contains_start") is not inside:
                    self.fail(row, "-p %d: contains_start %r, the table says %s" % (p, obj.get("contains_start"),
                                                                                    row["inside"]))
                self.bits_ok(row, obj, "-p %d" % p)
                self.center_ok(row, obj, "-p %d" % p)

        # Far starts: each shallower level solved from this start point.
        lower = self.levels_on_the_way(row)
        for q, level in sorted(lower.items()):
            far, _ = self.run(row, ["--json", "-p", str(q)] + start)
            what = "-p %d from %s" % (q, row["name"])
            if far is None:
                continue
            if not far or far[0].get("period") != q:
                self.fail(row, "%s: %s" % (what, [o.get("period") for o in far]))
                continue
            if far[0].get("contains_start") is not False:
                self.fail(row, "%s: contains_start %r" % (what, far[0].get("contains_start")))
            self.bits_ok(level, far[0], what)
            self.center_ok(level, far[0], what)

        search = ["--json"]
        if p > DEFAULT_MAX_PERIOD:
            search.append("--max-period=%d" % p)

        if inside:
            with localcontext() as ctx:
                ctx.prec = 30
                radius = format(2 * Decimal(row["offset"]) * Decimal(row["size"]), ".6e")
            # (--radius walks each part of the disc 100000 steps unless told)
            by_radius = ["--max-period=%d" % p] if p > DISC_MAX_PERIOD else []
            in_disc, _ = self.run(row, search + by_radius + ["--radius=" + radius] + start)
            if in_disc is not None:
                end = in_disc[-1] if in_disc else {}
                if end.get("end") != "in_disc" or end.get("disc_period") != p:
                    self.fail(row, "--radius=%s: the end %s, period %d expected in the disc" % (radius, end, p))
                elif len(in_disc) != 2 or in_disc[0].get("period") != p:
                    self.fail(row, "--radius=%s: components %s" % (radius, [o.get("period") for o in in_disc[:-1]]))
                else:
                    self.center_ok(row, in_disc[0], "--radius")
        found, search_seconds = self.run(row, search + start, statuses=(0,) if inside else (0, 1))
        if found is not None:
            holding = [o for o in found if o.get("contains_start") is True]
            if inside:
                if len(holding) != 1 or holding[0].get("period") != p:
                    self.fail(row, "search: components holding the start point: periods %s, %d expected"
                              % ([o.get("period") for o in holding], p))
                else:
                    self.bits_ok(row, holding[0], "search")
                    self.center_ok(row, holding[0], "search")
                for o in found:
                    level = lower.get(o.get("period"))
                    if level is not None:
                        self.bits_ok(level, o, "search, period %d" % level["period"])
                        self.center_ok(level, o, "search, period %d" % level["period"])
            else:
                for o in found:
                    if o.get("period") != p:
                        continue
                    if o.get("contains_start") is not False:
                        self.fail(row, "search: period %d listed as holding a start point outside it" % p)
                    self.center_ok(row, o, "search")
        if len(self.failures) == failures_before:
            print("ok %s: period %d, size %s: -p %.2f s, search %.2f s"
                  % (row["name"], p, row["size"], solve_seconds, search_seconds))


def main():
    if len(sys.argv) < 4:
        raise SystemExit("usage: deep_check.py NUCLEUS_FIND TABLE NAME|LABEL...")
    program, table, selected = sys.argv[1], sys.argv[2], sys.argv[3:]
    rows = [r for r in read_table(table) if r["name"] in selected or r["label"] in selected]
    if not rows:
        raise SystemExit("no row of %s is named or labelled %s" % (table, " ".join(selected)))
    checker = Checker(program, read_table(table))
    for row in rows:
        checker.check(row)
    if checker.failures:
        print("%d check(s) failed" % len(checker.failures))
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
