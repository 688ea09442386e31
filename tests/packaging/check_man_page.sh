#!/usr/bin/env bash
# Formats one manual page with every formatter warning turned on and fails
# on any diagnostic: a page that formats with warnings shows garbled or
# missing text to the reader.  Each checker that is missing is left out;
# with none at all the check is skipped (exit 77).
#
# usage: check_man_page.sh PAGE
set -u
page=$1
checked=0
failed=0

report() {
    local tool=$1 output=$2
    if [ -n "$output" ]; then
        echo "FAIL: $tool reports on $page:"
        printf '%s\n' "$output"
        failed=1
    fi
}

if [ ! -r "$page" ]; then
    echo "FAIL: cannot read $page"
    exit 1
fi

if command -v groff >/dev/null 2>&1; then
    # -z formats without output, so only the diagnostics are left.
    out=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || out="${out}${out:+$'\n'}(exit status $?)"
    report "groff -man -ww" "$out"
    checked=1
fi

if command -v man >/dev/null 2>&1; then
    # man goes through its own preprocessor chain at terminal width.
    out=$(MANPAGER=cat PAGER=cat MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >/dev/null) \
        || out="${out}${out:+$'\n'}(exit status $?)"
    report "man --warnings -l" "$out"
    checked=1
fi

if command -v mandoc >/dev/null 2>&1; then
    out=$(mandoc -Tlint -W warning "$page" 2>&1)
    report "mandoc -Tlint" "$out"
    checked=1
fi

if [ "$checked" -eq 0 ]; then
    echo "SKIP: none of groff, man, mandoc is installed"
    exit 77
fi
exit "$failed"
