#!/usr/bin/env bash
# Runs the elementary functions' proofs (math/elementary/proofs: Sollya for
# approximation errors, Gappa for rounding errors) and checks that every error
# bound the code relies on is at least what they prove.
#
# math/elementary/proofs/bounds.txt ties each constant of the code to proved
# bounds, one line each:
#     CONSTANT <= part + part + ...     # comment
# CONSTANT: a `constexpr double` (or float) defined with a hex-float literal in
# math/elementary/*.{h,cpp}; FILE:CONSTANT (e.g. elementary_atan.cpp:FAST_ERR)
# where several sources define one of that name. A part is
#   NAME       a bound proved by a script: `bound NAME VALUE` printed by a
#              Sollya script NAME.sollya (any number per script), or the goal
#              of a Gappa script whose first line is `# bound: NAME` (the
#              largest magnitude among the intervals it prints);
#   N*NAME     that bound times a number N (integer, decimal or hex float);
#   lit:HEX    a fact needing no tool (a stored table's rounding, say), whose
#              reason the comment gives;
#   max(SUM, SUM, ...)  the largest of sums of parts (cases proved apart).
# A Gappa script may name several bounds, one first line each,
# `# bound: NAME = EXPR`: the interval Gappa prints for the goal's EXPR. It
# may hold several goals (cases, run one by one: each after a line
# `# --- case ---`, the definitions before the first, the hints after a line
# `# --- hints ---`); a bound is the largest over them.
# A script that takes another's result as a hypothesis declares it in a
# comment line `# assumes: NAME <= VALUE`, VALUE being the number its
# hypothesis uses; the proved NAME must not exceed it.
# The parts are summed exactly (rational arithmetic on the exact values the
# tools print) and the sum must not exceed the constant. Fails, saying why,
# when a script fails or prints no bound, Gappa warns of anything but the
# harmless kinds listed at GAPPA_BENIGN, a name is missing or defined twice,
# or a sum exceeds its constant; prints a table with the margin in bits.
#
# Usage: check-proofs.sh [--list]   (--list: also print every proved bound)
# Needs sollya, gappa and python3 (exits 77, "skipped", when one is missing
# and KALU7_PROOFS_REQUIRED is not set).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
for tool in sollya gappa python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "check-proofs: $tool not found${KALU7_PROOFS_REQUIRED:+ (required)}; proofs not checked"
    [ -n "${KALU7_PROOFS_REQUIRED:-}" ] && exit 1
    exit 77
  fi
done
exec python3 - "$root" "$@" <<'PY'
import concurrent.futures, math, os, re, subprocess, sys, time
from fractions import Fraction

root = sys.argv[1]
listing = "--list" in sys.argv[2:]
proofs = os.path.join(root, "math", "elementary", "proofs")
srcdir = os.path.join(root, "math", "elementary")
errors = []

def fail(msg):
    errors.append(msg)

HEX = re.compile(r"^([+-]?)0[xX]([0-9a-fA-F]*)(?:\.([0-9a-fA-F]*))?[pP]([+-]?\d+)$")
DYADIC = re.compile(r"^([+-]?\d+)b([+-]?\d+)$")

def exact(text):
    """The exact rational value of a number as Sollya, Gappa or C++ print it:
    a hex float (any number of digits), a dyadic MbE (M * 2^E), an integer or
    a decimal. Returns None for anything else (an inexact '~...' display)."""
    t = text.strip().rstrip("fFlL") if text.strip().lower().startswith(("0x", "-0x", "+0x")) else text.strip()
    m = HEX.match(t)
    if m:
        sign, ip, fp, e = m.group(1), m.group(2) or "", m.group(3) or "", int(m.group(4))
        if not ip and not fp:
            return None
        v = Fraction(int(ip + fp or "0", 16), 16 ** len(fp)) * Fraction(2) ** e
        return -v if sign == "-" else v
    m = DYADIC.match(t)
    if m:
        return Fraction(int(m.group(1))) * Fraction(2) ** int(m.group(2))
    if re.match(r"^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$", t):
        return Fraction(t)
    return None

def log2(v):
    if v <= 0:
        return float("-inf")
    return math.log2(v.numerator) - math.log2(v.denominator)

# ---------------------------------------------------------------- the scripts
def run(cmd, cwd):
    t0 = time.monotonic()
    try:
        p = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        return None, "", "timed out after 120 s", time.monotonic() - t0
    return p.returncode, p.stdout, p.stderr, time.monotonic() - t0

def sollya_job(path):
    rc, out, err, dt = run(["sollya", "--warnonstderr", os.path.basename(path)], os.path.dirname(path))
    found, problems = {}, []
    if rc is None or rc != 0:
        problems.append("sollya exited with %s: %s" % (rc, err.strip() or out.strip()))
    for line in (out + "\n" + err).splitlines():
        s = line.strip()
        low = s.lower()
        if "error" in low or low.startswith("warning: the identifier") or "syntax" in low:
            problems.append("sollya: " + s)
    for line in out.splitlines():
        f = line.split()
        if len(f) >= 1 and f[0] == "bound":
            if len(f) != 3:
                problems.append("malformed line %r" % line)
                continue
            v = exact(f[2])
            if v is None:
                problems.append("bound %s: %r is not an exact number (use display = hexadecimal or dyadic)"
                                % (f[1], f[2]))
                continue
            if f[1] in found:
                problems.append("bound %s printed twice" % f[1])
            found[f[1]] = v
    if not found and not problems:
        problems.append("printed no `bound NAME VALUE` line")
    return path, found, problems, dt

RESULT = re.compile(r"^\s*(.*\S)\s+in\s+\[\s*([^\s{,\]]+)(?:\s*\{[^}]*\})?\s*,\s*([^\s{,\]]+)(?:\s*\{[^}]*\})?\s*\]\s*$")

# What Gappa may print before its results without weakening the proof: it
# merged two definitions of the same expression ("renaming identifier"), or a
# hint restates a decomposition Gappa makes by itself ("no need for the
# rewriting"). Anything else fails the script, in particular "... has been
# assumed to be nonzero when checking a rewriting rule" (a hint checked only
# under a side condition nothing proves: guard the hint, `a -> b { e <> 0 };`,
# so that Gappa proves it where it applies the hint) and "... are not
# trivially equal" with its "Difference:" (a hint whose sides differ).
GAPPA_BENIGN = [
    re.compile(r"^Warning: renaming identifier '\w+' as '\w+' at line \d+ column \d+$"),
    re.compile(r"^Warning: no need for the rewriting at line \d+ column \d+$"),
]

def gappa_cases(text):
    """A Gappa script, or one per case: a script may hold several goals, each
    after a line `# --- case ---`, with the definitions before the first and
    the hints after a line `# --- hints ---`; each case runs as the script
    made of the definitions, that goal and the hints."""
    if "# --- case ---\n" not in text:
        return [text]
    head, rest = text.split("# --- case ---\n", 1)
    cases, _, hints = rest.partition("# --- hints ---\n")
    return [head + c + "\n" + hints for c in cases.split("# --- case ---\n")]

def gappa_run(script, cwd):
    rc, out, err, dt = None, "", "", 0.0
    t0 = time.monotonic()
    try:
        p = subprocess.run(["gappa"], input=script, cwd=cwd, capture_output=True, text=True, timeout=120)
        rc, out, err = p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        err = "timed out after 120 s"
    return rc, out, err, time.monotonic() - t0

def gappa_names(path):
    """The names a Gappa script proves: its first lines `# bound: NAME`
    (one name: the largest interval printed) or `# bound: NAME = EXPR` (the
    interval Gappa prints for EXPR, spaces aside), as a list of
    (name, expr or None)."""
    names = []
    with open(path) as f:
        for line in f:
            m = re.match(r"^#\s*bound:\s*(\S+)\s*(?:=\s*(.*\S))?\s*$", line)
            if not m:
                break
            names.append((m.group(1), m.group(2)))
    if len(names) > 1 and any(e is None for _, e in names):
        return None
    return names or None

def gappa_case(path, ci, ncases, script, names):
    """Runs one case; returns (path, {name: bound}, problems, seconds)."""
    found, problems = {}, []
    rc, out, err, dt = gappa_run(script, os.path.dirname(path))
    what = "case %d: " % (ci + 1) if ncases > 1 else ""
    body = err + "\n" + out
    if rc is None or rc != 0:
        return path, found, ["%sgappa exited with %s: %s" % (what, rc, body.strip())], dt
    in_results, n = False, 0
    for line in body.splitlines():
        if line.startswith("Results"):
            in_results = True
            continue
        if not in_results:
            if line.strip() and not any(b.match(line.strip()) for b in GAPPA_BENIGN):
                problems.append("%sgappa: %s" % (what, line.strip()))
            continue
        r = RESULT.match(line)
        if not r:
            if line.strip():
                problems.append("%sgappa: unexpected line %r" % (what, line))
            continue
        lo, hi = exact(r.group(2)), exact(r.group(3))
        if lo is None or hi is None:
            problems.append("%sgappa: cannot read %r" % (what, line))
            continue
        # One name without an expression: the largest interval printed;
        # otherwise the name whose expression Gappa printed.
        n += 1
        if names[0][1] is None:
            name = names[0][0]
        else:
            key = re.sub(r"\s+", "", r.group(1))
            hits = [nm for nm, ex in names if re.sub(r"\s+", "", ex) == key]
            if not hits:
                problems.append("%sgappa printed %r, which no `# bound: NAME = EXPR` names" % (what, r.group(1)))
                continue
            name = hits[0]
        mag = max(abs(lo), abs(hi))
        found[name] = max(found.get(name, mag), mag)
    if n == 0:
        problems.append("%sgappa printed no interval (the goal needs `in ?`)" % what)
    for nm, ex in names:
        if ex is not None and nm not in found:
            problems.append("%sgappa printed no interval for %s (%s)" % (what, nm, ex))
    return path, found, problems, dt

# The generated parts (the table rows the scripts' cases and Sollya's
# expansions use) must match the tables: every gen_*.py, run into a scratch
# directory, must reproduce the committed files.
import tempfile
for fn in sorted(os.listdir(proofs)):
    if not (fn.startswith("gen_") and fn.endswith(".py")):
        continue
    with tempfile.TemporaryDirectory() as tmp:
        p = subprocess.run([sys.executable, os.path.join(proofs, fn), "--out", tmp],
                           capture_output=True, text=True)
        if p.returncode != 0:
            fail("math/elementary/proofs/%s failed: %s" % (fn, (p.stderr or p.stdout).strip()))
            continue
        for out in sorted(os.listdir(tmp)):
            with open(os.path.join(tmp, out)) as a:
                fresh = a.read()
            committed = os.path.join(proofs, out)
            old = open(committed).read() if os.path.exists(committed) else None
            if fresh != old:
                fail("math/elementary/proofs/%s differs from what %s makes of the tables: run "
                     "python3 math/elementary/proofs/%s" % (out, fn, fn))

t_start = time.monotonic()
jobs = []
if not os.path.isdir(proofs):
    print("check-proofs: no directory %s" % proofs)
    sys.exit(1)
nscripts = 0
for fn in sorted(os.listdir(proofs)):
    p = os.path.join(proofs, fn)
    if fn.endswith(".sollya"):
        nscripts += 1
        jobs.append((sollya_job, (p,)))
    elif fn.endswith(".g"):
        nscripts += 1
        names = gappa_names(p)
        if not names:
            fail("%s: first line must be `# bound: NAME` (or lines `# bound: NAME = EXPR`)" % os.path.relpath(p, root))
            continue
        with open(p) as f:
            cases = gappa_cases(f.read())
        for ci, script in enumerate(cases):
            jobs.append((gappa_case, (p, ci, len(cases), script, names)))
bounds, origin = {}, {}
rows, used = [], set()
per_file, problems_of = {}, {}
# The slowest first, so that two workers finish together.
jobs.sort(key=lambda j: j[0] is not gappa_case)
with concurrent.futures.ThreadPoolExecutor(max_workers=int(os.environ.get("KALU7_JOBS", "2"))) as pool:
    for path, found, problems, dt in pool.map(lambda j: j[0](*j[1]), jobs):
        acc = per_file.setdefault(path, {})
        for k, v in found.items():
            acc[k] = max(acc.get(k, v), v)
        problems_of.setdefault(path, []).extend(problems)
for path in sorted(per_file):
    rel = os.path.relpath(path, root)
    for pr in problems_of[path]:
        fail("%s: %s" % (rel, pr))
    if problems_of[path]:
        continue  # a failed case leaves the file's bounds unproved
    for k, v in per_file[path].items():
        if k in bounds:
            fail("bound %s proved by both %s and %s" % (k, origin[k], rel))
        bounds[k] = v
        origin[k] = rel
t_tools = time.monotonic() - t_start

# ------------------------------------------------------- the code's constants
CONST = re.compile(r"constexpr\s+(?:double|float)\s+([A-Za-z_]\w*)\s*=\s*([-+]?0[xX][0-9a-fA-F.]+[pP][-+]?\d+[fFlL]?)\s*;")
consts = {}  # name -> [(file, value)]
for fn in sorted(os.listdir(srcdir)):
    if not (fn.endswith(".h") or fn.endswith(".cpp")):
        continue
    with open(os.path.join(srcdir, fn)) as f:
        for m in CONST.finditer(f.read()):
            consts.setdefault(m.group(1), []).append((fn, exact(m.group(2))))

def constant(ref):
    if ":" in ref:
        fn, name = ref.split(":", 1)
        hits = [v for (f, v) in consts.get(name, []) if f == fn]
        if not hits:
            return None, "no hex-float constexpr %s in math/elementary/%s" % (name, fn)
        if len(hits) > 1:
            return None, "%s is defined more than once in %s" % (name, fn)
        return hits[0], None
    hits = consts.get(ref, [])
    if not hits:
        return None, "no hex-float constexpr %s in math/elementary/*.{h,cpp}" % ref
    if len(hits) > 1:
        return None, "%s is defined in %s: name the file (FILE:%s)" % (ref, ", ".join(f for f, _ in hits), ref)
    return hits[0][1], None

# ------------------------------------------- the hypotheses of the scripts
# A script may take another's result as a hypothesis (a polynomial's error
# from Sollya in Gappa, say), declared in a comment line
#     # assumes: NAME <= VALUE
# with VALUE the number its hypothesis uses: checked against the proof here.
for fn in sorted(os.listdir(proofs)):
    if not (fn.endswith(".g") or fn.endswith(".sollya")):
        continue
    with open(os.path.join(proofs, fn)) as f:
        for line in f:
            m = re.match(r"^#\s*assumes:\s*(\S+)\s*<=\s*(\S+)\s*$", line)
            if not m:
                continue
            name, v = m.group(1), exact(m.group(2))
            if v is None:
                fail("%s: cannot read %r" % (fn, line.strip()))
            elif name not in bounds:
                fail("%s assumes %s, which no script proves" % (fn, name))
            elif bounds[name] > v:
                fail("%s assumes %s <= %s, but the proved bound is 2^%.3f" % (fn, name, m.group(2), log2(bounds[name])))
            else:
                used.add(name)

# --------------------------------------------------------------- the manifest
def split_top(text, sep):
    """text split at sep outside parentheses."""
    parts, depth, cur = [], 0, ""
    for ch in text:
        depth += (ch == "(") - (ch == ")")
        if ch == sep and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += ch
    parts.append(cur)
    return [p.strip() for p in parts]

def value(expr, where):
    """The exact value of a sum of parts; (value, ok)."""
    total, ok = Fraction(0), True
    for part in split_top(expr, "+"):
        if part.startswith("max(") and part.endswith(")"):
            vals = [value(a, where) for a in split_top(part[4:-1], ",")]
            ok = ok and all(o for _, o in vals)
            total += max(v for v, _ in vals)
            continue
        if part.startswith("lit:"):
            v = exact(part[4:])
            if v is None or v < 0:
                fail("%s: %r is not a nonnegative hex float" % (where, part))
                ok = False
                continue
            total += v
            continue
        scale, name = Fraction(1), part
        if "*" in part:
            sc, name = (x.strip() for x in part.split("*", 1))
            scale = exact(sc)
            if scale is None or scale < 0:
                fail("%s: bad factor in %r" % (where, part))
                ok = False
                continue
        if name not in bounds:
            fail("%s: no script proves a bound named %s" % (where, name))
            ok = False
            continue
        used.add(name)
        total += scale * bounds[name]
    return total, ok

manifest = os.path.join(proofs, "bounds.txt")
if not os.path.exists(manifest):
    fail("math/elementary/proofs/bounds.txt is missing")
else:
    with open(manifest) as f:
        for no, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            where = "bounds.txt:%d" % no
            if not line:
                continue
            if "<=" not in line:
                fail("%s: expected `CONSTANT <= part + ...`" % where)
                continue
            lhs, rhs = (s.strip() for s in line.split("<=", 1))
            code, why = constant(lhs)
            if why:
                fail("%s: %s" % (where, why))
            total, ok = value(rhs, where)
            if code is not None and ok:
                rows.append((lhs, total, code, where))
                if total > code:
                    fail("%s: %s = %s (2^%.3f) is below the proved sum %s (2^%.3f)"
                         % (where, lhs, float(code).hex(), log2(code), float(total).hex(), log2(total)))

print("%-38s %14s %14s %8s" % ("constant", "proved", "code", "margin"))
for name, total, code, _ in rows:
    margin = log2(code) - log2(total)
    print("%-38s %14s %14s %8s" % (name, "2^%.3f" % log2(total), "2^%.3f" % log2(code),
                                   "%.2f b" % margin if total > 0 else "inf"))
unused = sorted(set(bounds) - used)
if listing:
    print()
    for k in sorted(bounds):
        print("  %-36s 2^%8.3f  %s" % (k, log2(bounds[k]), origin[k]))
if unused:
    print("(proved but unused: %s)" % ", ".join(unused))
print("%d scripts (%d runs) in %.1f s" % (nscripts, len(jobs), t_tools))
if errors:
    print()
    for e in errors:
        print("FAILED: " + e)
    sys.exit(1)
print("all %d bounds hold" % len(rows))
PY
