#!/usr/bin/env bash
# The platform stage: the geometry library and the platform check program
# (tests/platform/platform_bits) built with the project's CMake for other
# processors and compilers, run under qemu-user (statically linked) or node,
# and compared with the x86-64 GCC build made first:
#   - every line of its output (the elementary tables' results and one hash
#     per public operation) must be the same: 0 differences;
#   - the program itself checks the elementary tables against their expected
#     bits and reruns the workload in every rounding direction and, where the
#     processor has them, flush-to-zero, denormals-are-zero, default NaN and
#     unmasked exceptions (each must give the default's hashes and leave the
#     control register as set);
#   - platform_bits_contract, the same program on a copy of the library built
#     without -ffp-contract=off (contraction allowed), must give the same
#     output too: the sources' own pragmas keep every multiply and add
#     separate on processors with fused multiply-add.
# docs/platforms.md describes the platforms and what runs on each.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

kalu7_need ca-certificates cmake make binutils g++ \
  g++-aarch64-linux-gnu g++-riscv64-linux-gnu g++-powerpc64le-linux-gnu g++-s390x-linux-gnu \
  g++-i686-linux-gnu g++-arm-linux-gnueabihf qemu-user clang lld llvm \
  wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32 nodejs
start=$SECONDS

root=$KALU7_ROOT
out=$root/build/platform
mkdir -p "$out"
wasi_run=(node --experimental-wasi-unstable-preview1 --no-warnings "$root/cmake/wasi-run.js")

# name | toolchain file in cmake/ (empty: the build machine's) | program that
# runs the target's binaries (empty: none) | further configure arguments.
# The first is the reference the others are compared with.
platforms=(
  "x86_64-gcc|||"
  "x86_64-gcc-march-native|||-DCMAKE_C_FLAGS=-march=native -DCMAKE_CXX_FLAGS=-march=native"
  "x86_64-clang|||-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++"
  "aarch64-gcc|aarch64-linux-gnu|qemu-aarch64|"
  "aarch64-clang|clang-aarch64-linux-gnu|qemu-aarch64|"
  "riscv64-gcc|riscv64-linux-gnu|qemu-riscv64|"
  "ppc64le-gcc|powerpc64le-linux-gnu|qemu-ppc64le|"
  "s390x-gcc|s390x-linux-gnu|qemu-s390x|"
  "i686-gcc|i686-linux-gnu|qemu-i386|"
  "armhf-gcc|arm-linux-gnueabihf|qemu-arm|"
  "wasm32-clang|wasm32-wasi|wasi|"
)

reference=""
failed=0
summary=()

# The number of lines in which two outputs differ (a line with another hash,
# a line missing or a line too many).
differences() {
  local d removed added
  d=$(diff "$1" "$2" || true)
  removed=$(grep -c '^<' <<<"$d" || true)
  added=$(grep -c '^>' <<<"$d" || true)
  echo $((removed > added ? removed : added))
}

for entry in "${platforms[@]}"; do
  IFS='|' read -r name toolchain runner extra <<<"$entry"
  dir=$out/$name
  t0=$SECONDS
  args=(--preset platform -S "$root" -B "$dir")
  [ -n "$toolchain" ] && args+=("-DCMAKE_TOOLCHAIN_FILE=$root/cmake/$toolchain.cmake")
  # shellcheck disable=SC2206 # the extra arguments are words
  [ -n "$extra" ] && args+=($extra)
  echo "== platforms: $name"
  if ! { cmake "${args[@]}" && cmake --build "$dir" -j "$KALU7_JOBS"; } >"$dir.build.log" 2>&1; then
    echo "   build FAILED; the end of $dir.build.log:"
    { grep -E 'error|Error' "$dir.build.log" || true; } | head -n 5 | sed 's/^/     /'
    first_error=$(grep -m1 -oE 'error: .{0,90}' "$dir.build.log" || echo "see the log")
    summary+=("$(printf '%-24s build failed (%s)' "$name" "$first_error")")
    failed=1
    if [ -z "$reference" ]; then
      echo "== platforms: FAILED: the reference build ($name) failed, there is nothing to compare with"
      exit 1
    fi
    continue
  fi
  run=()
  case $runner in
    "") ;;
    wasi) run=("${wasi_run[@]}") ;;
    *) run=("$runner") ;;
  esac
  status=0
  (cd "$dir" && "${run[@]}" "$dir/tests/platform/platform_bits") >"$dir/bits.txt" 2>"$dir/bits.err" || status=$?
  cstatus=0
  (cd "$dir" && "${run[@]}" "$dir/tests/platform/platform_bits_contract" --default-only) \
    >"$dir/bits_contract.txt" 2>"$dir/bits_contract.err" || cstatus=$?
  [ -z "$reference" ] && reference=$dir/bits.txt

  ndiff=$(differences "$reference" "$dir/bits.txt")
  ncdiff=$(differences "$reference" "$dir/bits_contract.txt")
  lines=$(grep -c '' "$dir/bits.txt" || true)
  tables=$({ grep '^table:' "$dir/bits.txt" || true; } |
    sed -E 's/^table:cr_([a-z]+)_cases [0-9a-f]+ ([0-9]+) cases, ([0-9]+) differ/\1 \3\/\2/' | tr '\n' ' ')
  envs_same=$(grep -cE '^env [^:]+: same bits' "$dir/bits.err" || true)
  envs_failed=$(grep -E '^env [^:]+: FAILED|^platform_bits: ' "$dir/bits.err" | grep -c '' || true)
  envs_absent=$(grep -cE '^env [^:]+: not available' "$dir/bits.err" || true)
  echo "   $lines lines, $ndiff differ from the reference; built without -ffp-contract=off: $ncdiff differ;" \
    "tables (differing/cases): $tables; environments: $envs_same same, $envs_failed failed," \
    "$envs_absent not on this processor; $((SECONDS - t0)) s"
  grep -E '^env [^:]+: FAILED|^platform_bits: |^default environment' "$dir/bits.err" | sed 's/^/     /' || true
  for kind in bits bits_contract; do
    { diff "$reference" "$dir/$kind.txt" || true; } | { grep '^>' || true; } | head -n 8 |
      sed "s/^> /     $kind differs: /"
  done
  verdict=ok
  if [ "$status" -ne 0 ] || [ "$cstatus" -ne 0 ] || [ "$ndiff" -ne 0 ] || [ "$ncdiff" -ne 0 ]; then
    verdict=FAILED
    failed=1
  fi
  summary+=("$(printf '%-24s %-6s diff %3s, contract diff %3s, tables %s envs %s same/%s failed/%s n.a.' \
    "$name" "$verdict" "$ndiff" "$ncdiff" "$tables" "$envs_same" "$envs_failed" "$envs_absent")")
done

echo "== platforms: summary (each compared with x86_64-gcc)"
printf '   %s\n' "${summary[@]}"
echo "== platforms: stage took $((SECONDS - start)) s"
if [ "$failed" -ne 0 ]; then
  echo "== platforms: FAILED (logs and outputs under $out)"
  exit 1
fi
echo "== platforms: every platform gives the same bits"
