#!/usr/bin/env bash
# nucleus-find in a real 80-column terminal (tmux): a deep search that runs
# long enough to show its progress line, stopped with Ctrl-C, must leave no
# progress text on the screen, and every row of its table must fit the 80
# columns (the pane is read with its wrapped rows joined, so that a row the
# terminal wrapped shows as one longer line).  A quick search whose table
# has lines of some 210 columns in a pipe is laid out for the terminal.  Skipped (77) without tmux.
#
# usage: terminal_tmux.sh NUCLEUS_FIND
set -u
find=$1
command -v tmux >/dev/null 2>&1 || { echo "tmux not found: the terminal is not tried"; exit 77; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nucleus-tmux.XXXXXX")
socket=$scratch/socket
trap 'tmux -S "$socket" kill-server 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; echo "--- the screen:"; cat "$scratch/screen"; exit 1; }

tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 24 -s find "env -u COLUMNS PS1='$ ' sh" || exit 1
# Waits until the screen (history included, wrapped rows joined) holds $1.
wait_for() {
    for _ in $(seq 100); do
        tmux -S "$socket" capture-pane -p -J -S - -t find >"$scratch/screen"
        grep -q -- "$1" "$scratch/screen" && return 0
        sleep 0.1
    done
    fail "'$1' did not appear"
}

# The Feigenbaum point to 60 digits: the walk doubles the period for ever,
# at 240 bits.
deep=-1.401155189092050600527439287058342917839041632957862468553
tmux -S "$socket" send-keys -t find "$find --max-period=2147483647 $deep 0; echo stat\"\"us=\$?" Enter
wait_for "nucleus-find: step"
sleep 0.3
tmux -S "$socket" capture-pane -p -t find >"$scratch/screen"
progress=$(grep "nucleus-find: step" "$scratch/screen")
[ "$(printf '%s\n' "$progress" | wc -l)" -eq 1 ] || fail "the progress line is on more than one row"
[ "${#progress}" -le 79 ] || fail "the progress line has ${#progress} columns"
tmux -S "$socket" send-keys -t find C-c
wait_for "^status="
grep -q "^status=130$" "$scratch/screen" || fail "the stopped search did not end with status 130"
grep -q "nucleus-find: step" "$scratch/screen" && fail "progress text left on the screen"
grep -q "^end: interrupted at step" "$scratch/screen" || fail "no end line"
# The rows of the table: from its header to the end line.
rows=$(sed -n '/^ *period /,/^end:/p' "$scratch/screen" | sed '$d')
[ -n "$rows" ] || fail "no table"
while IFS= read -r row; do
    [ "${#row}" -le 80 ] || fail "a row of ${#row} columns: $row"
done <<<"$rows"
# How far the walk got before Ctrl-C depends on the machine (a sanitized
# build reaches fewer periods), so any center line will do.
grep -q "^  center_re  -1\.[0-9]" "$scratch/screen" || fail "no center line"

# The same number of center lines as of rows in a pipe's table.
components=$("$find" -.31858988 .62252567 | grep -c '^ *[0-9]')
tmux -S "$socket" send-keys -t find "clear; tmux -S '$socket' clear-history; $find -.31858988 .62252567; echo stat\"\"us=\$?" Enter
wait_for "^status=0"
rows=$(sed -n '/^ *period /,/^end:/p' "$scratch/screen" | sed '$d')
[ "$(printf '%s\n' "$rows" | grep -c '^  center_re')" -eq "$components" ] ||
    fail "not a center line for each of the $components components"
while IFS= read -r row; do
    [ "${#row}" -le 80 ] || fail "a row of ${#row} columns: $row"
done <<<"$rows"
echo "ok: the progress line and the table fit 80 columns, and no progress text is left"
