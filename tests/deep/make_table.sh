#!/bin/sh
# How components.txt was made: the three families found by deep_reference's
# search tools, then the rows of each component chosen computed by
# `deep_reference row` (at most JOBS at a time; the deepest takes some
# minutes).  The header comes from table_header.txt.
#
# usage: make_table.sh DEEP_REFERENCE [JOBS] > components.txt
set -eu
tool=$1
jobs=${2:-4}
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The antenna chain of the period-3275 cardioid near -0.30537 + 0.62120i,
# the embedded Julia sets from the period-14 minibrot near 0.43 + 0.21i
# (doubled rings, a four-fold one at the ninth step), the real islands.
"$tool" chain -0.3053724787377195523636276027797390933618 0.6211969839165853838322679245364984883810 3275 30 \
    > "$work/chain"
"$tool" julia 14 0.43 0.21 2222222232 > "$work/julia"
"$tool" islands 100 250 1000 > "$work/islands"

# name family period listing header-pattern, one component a line
cat > "$work/components" <<'EOF'
chain11 chain 36025 chain ^q[ ]11[ ]
chain17 chain 55675 chain ^q[ ]17[ ]
chain18 chain 58950 chain ^q[ ]18[ ]
chain25 chain 81875 chain ^q[ ]25[ ]
chain30 chain 98250 chain ^q[ ]30[ ]
julia5 julia 1576 julia ^level[ ]5[ ]
julia6 julia 4126 julia ^level[ ]6[ ]
julia8 julia 28280 julia ^level[ ]8[ ]
julia9 julia 102318 julia ^level[ ]9[ ]
julia10 julia 278674 julia ^level[ ]10[ ]
real100 real 100 islands ^real[ ]island[ ]period[ ]100[ ]
real250 real 250 islands ^real[ ]island[ ]period[ ]250[ ]
real1000 real 1000 islands ^real[ ]island[ ]period[ ]1000[ ]
EOF

# Each component's nucleus is the pair of lines after its header line in
# the listing; its period is checked against the header.
while read -r name family period listing pattern; do
    header=$(grep -E "$pattern" "$work/$listing")
    case "$header" in *" period $period "*) ;; *) echo "make_table.sh: $name is not of period $period" >&2; exit 1;; esac
    center=$(grep -A2 -E "$pattern" "$work/$listing" | sed -n '2,3p' | tr -d ' ' | tr '\n' ' ')
    echo "$name $family $period $center $work"
done < "$work/components" > "$work/todo"

# shellcheck disable=SC2016
xargs -P "$jobs" -L 1 sh -c '"$0" row "$1" "$2" "$3" "$4" "$5" > "$6/$1.rows" 2> "$6/$1.log"' "$tool" < "$work/todo"

cat "$here/table_header.txt"
while read -r name rest; do
    echo
    cat "$work/$name.rows"
    cat "$work/$name.log" >&2
done < "$work/components"
