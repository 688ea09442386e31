#!/usr/bin/env bash
# Configures a second build of the source tree with -DBUILD_SHARED_LIBS=ON
# (and without the tests), builds the programs and the compressed pages they
# install with, installs them into a scratch prefix and runs them there.  A
# library of the project that is left without a type turns into a shared
# library under that option, which the install does not carry: the
# installed programs then fail to start.
#
# usage: check_shared_build.sh CMAKE SOURCE_DIR GENERATOR C_COMPILER CXX_COMPILER BUILD_TYPE PROGRAM...
set -u
cmake=$1 source=$2 generator=$3 cc=$4 cxx=$5 build_type=$6
shift 6
programs=("$@")

. "$(dirname "$0")/common.sh"
require_tools ldd
. "$(dirname "$0")/run_programs.sh"

build=$scratch/build
prefix=$scratch/prefix
# The second build is the longest test of the suite: built one unit at a
# time, it alone held the whole run up for two minutes.
jobs=$(nproc 2>/dev/null || echo 2)
if ! "$cmake" -S "$source" -B "$build" -G "$generator" -DCMAKE_C_COMPILER="$cc" \
        -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE="$build_type" \
        -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF >"$scratch/log" 2>&1 ||
   ! "$cmake" --build "$build" --parallel "$jobs" --target "${programs[@]}" compressed_docs >>"$scratch/log" 2>&1 ||
   ! "$cmake" --install "$build" --prefix "$prefix" >>"$scratch/log" 2>&1; then
    cat "$scratch/log"
    echo "FAIL: configure, build or install with -DBUILD_SHARED_LIBS=ON failed"
    exit 1
fi

# No library of the project may be left behind in the build tree.
shared=$(find "$build" -name '*.so*' -print)
[ -z "$shared" ] || fail "shared libraries built: $shared"
for program in "${programs[@]}"; do
    missing=$(ldd "$prefix/bin/$program" 2>&1 | grep 'not found')
    [ -z "$missing" ] || fail "installed $program lacks libraries: $missing"
done
check_programs "$prefix/bin"

finish "-DBUILD_SHARED_LIBS=ON installs working programs"
