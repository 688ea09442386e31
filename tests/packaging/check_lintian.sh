#!/usr/bin/env bash
# Runs Debian's own package checker on the .deb of an already built tree and
# fails on every error or warning it reports (its notes, the I: lines, are
# shown but do not count).  Skipped (exit 77) where lintian or dpkg-shlibdeps,
# which cpack needs for the package, is missing.
#
# usage: check_lintian.sh CPACK BUILD_DIR
set -u
cpack=$1
build=$2

. "$(dirname "$0")/common.sh"
require_tools lintian dpkg-shlibdeps
. "$(dirname "$0")/make_deb.sh"
make_deb "$cpack" "$build" "$scratch/out"

# lintian warns on stderr that it runs as root; only its findings matter.
report=$(lintian --tag-display-limit 0 --display-info --fail-on error,warning "$deb" 2>/dev/null)
status=$?
[ -z "$report" ] || printf '%s\n' "$report"
if [ "$status" -ne 0 ] || grep -q '^[EW]: ' <<<"$report"; then
    echo "FAIL: lintian finds fault with $(basename "$deb") (exit status $status)"
    exit 1
fi
echo "ok: lintian accepts $(basename "$deb")"
exit 0
