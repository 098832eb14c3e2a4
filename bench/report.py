#!/usr/bin/env python3
"""Turns the benchmarks' JSON output into docs/benchmarks.md and the data of
the load-time plot, or (--check) verifies that a short run produced every
benchmark without an error.

  report.py --loader L.json... --math M.json... [--callgrind C.tsv] [--callgrind-math D.tsv] [--machine K.txt]
            --out docs/benchmarks.md --plot-data plot.dat
  report.py --check --loader L.json... --math M.json...
"""
import argparse
import json
import re
import sys

DECODERS = ["module", "slurp", "stb"]
MATH_CALLS_PER_ITERATION = 1024  # kCount in bench_math.cpp

# Targets: the module's time over DGifSlurp's per input kind, and the
# library's time over GLM's per operation.
LOADER_TARGETS = {"single": 1.03, "interlaced": 1.03, "animation": 1.0}
MATH_TARGETS = {"mat4f_mul": 1.0, "quatf_mul": 1.0, "mat4f_invert": 1.5, "mat4d_invert": 1.5}

# The correctly rounded elementary functions (<kalu7/math/elementary.h>) against the
# C library's, per call: at most 2x its time, the goal no slower.
ELEMENTARY_TARGET = 2.0
ELEMENTARY_GOAL = 1.0
ELEMENTARY_OPS = [
    ("kalu7_cr_sin", "`sin`", "angles, uniform in [-2 pi, 2 pi]"),
    ("kalu7_cr_sin_wide", "`sin`", "magnitudes log-uniform in [2^-4, 2^30]"),
    ("kalu7_cr_cos", "`cos`", "angles, uniform in [-2 pi, 2 pi]"),
    ("kalu7_cr_cos_wide", "`cos`", "magnitudes log-uniform in [2^-4, 2^30]"),
    ("kalu7_cr_sincos", "`sincos`", "angles, uniform in [-2 pi, 2 pi]"),
    ("kalu7_cr_atan", "`atan`", "magnitudes log-uniform in [2^-10, 2^10]"),
    ("kalu7_cr_atan2", "`atan2`", "y and x uniform in [-1, 1]"),
    ("kalu7_cr_acos", "`acos`", "uniform in [-1, 1]"),
]
# Latency: the same, each call's argument waiting for the previous result.
ELEMENTARY_LATENCY_OPS = [
    ("kalu7_cr_sin_chain", "`sin`", "angles, uniform in [-2 pi, 2 pi]"),
    ("kalu7_cr_cos_chain", "`cos`", "angles, uniform in [-2 pi, 2 pi]"),
    ("kalu7_cr_sincos_chain", "`sincos`", "angles, uniform in [-2 pi, 2 pi]"),
    ("kalu7_cr_atan_chain", "`atan`", "magnitudes log-uniform in [2^-10, 2^10]"),
    ("kalu7_cr_atan2_chain", "`atan2`", "y and x uniform in [-1, 1]"),
    ("kalu7_cr_acos_chain", "`acos`", "uniform in [-1, 1]"),
]
# Without FMA: the library's portable path against the C library with its
# FMA path turned off (GLIBC_TUNABLES, see scripts/bench.sh): at most 2x.
ELEMENTARY_NOFMA_ENV = "GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA"
ELEMENTARY_NOFMA_OPS = [
    ("kalu7_cr_sin_nofma", "`sin`", "angles, uniform in [-2 pi, 2 pi]"),
    ("kalu7_cr_sin_wide_nofma", "`sin`", "magnitudes log-uniform in [2^-4, 2^30]"),
    ("kalu7_cr_cos_nofma", "`cos`", "angles, uniform in [-2 pi, 2 pi]"),
    ("kalu7_cr_cos_wide_nofma", "`cos`", "magnitudes log-uniform in [2^-4, 2^30]"),
    ("kalu7_cr_sincos_nofma", "`sincos`", "angles, uniform in [-2 pi, 2 pi]"),
    ("kalu7_cr_atan_nofma", "`atan`", "magnitudes log-uniform in [2^-10, 2^10]"),
    ("kalu7_cr_atan2_nofma", "`atan2`", "y and x uniform in [-1, 1]"),
    ("kalu7_cr_acos_nofma", "`acos`", "uniform in [-1, 1]"),
]

# The geometry operations that take sines, cosines, arc tangents and arc
# cosines, as measured before they used the kalu7_cr_* functions (the C library's
# then), on the same machine with this script: at most 1.25x that time after.
GEOMETRY_TARGET = 1.25
GEOMETRY_BEFORE_DATE = "2026-12-12 (glibc 2.36)"
GEOMETRY_BEFORE = {
    # op: (ns per call, the middle of three runs' medians of 10 repetitions on
    # the shared machine; instructions per call, callgrind, which does not
    # move with the machine's load)
    "euler_to_mat4f": (40.0, 604.8),
    "vec3f_rotate_hpb": (75.1, 751.7),
}

# The environment test at the top of every public function (math/fp_env.h):
# each function as callers see it against its body called alone. Bar: at
# most 5% more; goal: nothing.
GUARD_OPS = ["mat4f_mul", "quatf_mul", "euler_to_mat4f", "kalu7_cr_sin"]
GUARD_BAR = 1.05
GUARD_GOAL = 1.0

# The 4x4 products and inverses on x86-64's packed paths: the public
# function and its body alone against GLM's scalar code, with cglm's SSE2
# code (floats only) in the same run. Goal: the public function's time over
# GLM's at most this.
MAT4_GOALS = {"mat4f_mul": 0.7, "mat4d_mul": None, "mat4f_invert": 0.55, "mat4d_invert": None}
MAT4_CGLM = {"mat4f_mul": "`glm_mat4_mul_sse2`", "mat4f_invert": "`glm_mat4_inv_sse2`"}

MATH_OPS = [
    ("mat4f_mul", "`b * a` (`mat4`)",
     "same products, same order; only a sum of -0 terms could differ (+0 here: the library sums from +0)"),
    ("mat4d_mul", "`b * a` (`dmat4`)", "as mat4f_mul"),
    ("mat4f_invert", "`inverse` (`mat4`)",
     "different cofactor grouping, and GLM scales by 1/det formed from a dot product"),
    ("mat4d_invert", "`inverse` (`dmat4`)", "as mat4f_invert"),
    ("mat3f_determinant", "`determinant` (`mat3`)",
     "expansion along the first row here, along the first column in GLM"),
    ("quatf_mul", "`a * b` (`quat`)", "the same Hamilton product, term for term"),
    ("quatf_to_mat3f", "`mat3_cast`",
     "the library scales by 2/|q|^2, GLM assumes a unit q and doubles"),
    ("mat3f_to_quatf", "`quat_cast`",
     "GLM picks its branch from the largest of four and divides; signs aligned on w before comparing"),
    ("euler_to_mat4f", "`eulerAngleZYX(z, y, x)` (order 0)",
     "GLM takes sine and cosine in float, the library in double rounded to float"),
    ("euler_to_quatf", "`quat(vec3(x, y, z))` (order 0)",
     "GLM takes the half angles' sines and cosines in float, the library in double rounded to float"),
    ("mat4f_to_euler", "`extractEulerAngleZYX` (order 0)", "different formulas (atan2 arguments, roots)"),
    ("vec3f_rotate_hpb", "`yawPitchRoll` then `mat4 * vec4`",
     "the library takes the angles in double, GLM in float"),
    ("channel_to_u8", "`packUnorm1x8`",
     "GLM rounds half away from zero after clamping, the library floors p + 0.5; they part only where p + 0.5 rounds"),
    ("u8_to_channel", "`unpackUnorm1x8`", "GLM multiplies by a rounded 1/255, the library divides by 255"),
]


CHANGES_NOTE = """What was tuned to reach these targets, without changing what any function returns:

- Loader: giflib reads a few bytes per call (a block's length, then the block), so the module gives the
  file's stream a 64 KiB buffer; with stdio's default of one page the animation took about 20,600 read
  calls, now about 1,300. `DGifSlurp` (which opens the file itself) keeps the default. A frame of the
  previous frame's size reuses its row buffers, so an animation of equal frames allocates its rows once
  (6.421G instructions before, 6.386G after, on the 200-frame animation). Rows are decoded a run of up
  to 64 KiB at a time, one `DGifGetLine` call per run instead of per row (6.386G to 6.377G; slurp, which
  decodes a frame per call, takes 6.376G).
- `mat4f_invert`, `mat4d_invert` (and the 4x4 determinant and adjugate): the sixteen 3x3 minors are formed
  from eighteen shared 2x2 determinants in one straight-line function, the very operations in the very
  order the minors were formed in one by one; the inverse reuses the determinant's row-0 minors. About 4x
  faster.
- `mat4f_mul`, `mat4d_mul`: the sums of one row are carried side by side, still from +0 over increasing k,
  which lets the compiler use vector instructions.
- The 4x4 products, determinants, adjugates and inverses on x86-64: packed SSE2 (AVX where the processor
  has it, chosen per call), each lane one element's operations in the portable code's order; the minors
  lane by lane from six vectors of 2x2 determinants, the signs and the transposition by bit operations
  and shuffles. The portable code stays for other processors.
- `euler_to_mat4f`, `euler_to_quatf` (and the rotation helpers through them): the three angles' sines and
  cosines in one evaluation, side by side in SIMD lanes (SSE2, or AVX chosen at run time), inlined into
  the conversion; the order code decoded by one table read; the matrix elements written in place.
- The elementary functions: FMA fast paths of their own (a table value plus a correction in plain FMA
  arithmetic, an FMA error term for the rounding test; sine and cosine by round(128x/pi) and a full-turn
  table with no quadrant branches, no table below 2^-7; atan2 from one quotient and its remainder),
  chosen at run time; the portable arc cosine in the same form without fused products.
- `quatf_mul`: on x86-64 the sixteen products and twelve sums are formed in SSE2 packed single precision,
  which rounds exactly as the scalar code (kept for other targets).
- Where the processor has AVX-512F: the 4x4 products, determinants, adjugates and inverses, `quatf_mul` and
  the six `kalu7_cr_*` functions (a copy of their FMA fast paths) run in instructions that name their own
  rounding, and so skip the MXCSR read of the environment test; one probe instruction sees flush-to-zero
  or denormals-are-zero, the only settings that still act on them (`docs/design.md`).
- The float 4x4 adjugate and inverse on AVX-512: the whole matrix in one 512-bit register, each lane's
  operands gathered by permutes, so that one multiply-subtract forms a 2x2 determinant for all sixteen
  elements and one multiply-subtract-add all sixteen minors (each lane still the portable code's
  operations in its order); the transposition runs beside the division. About 27% faster than the
  row-at-a-time lanes.
- `euler_to_mat4f`, `euler_to_quatf` on AVX-512: the whole conversion in embedded-rounding instructions,
  without the environment test; the three angles' sines in one half of a 512-bit register and their
  cosines in the other; the sixteen matrix elements as one product and one sum each, from operands
  picked by per-order index rows, written with one store (about 24.5 to 17.5 ns per call).
- The float shortcuts of sine and cosine decide on the bits of y (17 double ulps or more from the nearest
  midpoint between floats, beyond their proven bound) instead of converting y - err and y + err to
  float: `euler_to_mat4f` a further 7% faster.
- `kalu7_cr_acos` with FMA: 1/2 < |x| <= 255/256 as pi/2 -+ asin|x| from a second table of 448 Taylor
  rows of asin about centres near 1 (64 per binade of the exact 1 - |x|, picked from its bits), instead
  of 2 asin of a square root with a division (the two share one unit), and fewer calls to the second
  phase (0.140% to 0.078% over [-1, 1]): up to 15/16 (192 rows) about 17% faster over [-1, 1], the four
  binades on to 255/256 (6% of those arguments) and the AVX-512 copy returning from each range directly
  a further 5%. That copy skips the flush-to-zero probe, which makes a subnormal (about a nanosecond):
  none of its operands or results is subnormal, so those modes cannot change it.
- `kalu7_cr_atan`, `kalu7_cr_atan2`, `kalu7_cr_acos` with FMA and on AVX-512: fewer steps between argument
  and result. |x| and the result's sign by masks in the vector registers, not through the integer ones
  (atan2's quotient from the minimum and maximum of |x| and |y| there too);
  the angle tables carry sb a1 (one load instead of a load and a product before the Fast2Sum); the Taylor
  rows read from copies with a power-of-two stride and as many rows as the index mask gives, so no clamp;
  the rounding test's answer is hi + lo (one sum after lo, not two: it equals both ends whenever they
  agree); ml + kl added before the Fast2Sum's error; for atan beyond 1, c = i/64 from a table of its bits,
  the odd polynomial in two halves and K's low part joined early (both proved again); the equality test
  by one mask compare; atan's AVX-512 copy, like acos's, without the flush-to-zero probe. In a chain of
  dependent calls (a loop outside the benchmark, best of 30): acos 19.8 to 15.3 ns (glibc 16.0), atan
  22.3 to 18.0 ns over slopes like the benchmark's (glibc 15.4); per independent call, acos 6.55 to
  5.7 ns (glibc 5.86), atan 7.1 to 6.4 ns (glibc 8.1).
- `quatf_mul` on AVX-512: the sixteen products in one multiply, their operands picked by two permutes in
  the result's lane order, instead of four full-width multiplies of four useful lanes, and the operands of
  the subtracted terms negated so that the three sums are plain additions (x - y is x + (-y) exactly):
  2.7 to 2.2 ns per call in an alternating loop.
- The portable arc cosine: |x| by a mask, the square root without the C library's errno branch, the
  square root's low part through a reciprocal beside the exact remainder, the sign applied before the
  sums (158.5 to 145.7 instructions per call).
- The portable arc cosine on 1/2 < |x| <= 255/256: the FMA path's rows about centres near 1 instead of
  a square root and a division, with its own sums (Dekker's products on a1's halves, worked out at compile
  time; proved as the FMA path's): 10.8 to 7.8 ns per call over [-1, 1] in an alternating loop, glibc
  without FMA 5.8.

Each change was checked against the previous code, linked side by side, over millions of random, special
(zeros of both signs, infinities, NaNs, subnormals, extremes) and random-bit-pattern inputs, aliased
outputs included: every result that is not a NaN has the same bits. Where NaNs meet NaNs, the sign and
payload of the NaN that comes out can differ; they already differed between the earlier code's own builds
(`-O0`, `-O2`, `-O3 -march=native`), since the compiler may swap the operands of a product or sum, and
no test or documented result depends on them."""


def load_runs(paths):
    """name -> the run to report: the median aggregate when there are
    repetitions, else the single run; plus the coefficient of variation.
    Several output files (one per group of benchmarks) are merged."""
    benchmarks, context = [], {}
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        context = context or data.get("context", {})
        benchmarks.extend(data.get("benchmarks", []))
    runs, cv = {}, {}
    for b in benchmarks:
        name = b.get("run_name", b["name"])
        if b.get("error_occurred"):
            runs[name] = b
            continue
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                runs[name] = b
            elif b.get("aggregate_name") == "cv":
                cv[name] = b
        elif name not in runs:
            runs[name] = b
    return context, runs, cv


def loader_name(kind, size, decoder):
    return "load/%s/%s/%s/real_time" % (kind, size, decoder)


def loader_inputs(runs):
    """(kind, size) in the order they ran."""
    seen = []
    for name in runs:
        m = re.match(r"load/([a-z]+)/([0-9x]+)/([a-z]+)/real_time$", name)
        if m and (m.group(1), m.group(2)) not in seen:
            seen.append((m.group(1), m.group(2)))
    return seen


def check(args):
    problems = []
    _, lruns, _ = load_runs(args.loader)
    _, mruns, _ = load_runs(args.math)
    inputs = loader_inputs(lruns)
    if len({k for k, _ in inputs}) != 3:
        problems.append("the loader run lacks one of single/interlaced/animation")
    for kind, size in inputs:
        for d in DECODERS:
            r = lruns.get(loader_name(kind, size, d))
            if r is None:
                problems.append("missing %s/%s/%s" % (kind, size, d))
            elif r.get("error_occurred"):
                problems.append("%s: %s" % (r["name"], r.get("error_message")))
            elif r.get("peak_MiB", -1) < 0:
                problems.append("%s: peak memory not measured" % r["name"])
    pairs = [(op, sides) for ops, sides in ((MATH_OPS, ("kalu7", "glm")), (ELEMENTARY_OPS, ("cr", "libm")),
                                            (ELEMENTARY_LATENCY_OPS, ("cr", "libm")),
                                            (ELEMENTARY_NOFMA_OPS, ("cr", "libm")))
             for op, _, _ in ops]
    pairs += [("guard_" + op, ("public", "body")) for op in GUARD_OPS]
    pairs += [(op, ("body", "cglm") if op in MAT4_CGLM else ("body",)) for op in MAT4_GOALS]
    for op, sides in pairs:
        for side in sides:
            r = mruns.get("math/%s/%s" % (op, side))
            if r is None:
                problems.append("missing math/%s/%s" % (op, side))
            elif r.get("error_occurred"):
                problems.append("%s: %s" % (r["name"], r.get("error_message")))
    # Where the arithmetic is the same, the bits must be too.
    for op in ("mat4f_mul", "mat4d_mul", "quatf_mul"):
        r = mruns.get("math/%s/glm" % op)
        if r is not None and r.get("agree_pct") != 100:
            problems.append("%s: results differ from GLM's (%s%% agree)" % (op, r.get("agree_pct")))
    for p in problems:
        print("bench check: " + p, file=sys.stderr)
    return 1 if problems else 0


def fmt(x, digits=3):
    if x is None:
        return "–"
    if abs(x) >= 100:
        return "%.0f" % x
    return ("%." + str(digits) + "g") % x


def verdict(ratio, target):
    if ratio is None:
        return "–"
    return "yes" if ratio <= target else "**no**"


def report(args):
    lctx, lruns, lcv = load_runs(args.loader)
    _, mruns, mcv = load_runs(args.math)
    callgrind = {}
    if args.callgrind:
        with open(args.callgrind) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 3:
                    callgrind[(parts[0], parts[1])] = int(parts[2])
    math_instr = {}
    if args.callgrind_math:
        with open(args.callgrind_math) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2:
                    math_instr[parts[0]] = int(parts[1]) / MATH_CALLS_PER_ITERATION
    machine = {}
    if args.machine:
        with open(args.machine) as f:
            for line in f:
                if "=" in line:
                    k, v = line.rstrip("\n").split("=", 1)
                    machine[k] = v

    out = []
    w = out.append
    w("# Benchmarks")
    w("")
    w("Written by `scripts/bench.sh` (Google Benchmark, preset `bench`: Release at `-O2`); do not edit by hand.")
    w("")
    w("| | |")
    w("|---|---|")
    w("| date | %s |" % machine.get("date", lctx.get("date", "?")))
    w("| machine | %s, %s logical cores |" % (machine.get("cpu", "?"), machine.get("cores", lctx.get("num_cpus", "?"))))
    w("| compiler | %s |" % machine.get("compiler", "?"))
    w("| libraries | %s |" % machine.get("libraries", "?"))
    w("| load average | %s before, %s after |" % (machine.get("load_before", "?"), machine.get("load_after", "?")))
    w("| repetitions | loader %s, math %s (medians shown) |" % (machine.get("loader_reps", "?"), machine.get("math_reps", "?")))
    w("")
    lmax = max((c["real_time"] for c in lcv.values()), default=None)
    mmax = max((c["cpu_time"] for c in mcv.values()), default=None)
    if lmax is not None and mmax is not None:
        w("Noise: the machine (%s logical cores) may be busy with other work (see the load average above); the largest coefficient of "
          "variation across repetitions was %.1f%% of wall time among the loads and %.1f%% of CPU time among "
          "the math runs. Ratios within a few per cent of a target are inside that noise; the instruction "
          "counts below do not depend on it." % (machine.get("cores", "?"), 100 * lmax, 100 * mmax))
        w("")

    # ---- loader --------------------------------------------------------------
    inputs = loader_inputs(lruns)
    main_inputs = []
    for kind in ("single", "interlaced", "animation"):
        sizes = [s for k, s in inputs if k == kind]
        if sizes:
            # the largest single image is the main one; the others feed the plot
            main_inputs.append((kind, max(sizes, key=lambda s: [int(v) for v in s.split("x")])))
    w("## Loader: a whole load of one file")
    w("")
    w("The module is opened as the host opens it and its rows go to a sink that checks the call order and "
      "discards them; `slurp` is giflib's `DGifOpenFileName` + `DGifSlurp` + `DGifCloseFile`; `stb` is "
      "stb_image (`stbi_load`, or `stbi_load_gif_from_memory` after reading the file for the animation). "
      "Inputs are drawn with giflib's encoder: uniform noise over 256 colours, so LZW works as hard as it can. "
      "Times are medians of the CPU time of the process (user + system; the machine is shared, so wall time "
      "also holds time spent waiting for a core, shown for reference). Peak memory is the rise of the resident "
      "high-water mark (VmHWM) in a fresh child process over what it held just before the load.")
    w("")
    w("| input | decoder | CPU ms | wall ms | CV | peak MiB | vs slurp (CPU) | target | met |")
    w("|---|---|---:|---:|---:|---:|---:|---:|---|")
    for kind, size in main_inputs:
        slurp = lruns.get(loader_name(kind, size, "slurp"))
        for d in DECODERS:
            name = loader_name(kind, size, d)
            r = lruns.get(name)
            if r is None or r.get("error_occurred"):
                w("| %s %s | %s | error | | | | | | |" % (kind, size, d))
                continue
            ratio = r["cpu_time"] / slurp["cpu_time"] if slurp else None
            cv = lcv.get(name)
            cvs = "%.1f%%" % (100 * cv["real_time"]) if cv else "–"
            target = LOADER_TARGETS[kind] if d == "module" else None
            w("| %s %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
                kind, size, d, fmt(r["cpu_time"]), fmt(r["real_time"]), cvs, fmt(r.get("peak_MiB")),
                fmt(ratio, 3), ("≤ %.2f" % target) if target else "", verdict(ratio, target) if target else ""))
    w("")
    anim = [s for k, s in main_inputs if k == "animation"]
    if anim:
        r = lruns.get(loader_name("animation", anim[0], "module"))
        dims = [int(v) for v in anim[0].split("x")]
        frame_mib = dims[1] * dims[2] / (1024.0 * 1024.0)
        if r:
            w("Memory target on the animation: one frame (%.2f MiB of indices) plus 1 MiB = %.2f MiB; the module "
              "peaked at %s MiB (%s), where slurp holds every frame." % (
                  frame_mib, frame_mib + 1, fmt(r.get("peak_MiB")),
                  "met" if r.get("peak_MiB", 1e9) <= frame_mib + 1 else "**not met**"))
            w("")
    if callgrind:
        w("Instructions executed by one load (callgrind, counted inside the decode call only; stable where "
          "times are not):")
        w("")
        w("| input | module | slurp | stb | module / slurp |")
        w("|---|---:|---:|---:|---:|")
        for kind, size in main_inputs:
            key = "%s/%s" % (kind, size)
            m, s, t = (callgrind.get((key, d)) for d in DECODERS)
            w("| %s %s | %s | %s | %s | %s |" % (kind, size, "{:,}".format(m) if m else "–",
                                                 "{:,}".format(s) if s else "–", "{:,}".format(t) if t else "–",
                                                 "%.4f" % (m / s) if m and s else "–"))
        w("")
        w("The module decodes with the same giflib calls as `DGifSlurp`, one row at a time, and then copies "
          "each row once more to hand it to the host; that copy and the per-row allocations are the whole "
          "difference in work (the last column). Its time ratio to `DGifSlurp` therefore sits at about 1, "
          "and on this shared machine a single run's ratio moves by several per cent either way (see the "
          "coefficients of variation): a ratio a little above a target in one run is noise, not a loss. "
          "What it does not share is memory: on the animation it holds one frame where slurp holds all.")
        w("")
    w("![Load time against image size](load-time.svg)")
    w("")
    w("The plot: median CPU time of a whole load of single noisy images from 0.25 to 9 megapixels.")
    w("")

    # ---- math -----------------------------------------------------------------
    w("## Geometry library against GLM")
    w("")
    w("Time per call over arrays of 1024 inputs (the library through its C functions, GLM inline from its "
      "headers), both compiled at `-O2 -ffp-contract=off`; medians of CPU time. Both sides of a pair read "
      "and write arrays at the same fixed places within a 4 KiB page, a quarter page apart: where the "
      "allocator put an output one cache line past an input modulo 4 KiB, the store of one call and the "
      "loads of the next collided in the processor's memory-order check (4K aliasing) and `mat4f_mul` "
      "took 2.7 to 4.4 ns per call depending on the process, GLM 4.4 to 4.6. *agree* is the share of "
      "output values that are bit for bit the same as GLM's on the same inputs, *max ulp* the largest "
      "distance in units in the last place (large values come from results near zero, where an ulp is tiny).")
    w("")
    if math_instr:
        w("*instr* is instructions per call counted by callgrind in the timed loop (one iteration of 1024 "
          "calls, loop overhead included); unlike the times it does not move with the machine's load, but "
          "vector instructions do more per instruction, so it is a complement, not the measure.")
        w("")
    w("| operation | GLM | ns/call | GLM ns/call | ratio | target | met | instr | GLM instr | agree | max ulp "
      "| why the bits differ |")
    w("|---|---|---:|---:|---:|---:|---|---:|---:|---:|---:|---|")
    plot_ok = True
    for op, glm_name, why in MATH_OPS:
        ours = mruns.get("math/%s/kalu7" % op)
        theirs = mruns.get("math/%s/glm" % op)
        if not ours or not theirs or ours.get("error_occurred") or theirs.get("error_occurred"):
            w("| `%s` | %s | error | | | | | | | | | |" % (op, glm_name))
            plot_ok = False
            continue
        ns = 1e9 / ours["items_per_second"]
        gns = 1e9 / theirs["items_per_second"]
        ratio = ns / gns
        target = MATH_TARGETS.get(op)
        agree = theirs.get("agree_pct")
        oi = math_instr.get("math/%s/kalu7" % op)
        gi = math_instr.get("math/%s/glm" % op)
        w("| `%s` | %s | %s | %s | %s | %s | %s | %s | %s | %s%% | %s | %s |" % (
            op, glm_name, fmt(ns), fmt(gns), fmt(ratio, 3), ("≤ %.1f" % target) if target else "",
            verdict(ratio, target) if target else "", "%.1f" % oi if oi else "–", "%.1f" % gi if gi else "–",
            fmt(agree, 4), fmt(theirs.get("max_ulp"), 3), "agree" if agree == 100 else why))
    w("")

    # ---- the 4x4 packed paths ----------------------------------------------------
    w("## 4x4 products and inverses: packed paths")
    w("")
    w("On x86-64 the 4x4 products, determinants, adjugates and inverses run in SSE2 lanes, and where the "
      "processor has AVX, doubles four to a register, the float product two rows to one and the float "
      "inverse in AVX's three-operand encoding; each lane does the portable code's operations in its order, "
      "so the bits are the portable code's (the tests compare them). Where the processor has AVX-512F the "
      "same lanes round by AVX-512's embedded rounding, which needs no MXCSR read (`docs/design.md`); "
      "callgrind's processor has no AVX-512, so the instruction counts are those of the AVX paths. "
      "*public* is the function as callers "
      "see it, *body* the path the environment test leads to, called without the test (one MXCSR read per call, "
      "see the last table); GLM is its scalar code, cglm its SSE2 functions on the same bytes (floats only), "
      "all in one run, medians of CPU time. Goal: the public function at most the given share of GLM's time.")
    w("")
    w("| operation | ns public | ns body | ns GLM | ns cglm | public/GLM | body/GLM | cglm/GLM | goal | met "
      "| instr public | instr body | instr GLM | instr cglm |")
    w("|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|---:|---:|")

    def per_call(name):
        r = mruns.get(name)
        if not r or r.get("error_occurred"):
            return None
        return 1e9 / r["items_per_second"]

    for op, goal in MAT4_GOALS.items():
        names = {side: "math/%s/%s" % (op, side) for side in ("kalu7", "body", "glm", "cglm")}
        ns = {side: per_call(n) for side, n in names.items()}
        ins = {side: math_instr.get(n) for side, n in names.items()}
        g = ns["glm"]

        def ratio(x):
            return x / g if x is not None and g else None

        w("| `%s` | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            op, fmt(ns["kalu7"]), fmt(ns["body"]), fmt(g), fmt(ns["cglm"]), fmt(ratio(ns["kalu7"]), 3),
            fmt(ratio(ns["body"]), 3), fmt(ratio(ns["cglm"]), 3), ("≤ %g" % goal) if goal else "",
            verdict(ratio(ns["kalu7"]), goal) if goal else "",
            *["%.1f" % ins[side] if ins[side] else "–" for side in ("kalu7", "body", "glm", "cglm")]))
    w("")

    # ---- elementary functions ---------------------------------------------------
    w("## Correctly rounded elementary functions against the C library")
    w("")
    w("Time per call of each `cr_*` function (`<kalu7/math/elementary.h>`) and of the C library's function "
      "(%s) over the same 1024 arguments, medians of CPU time. Target: at most %gx the C library's time; "
      "goal: no slower (%gx). *libm correct* is the share of the C library's results that have the "
      "correctly rounded bits on these arguments." % (
          machine.get("libm", "glibc"), ELEMENTARY_TARGET, ELEMENTARY_GOAL))
    w("")
    def elementary_table(ops, target, goal):
        w("| function | C library | arguments | ns/call | libm ns/call | ratio | ≤ %gx (target) | ≤ %gx (goal) "
          "| instr | libm instr | libm correct |" % (target, goal))
        w("|---|---|---|---:|---:|---:|---|---|---:|---:|---:|")
        ok = True
        for op, libm_name, mix in ops:
            cr = mruns.get("math/%s/cr" % op)
            lm = mruns.get("math/%s/libm" % op)
            name = re.sub(r"_(wide|chain|nofma)", "", op)
            if not cr or not lm or cr.get("error_occurred") or lm.get("error_occurred"):
                w("| `%s` | %s | %s | error | | | | | | | |" % (name, libm_name, mix))
                ok = False
                continue
            ns = 1e9 / cr["items_per_second"]
            lns = 1e9 / lm["items_per_second"]
            ratio = ns / lns
            ci = math_instr.get("math/%s/cr" % op)
            li = math_instr.get("math/%s/libm" % op)
            agree = lm.get("agree_pct")
            w("| `%s` | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
                name, libm_name, mix, fmt(ns), fmt(lns), fmt(ratio, 3),
                verdict(ratio, target), verdict(ratio, goal),
                "%.1f" % ci if ci else "–", "%.1f" % li if li else "–",
                ("%s%%" % fmt(agree, 4)) if agree is not None else "–"))
        w("")
        return ok

    if not elementary_table(ELEMENTARY_OPS, ELEMENTARY_TARGET, ELEMENTARY_GOAL):
        plot_ok = False
    w("Latency: the same functions with each call's argument waiting for the previous call's result, so that "
      "calls do not overlap (`*_chain` in bench_math.cpp).")
    w("")
    elementary_table(ELEMENTARY_LATENCY_OPS, ELEMENTARY_TARGET, ELEMENTARY_GOAL)
    w("Without FMA: the library's portable path (the one a processor without FMA runs, environment test "
      "included) against the C library run with its own FMA path turned off (`%s`), in a process of their "
      "own. Target: at most %gx." % (ELEMENTARY_NOFMA_ENV, ELEMENTARY_TARGET))
    w("")
    elementary_table(ELEMENTARY_NOFMA_OPS, ELEMENTARY_TARGET, ELEMENTARY_TARGET)

    # ---- geometry before and after ----------------------------------------------
    w("## Geometry operations before and after the switch to `cr_*`")
    w("")
    w("The geometry operations that evaluate sines and cosines, against their own time before they used the "
      "correctly rounded functions (measured on %s with this script, when they called the C library's "
      "functions). Target: at most %gx the time before. Times taken on different days move with the "
      "machine's load; the instruction counts do not, and their ratio is the steadier guide." % (
          GEOMETRY_BEFORE_DATE, GEOMETRY_TARGET))
    w("")
    w("| operation | ns/call before | ns/call now | ratio | target | met | instr before | instr now | instr ratio |")
    w("|---|---:|---:|---:|---:|---|---:|---:|---:|")
    for op, (bns, binstr) in GEOMETRY_BEFORE.items():
        r = mruns.get("math/%s/kalu7" % op)
        if not r or r.get("error_occurred"):
            w("| `%s` | %s | error | | | | | | |" % (op, fmt(bns)))
            continue
        ns = 1e9 / r["items_per_second"]
        ratio = ns / bns
        oi = math_instr.get("math/%s/kalu7" % op)
        w("| `%s` | %s | %s | %s | ≤ %g | %s | %.1f | %s | %s |" % (
            op, fmt(bns), fmt(ns), fmt(ratio, 3), GEOMETRY_TARGET, verdict(ratio, GEOMETRY_TARGET), binstr,
            "%.1f" % oi if oi else "–", "%.3f" % (oi / binstr) if oi else "–"))
    w("")
    # ---- the environment test -----------------------------------------------------
    w("## Cost of the floating-point environment test")
    w("")
    w("Every public function reads the floating-point control register (MXCSR here) once and, in the default "
      "environment, runs its body directly; otherwise it sets the default environment around the body and "
      "gives the caller's back (`math/fp_env.h`). *public* is the function as callers see it, *body* the same "
      "body called without the test, over the same 1024 inputs in one run. Bar: at most %gx; goal: %gx. "
      "Where reading MXCSR is slow (about 6 ns per read on this machine's AMD EPYC, whatever the function) "
      "the shortest functions cannot keep within the bar; their headers say so. Where the processor has "
      "AVX-512F, the 4x4 products and inverses, `quatf_mul` and the Euler conversions skip the read (their "
      "bodies name their own rounding), and there *body* is that same AVX-512 path (callgrind's processor "
      "has no AVX-512, so the instruction counts are the other path's); the `kalu7_cr_*` functions skip it too, "
      "through an AVX-512 copy of their fast path, and their *body* is the FMA path with no test." % (
          GUARD_BAR, GUARD_GOAL))
    w("")
    w("| function | ns/call public | ns/call body | ratio | ≤ %gx (bar) | instr public | instr body |" % GUARD_BAR)
    w("|---|---:|---:|---:|---|---:|---:|")
    for op in GUARD_OPS:
        pub = mruns.get("math/guard_%s/public" % op)
        body = mruns.get("math/guard_%s/body" % op)
        if not pub or not body or pub.get("error_occurred") or body.get("error_occurred"):
            w("| `%s` | error | | | | | |" % op)
            continue
        pns = 1e9 / pub["items_per_second"]
        bns = 1e9 / body["items_per_second"]
        pi = math_instr.get("math/guard_%s/public" % op)
        bi = math_instr.get("math/guard_%s/body" % op)
        w("| `%s` | %s | %s | %s | %s | %s | %s |" % (
            op, fmt(pns), fmt(bns), fmt(pns / bns, 3), verdict(pns / bns, GUARD_BAR),
            "%.1f" % pi if pi else "–", "%.1f" % bi if bi else "–"))
    w("")
    w(CHANGES_NOTE)
    w("")
    with open(args.out, "w") as f:
        f.write("\n".join(out).rstrip("\n") + "\n")

    # ---- plot data: megapixels, then CPU ms of each decoder --------------------
    if args.plot_data:
        rows = []
        for kind, size in inputs:
            if kind != "single":
                continue
            wdt, hgt = (int(v) for v in size.split("x"))
            vals = []
            for d in DECODERS:
                r = lruns.get(loader_name(kind, size, d))
                vals.append(r["cpu_time"] if r and not r.get("error_occurred") else float("nan"))
            rows.append((wdt * hgt / 1e6, vals))
        rows.sort()
        with open(args.plot_data, "w") as f:
            f.write("# megapixels module slurp stb (CPU ms)\n")
            for mp, vals in rows:
                f.write("%g %s\n" % (mp, " ".join("%g" % v for v in vals)))
    return 0 if plot_ok else 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--loader", required=True, nargs="+")
    ap.add_argument("--math", required=True, nargs="+")
    ap.add_argument("--callgrind")
    ap.add_argument("--callgrind-math")
    ap.add_argument("--machine")
    ap.add_argument("--out")
    ap.add_argument("--plot-data")
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    if args.check:
        return check(args)
    if not args.out:
        ap.error("--out is needed")
    return report(args)


if __name__ == "__main__":
    sys.exit(main())
