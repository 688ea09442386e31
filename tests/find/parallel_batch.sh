#!/usr/bin/env bash
# A batch split over several processes by GNU parallel, as the README shows:
# nl numbers the lines, --pipe hands each job a block of whole lines (small
# blocks here, so that there are several jobs), --numbered makes each job
# take the numbers from its lines, --keep-order writes the jobs' output in
# the order of the jobs; the merged output must be the bytes of one
# process's.  Skipped (77) without GNU parallel.
#
# usage: parallel_batch.sh NUCLEUS_FIND LOCATIONS
set -u
find=$1 locations=$2
command -v parallel >/dev/null 2>&1 || { echo "GNU parallel not found: the split batch is not run"; exit 77; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nucleus-parallel.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

"$find" --batch="$locations" -j 1 >"$scratch/one" 2>"$scratch/one.err"
nl -ba -w1 -s' ' "$locations" |
    parallel --will-cite --pipe --block 160 --keep-order "$find --batch=- --numbered -j 1" \
        >"$scratch/split" 2>"$scratch/split.err"
if ! cmp -s "$scratch/one" "$scratch/split"; then
    echo "FAIL: the split batch differs from one process's:"
    diff "$scratch/one" "$scratch/split" | head -20
    exit 1
fi
# The bad lines are reported by the jobs that ran them, with the same numbers.
if ! cmp -s <(sort "$scratch/one.err") <(sort "$scratch/split.err"); then
    echo "FAIL: the split batch's messages differ:"
    diff <(sort "$scratch/one.err") <(sort "$scratch/split.err")
    exit 1
fi
[ -s "$scratch/one" ] || { echo "FAIL: no output"; exit 1; }
echo "ok: $(wc -l <"$scratch/one") lines of output, the same from the split batch"
