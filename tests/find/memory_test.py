#!/usr/bin/env python3
"""nucleus-find's memory at a period of a million: the reference orbits are
kept in the low type (32 bytes a step), so a deep solve of period 2^20 at 300
bits, which holds the orbit of c and that of the center, stays within
100 MB of resident memory, and so does a search that walks that far, or
to the default step limit of 10^7.

usage: memory_test.py NUCLEUS_FIND
"""
import resource
import subprocess
import sys

PROGRAM = sys.argv[1]
LIMIT_KB = 100 * 1024
failures = 0
# The period-2^20 component of the period-doubling cascade near the
# Feigenbaum point; --precision takes it down the deep path.
# And a walk to the default step limit of 10^7 (the cusp 1/4, which no
# component holds): the walk keeps at most 2^20 steps of its orbit.
for words in (["--precision=300", "-p", "1048576", "-1.40115518909205060052", "0"],
              ["--precision=300", "--max-period=1048576", "--candidate-limit=1", "-1.40115518909205060052", "0"],
              ["0.25", "0"]):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    r = subprocess.run([PROGRAM, *words], capture_output=True, text=True, timeout=600)
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    # ru_maxrss of the children is the largest of any one of them so far.
    if r.returncode != 0 or r.stderr:
        print("FAIL: %s: status %d, %r" % (" ".join(words), r.returncode, r.stderr))
        failures += 1
    if peak > LIMIT_KB:
        print("FAIL: %s: %d kB resident at most (limit %d)" % (" ".join(words), peak, LIMIT_KB))
        failures += 1
    else:
        print("ok: %s: %d kB at most" % (" ".join(words), peak))
sys.exit(1 if failures else 0)
