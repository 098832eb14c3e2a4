#!/usr/bin/env python3
"""Writes the per-row hypotheses of sincos_fast.g and sincos_dd.g from the
table SINCOS_K256 in ../elementary_tables.h (run it after regenerating the
tables: python3 gen_sincos_rows.py, from this directory).

Every row of the table is, up to the signs of its parts, one of the rows
k = 0..64: row 256 - k negates sin and keeps cos, row 128 - k keeps sin and
negates cos, bit for bit (checked here). Both evaluations are odd in
(A, r) and in (B, r) together: negating A with r, or B with r, negates or
keeps every rounded operation exactly (rounding to nearest is symmetric), so
the relative error of a row equals that of its representative over the
interval of r, which is symmetric. The proofs therefore cover rows 1..64
(and row 0, A = 0, apart)."""
import math, os, re, sys

here = os.path.dirname(os.path.abspath(__file__))
# --out DIR: write there instead (the check compares the result with the
# committed files).
OUT = sys.argv[sys.argv.index("--out") + 1] if "--out" in sys.argv else here


def emit(name, text):
    with open(os.path.join(OUT, name), "w") as f:
        f.write(text)

text = open(os.path.join(here, "..", "elementary_tables.h")).read()
body = text.split("SINCOS_K256[256][4] = {", 1)[1].split("};", 1)[0]
rows = [[float.fromhex(v) for v in re.findall(r"-?0x[0-9a-f.]+p[-+]?\d+", line)]
        for line in body.strip().splitlines()]
assert len(rows) == 256 and all(len(r) == 4 for r in rows)

def key(r):
    return tuple(abs(v) for v in r)

for k in range(256):
    m = k % 128
    rep = m if m <= 64 else 128 - m
    if key(rows[k]) != key(rows[rep]):
        sys.exit("row %d is not row %d up to signs" % (k, rep))
    # the parts of each pair carry the same sign (or are zero)
    for a, b in ((0, 1), (2, 3)):
        if rows[k][a] * rows[k][b] < 0 and rows[rep][a] * rows[rep][b] > 0:
            sys.exit("row %d: sign pattern differs from row %d" % (k, rep))
        if (rows[k][a] * rows[k][b] > 0) != (rows[rep][a] * rows[rep][b] > 0):
            sys.exit("row %d: sign pattern differs from row %d" % (k, rep))

# Rows 1 and 2 alone (the worst: y is smallest there against A); the rest in
# groups whose hypotheses are the hull of their rows (each part of A and B
# within the group's least and greatest value).
GROUPS = {"sincos_fast.g": [(1, 1), (2, 2), (3, 4), (5, 8), (9, 16), (17, 32), (33, 64)],
          "sincos_dd.g": [(1, 1), (2, 2), (3, 8), (9, 20), (21, 64)],
          "float_sincos.g": [(1, 1), (2, 4), (5, 16), (17, 64)]}

# The table's own error: each pair is MPFR's value rounded to the nearest
# double and the remainder rounded to the nearest double, so |A - ah - al|
# <= ulp(al)/2 <= 2^-53 |al| <= 2^-106 |ah|: below 2^(e - 105) for the
# group's largest |ah| < 2^e.
def table_err(values):
    m = max(abs(v) for v in values)
    if m == 0:
        return "0"
    e = math.frexp(m)[1]  # m < 2^e
    return "1b%d" % (e - 105)

def hyp(a, b, name=""):
    cols = list(zip(*rows[a:b + 1]))
    if name == "float_sincos.g":
        # the leading doubles only: sa, ca; |A - sa| <= |al| + 2^-106 |sa|
        # <= ulp(sa)/2 + 2^-106 |sa| <= 2^(e - 53) for |sa| < 2^e.
        def lead_err(values):
            m = max(abs(v) for v in values)
            return "0" if m == 0 else "1b%d" % (math.frexp(m)[1] - 53)
        ea, eb = lead_err(cols[0]), lead_err(cols[2])
        return ("sa in [%s, %s] /\\ ca in [%s, %s] /\\ eA in [-%s, %s] /\\ eB in [-%s, %s]"
                % (min(cols[0]).hex(), max(cols[0]).hex(), min(cols[2]).hex(), max(cols[2]).hex(),
                   ea, ea, eb, eb))
    h = " /\\ ".join("%s in [%s, %s]" % (n, min(c).hex(), max(c).hex())
                       for n, c in zip(("ah", "al", "bh", "bl"), cols))
    ea, eb = table_err(cols[0]), table_err(cols[2])
    return h + " /\\ eA in [-%s, %s] /\\ eB in [-%s, %s]" % (ea, ea, eb, eb)

for name in [n for n in ("sincos_fast.g", "sincos_dd.g", "float_sincos.g") if os.path.exists(os.path.join(here, n))]:
    path = os.path.join(here, name)
    src = open(path).read()
    head, rest = src.split("# --- rows (generated) ---\n", 1)
    _, tail = rest.split("# --- end of rows ---\n", 1)
    common = head.split("#ROWHYP ", 1)[1].split("\n", 1)[0]
    goal = head.split("#GOAL ", 1)[1].split("\n", 1)[0]
    out = ["# --- rows (generated) ---"]
    for a, b in GROUPS[name]:
        out.append("# --- case ---")
        out.append("# rows %d..%d" % (a, b))
        out.append("{ %s ->\n  %s ->\n  %s }" % (common, hyp(a, b, name), goal))
    out.append("# --- end of rows ---")
    emit(os.path.basename(path), head + "\n".join(out) + "\n" + tail)
