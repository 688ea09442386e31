#!/usr/bin/env bash
# Builds the Debian package from an already built tree into a scratch
# directory, then checks what a user of the .deb gets: the control fields,
# the dependencies found by dpkg-shlibdeps, the file list with its modes and
# owners, and that the packaged programs run.  The build tree itself is not
# changed beyond what "cpack" always writes there.  Skipped (exit 77) where
# the Debian tools are missing.
#
# usage: check_deb.sh CPACK BUILD_DIR VERSION SOURCE_DIR PROGRAM...
set -u
cpack=$1
build=$2
version=$3
source=$4
shift 4
programs=("$@")

. "$(dirname "$0")/common.sh"
require_tools dpkg dpkg-deb dpkg-query dpkg-shlibdeps readelf ldd
. "$(dirname "$0")/run_programs.sh"
. "$(dirname "$0")/make_deb.sh"

make_deb "$cpack" "$build" "$scratch/out"

# --- control fields -------------------------------------------------------
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "nucleus_${version}_${arch}.deb" ] ||
    fail "file name $(basename "$deb"), expected nucleus_${version}_${arch}.deb"

check_field() {
    local name=$1 expected=$2 actual
    actual=$(dpkg-deb -f "$deb" "$name")
    [ "$actual" = "$expected" ] || fail "$name is '$actual', expected '$expected'"
}
check_field Package nucleus
check_field Version "$version"
check_field Architecture "$arch"
check_field Section math
check_field Priority optional

# dpkg wants "Name <address>".
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ $maintainer =~ ^[^\<\>]*[^\<\>\ ]\ \<[^\<\>@\ ]+@[^\<\>@\ ]+\>$ ]] ||
    fail "Maintainer '$maintainer' is not of the form 'Name <address>'"

# The first line of Description is the synopsis, the rest the long text;
# both must be ours and not CPack's template.
description=$(dpkg-deb -f "$deb" Description)
synopsis=${description%%$'\n'*}
[[ $synopsis == *Mandelbrot* ]] || fail "Description synopsis is '$synopsis'"
[[ $description == *$'\n'*nucleus-mp* ]] || fail "Description has no long text: '$description'"

# Depends is computed, so only the presence of the libraries the programs
# link against is fixed here, not their versions.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libmpfr6; do
    [[ ", $depends," =~ ,\ *$package[\ ,] ]] || fail "Depends '$depends' lacks $package"
done

# dpkg-deb -I must be able to read the whole control area.
dpkg-deb -I "$deb" >/dev/null || fail "dpkg-deb -I cannot read the package"

# --- contents ---------------------------------------------------------------
# One line per entry: mode owner/group size date time path.
listing=$(dpkg-deb -c "$deb") || fail "dpkg-deb -c cannot list the package"

entry() {  # prints "mode owner" of PATH in the package
    awk -v want="$1" '$6 == want { print $1, $2; found = 1 } END { exit !found }' <<<"$listing"
}
check_entry() {
    local path=$1 mode=$2 got
    if ! got=$(entry "$path"); then
        fail "package lacks $path"
        return
    fi
    [ "$got" = "$mode root/root" ] || fail "$path is '$got', expected '$mode root/root'"
}
for program in "${programs[@]}"; do
    check_entry ./usr/bin/$program -rwxr-xr-x
    check_entry ./usr/share/man/man1/$program.1.gz -rw-r--r--
done
check_entry ./usr/share/doc/nucleus/copyright -rw-r--r--
check_entry ./usr/share/doc/nucleus/changelog.gz -rw-r--r--

# Everything lives under /usr, as Debian packages do; an install rule with an
# absolute or /usr/local destination would show up here.
stray=$(awk '$6 != "./" && $6 !~ /^\.\/usr\// { print $6 }' <<<"$listing")
[ -z "$stray" ] || fail "files outside /usr: $stray"

# --- the packaged programs run --------------------------------------------
# Unpacked into a scratch root, run against this machine's libraries.
dpkg-deb -x "$deb" "$scratch/root" || fail "dpkg-deb -x cannot unpack the package"
check_programs "$scratch/root/usr/bin"
for program in "${programs[@]}"; do
    gzip -dc "$scratch/root/usr/share/man/man1/$program.1.gz" | cmp -s - "$source/man/$program.1" ||
        fail "usr/share/man/man1/$program.1.gz does not hold man/$program.1"
done

# Every shared library the packaged programs link against directly (their
# NEEDED entries) must come from a package named in Depends, or the package
# installs on a machine that cannot run it; what those libraries load in
# turn is their own packages' business.  The owner is looked up by the
# library's path as the loader finds it; dpkg may have it registered with or
# without the /usr prefix.
owner_of() {
    local path=$1 alt
    case $path in
        /usr/*) alt=${path#/usr} ;;
        *) alt=/usr$path ;;
    esac
    { dpkg-query -S "$path" 2>/dev/null || dpkg-query -S "$alt" 2>/dev/null; } |
        awk -F': ' 'NR == 1 { sub(/:.*/, "", $1); print $1 }'
}
depended=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }' | sed 's/:.*//')
for program in "${programs[@]}"; do
    binary=$scratch/root/usr/bin/$program
    needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
    [ -n "$needed" ] || fail "readelf finds no NEEDED libraries in $program"
    resolved=$(ldd "$binary")
    for soname in $needed; do
        library=$(awk -v want="$soname" '$1 == want && $2 == "=>" { print $3 }' <<<"$resolved")
        if [ -z "$library" ] || [ "${library:0:1}" != / ]; then
            fail "$program needs $soname, which the loader does not find"
            continue
        fi
        package=$(owner_of "$library")
        if [ -z "$package" ]; then
            fail "$program needs $library, which no installed package owns"
        elif ! grep -qx -- "$package" <<<"$depended"; then
            fail "$program needs $library from $package, which Depends '$depends' lacks"
        fi
    done
done
case ", $depends" in
    *-dev[\ ,]* | *-dev) fail "Depends '$depends' names a development package" ;;
esac

finish "$(basename "$deb")"
