# Sourced by the package checks: make_deb CPACK BUILD_DIR OUT_DIR builds the
# Debian package of an already built tree into OUT_DIR and sets $deb to its
# path; when cpack fails or makes other than one .deb, it says why and ends
# the check with status 1.  The build tree itself is not changed beyond what
# "cpack" always writes there.
make_deb() {
    local cpack=$1 build=$2 out=$3
    if ! "$cpack" -G DEB -B "$out" --config "$build/CPackConfig.cmake" >"$out.log" 2>&1; then
        cat "$out.log"
        echo "FAIL: cpack did not make the package"
        exit 1
    fi
    local debs
    shopt -s nullglob
    debs=("$out"/*.deb)
    shopt -u nullglob
    if [ "${#debs[@]}" -ne 1 ]; then
        cat "$out.log"
        echo "FAIL: expected one .deb, found ${#debs[@]}"
        exit 1
    fi
    deb=${debs[0]}
}
