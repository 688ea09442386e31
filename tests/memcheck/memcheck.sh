#!/usr/bin/env bash
# Runs one program under valgrind's memcheck on a scripted session and fails
# on any memory error or any leaked or still-reachable block.  Only memory is
# judged here: valgrind computes x87 extended operations at double
# precision and does not raise floating-point traps, so the digits of
# nucleus-ld differ under it and are checked by the other tests instead.
#
# usage: memcheck.sh VALGRIND PROGRAM ANSWERS WORD...
set -u
valgrind=$1 program=$2 answers=$3
shift 3
log=$(mktemp "${TMPDIR:-/tmp}/memcheck.XXXXXX")
trap 'rm -f "$log"' EXIT
printf "$answers" | "$valgrind" --tool=memcheck --error-exitcode=99 --leak-check=full \
    --show-leak-kinds=all --errors-for-leak-kinds=all --log-file="$log" \
    "$program" "$@" >/dev/null
status=$?
if [ "$status" -ne 0 ]; then
    cat "$log"
    echo "FAIL: exit status $status under memcheck"
    exit 1
fi
grep -q 'ERROR SUMMARY: 0 errors' "$log" || { cat "$log"; echo "FAIL: memcheck errors"; exit 1; }
echo "memcheck clean: $program $*"
