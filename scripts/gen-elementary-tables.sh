#!/usr/bin/env bash
# Regenerates math/elementary/elementary_tables.h, the constant tables of the correctly
# rounded elementary functions, with MPFR. The output is committed; run this
# only to change or check the tables (the result must come out identical).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
kalu7_need g++ libmpfr-dev

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++17 -O1 -ffp-contract=off -Wall -Wextra -o "$work/gen_tables" "$KALU7_ROOT/math/elementary/generator/gen_tables.cpp" -lmpfr -lgmp
"$work/gen_tables" >"$work/elementary_tables.h"
mv "$work/elementary_tables.h" "$KALU7_ROOT/math/elementary/elementary_tables.h"
echo "== wrote math/elementary/elementary_tables.h"
