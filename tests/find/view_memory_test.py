#!/usr/bin/env python3
"""nucleus-find --view at 2048 by 2048 within 100 MB of resident memory: the
picture is made in bands of rows and streamed to libpng, never held whole
(it would take some 600 MB held whole, with its 2 by 2 samples a pixel).
The file read back: a PNG of that size whose text chunks carry the size.

usage: view_memory_test.py NUCLEUS_FIND
"""
import os
import resource
import struct
import subprocess
import sys
import tempfile

PROGRAM = sys.argv[1]
LIMIT_KB = 100 * 1024
failures = 0

with tempfile.TemporaryDirectory() as scratch:
    path = os.path.join(scratch, "large.png")
    words = ["--view=" + path, "--view-size=2048x2048", "-1.1", "0.15"]
    r = subprocess.run([PROGRAM, *words], capture_output=True, text=True, timeout=300)
    # ru_maxrss of the children is the largest of any one of them so far.
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    if r.returncode != 0 or r.stderr:
        print("FAIL: %s: status %d, %r" % (" ".join(words), r.returncode, r.stderr))
        failures += 1
    if peak > LIMIT_KB:
        print("FAIL: %d kB resident at most (limit %d)" % (peak, LIMIT_KB))
        failures += 1
    else:
        print("ok: %d kB at most" % peak)
    data = open(path, "rb").read() if os.path.exists(path) else b""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        print("FAIL: not a PNG file")
        sys.exit(1)
    chunks = {}
    at = 8
    while at + 8 <= len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            chunks["size"] = struct.unpack(">II", body[:8])
        elif kind == b"tEXt":
            key, _, text = body.partition(b"\0")
            chunks[key.decode("latin-1")] = text.decode("latin-1")
        at += 12 + length
    for key, want in (("size", (2048, 2048)), ("view_size", "2048x2048"), ("view", path)):
        if chunks.get(key) != want:
            print("FAIL: %s is %r, not %r" % (key, chunks.get(key), want))
            failures += 1
sys.exit(1 if failures else 0)
