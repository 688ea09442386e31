# Sourced by the install and package checks: runs the three programs of an
# installed tree as a user would and compares their bytes with what the
# documented formats give.  Sourced after common.sh (fail, $scratch).

# c = 1: the orbit 1, 2, 5 escapes in row 3 (|z|^2 = 4 in row 2 goes on),
# with norm(P) = 4, 64, 6400; an empty answer then ends the run with
# status 0.  The expected bytes are built here from the row, header and
# prompt formats, not taken from a run.
nucleus_prompt='See a period? What is it? (Press ENTER to keep going.)'

expected_ld_escape() {
    printf '\nVorelka, Ver 1.3, May 12, 1997\n'
    printf '%4s %20s %20s %25s\n' k 'real(z[k])' 'imag(z[k])' 'norm(P[k])'
    printf '%5d %20.14f %20.14f %25.10f\n' 1 1 0 4 2 2 0 64 3 5 0 6400
    printf '%s' "$nucleus_prompt"
}

expected_mp_escape() {
    printf '\nVorelka, Ver 1.3M, May 19, 1997\n'
    printf ' k   real(z[k])   imag(z[k])   norm(P[k])\n'
    printf '1 1 0 4\n2 2 0 64\n3 5 0 6400\n'
    printf '%s' "$nucleus_prompt"
}

# Period 4 typed at the first prompt from c = -0.125 + 1.25i, whose orbit
# escapes in row 3.  The centers are those of the component of period 4,
# (-0.15652016683375506179898665078781931390, 1.0322471089228318016716015324301937936),
# rounded to the digits each report prints.
expected_ld_period4() {
    printf '\nVorelka, Ver 1.3, May 12, 1997\n'
    printf '%4s %20s %20s %25s\n' k 'real(z[k])' 'imag(z[k])' 'norm(P[k])'
    printf '%5d %20.14f %20.14f %25.10f\n' 1 -0.125 1.25 6.3125 2 -1.671875 0.9375 92.77032470703125 \
        3 1.791259765625 -1.884765625 2508.863223943350021727383136749267578125
    printf '%s' "$nucleus_prompt"
    printf 'Started with=(-0.125000000000000000  1.250000000000000000) period=4\n'
    printf 'Found center=(-0.156520166833755062  1.032247108922831802) period=4\n'
    printf 'Was that the one?\n'
}

expected_mp_period4() {
    printf '\nVorelka, Ver 1.3M, May 19, 1997\n'
    printf ' k   real(z[k])   imag(z[k])   norm(P[k])\n'
    printf '1 -0.125 1.25 6.3125\n2 -1.671875 0.9375 92.77032470703125\n'
    printf '3 1.791259765625 -1.884765625 2508.863223943350021727\n'
    printf '%s' "$nucleus_prompt"
    printf 'Started with=(\n-0.125 1.25\n) period=4\n'
    printf 'Found period 4 center=\n'
    printf -- '-0.1565201668337550617989866507878193139 1.0322471089228318016716015324301937936\n'
    printf 'Was that the one?\n'
}

# nucleus-find --json at c = -1, worked out by hand: candidate 1 reaches 0
# in two Newton steps (size 1, a cardioid with an unbounded atom domain;
# -1 lies outside it, where the fixed point (1 - sqrt 5)/2 has
# |mu| = sqrt 5 - 1), candidate 2 is c itself in one step (size 1/2, a
# disc, domain radius 1, mu = 0: inside, so the search ends, as the last
# object says).  Both centers are exact in the kit's 176 bits, and so is
# the orbit of 0 (z_1 = 0; z_1 = -1, z_2 = 0): the proof's bound at 0 is the
# absolute part of a value rounded into long double, 2^-16445
# (3.6452e-4951), and at -1 the rounding bound of the step z_1^2 + c,
# 8 * 2^-176 (|z_1|^2 + |c|) = 2^-172 (1.6724e-52), over |dz_2/dc| = 1;
# each printed with three digits, rounded up.
expected_find_minus_one() {
    printf '{"period": 1, "center_re": "0", "center_im": "0", "size": "1.00000e+00", "size_angle": "0.000000", '
    printf '"shape": "cardioid", "domain_radius": null, "contains_start": false, "multiplier": "1.23607e+00", '
    printf '"distance": "1.00000e+00", "newton_steps": 2, "precision_bits": 176, "certified": true, '
    printf '"error_bound": "3.65e-4951"}\n'
    printf '{"period": 2, "center_re": "-1", "center_im": "0", "size": "5.00000e-01", "size_angle": "0.000000", '
    printf '"shape": "disc", "domain_radius": "1.00000e+00", "contains_start": true, "multiplier": "0.00000e+00", '
    printf '"distance": "0.00000e+00", "newton_steps": 1, "precision_bits": 176, "certified": true, '
    printf '"error_bound": "1.68e-52"}\n'
    printf '{"end": "inside", "inside_period": 2, "last_step": 2, "c_re": "-1", "c_im": "0"}\n'
}

# check_run BINDIR NAME INPUT EXPECTED-FUNCTION ARG...
check_run() {
    local bindir=$1 name=$2 input=$3 expected=$4 status
    shift 4
    local out="$scratch/$name.$expected"
    printf '%s' "$input" | "$bindir/$name" "$@" >"$out.out" 2>"$out.err"
    status=$?
    [ "$status" -eq 0 ] || fail "$bindir/$name $* exited with $status"
    [ ! -s "$out.err" ] || fail "$bindir/$name $* wrote to stderr: $(cat "$out.err")"
    "$expected" >"$out.expected"
    if ! cmp -s "$out.expected" "$out.out"; then
        fail "$bindir/$name $* printed other bytes than expected:"
        diff <(od -c "$out.expected") <(od -c "$out.out") | head -20
    fi
}

# check_programs BINDIR: the programs in BINDIR run and answer correctly.
check_programs() {
    local bindir=$1
    check_run "$bindir" nucleus-find '' expected_find_minus_one --json -1
    check_run "$bindir" nucleus-ld $'\n' expected_ld_escape 1
    check_run "$bindir" nucleus-mp $'\n' expected_mp_escape 1
    check_run "$bindir" nucleus-ld $'4\n' expected_ld_period4 -.125 1.25
    check_run "$bindir" nucleus-mp $'4\n' expected_mp_period4 -.125 1.25
}
