#!/usr/bin/env bash
# Installs an already built tree into a scratch prefix and checks what a
# user gets there: exactly the programs in bin/, their compressed manual
# pages in share/man/man1/ and the copyright and changelog in
# share/doc/nucleus/, the pages found by man through that prefix, and the
# installed programs running.
#
# usage: check_install.sh CMAKE BUILD_DIR SOURCE_DIR PROGRAM...
set -u
cmake=$1
build=$2
source=$3
shift 3
programs=("$@")

. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/run_programs.sh"

prefix=$scratch/prefix
if ! "$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log"
    echo "FAIL: cmake --install failed"
    exit 1
fi

# Exactly these files, so that a stray install rule (a library, a header,
# a test tool) shows up as well as a missing one.
expected_files=$( {
    for program in "${programs[@]}"; do
        echo "bin/$program"
        echo "share/man/man1/$program.1.gz"
    done
    echo share/doc/nucleus/changelog.gz
    echo share/doc/nucleus/copyright
} | LC_ALL=C sort)
actual_files=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual_files" = "$expected_files" ] ||
    fail "installed files differ:"$'\n'"$(diff <(echo "$expected_files") <(echo "$actual_files"))"

for program in "${programs[@]}"; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
    page=$prefix/share/man/man1/$program.1.gz
    gzip -dc "$page" | cmp -s - "$source/man/$program.1" || fail "$page does not hold man/$program.1"
    # The page must be where man looks for it under the prefix.
    if command -v man >/dev/null 2>&1; then
        found=$(MANPATH="$prefix/share/man" man -w "$program" 2>&1)
        [ "$found" = "$page" ] || fail "man -w $program with MANPATH=$prefix/share/man gives '$found'"
    fi
done
cmp -s "$prefix/share/doc/nucleus/copyright" "$source/cmake/debian/copyright" ||
    fail "share/doc/nucleus/copyright is not cmake/debian/copyright"

check_programs "$prefix/bin"

finish "install into $prefix"
