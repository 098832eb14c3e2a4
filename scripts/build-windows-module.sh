#!/usr/bin/env bash
# Builds the Windows module alone, build/windows/bin/kalu7_gifload_64.p: the
# libraries the Windows build links statically (windows-deps.sh, reused once
# built), then the windows preset's module target. No test is built or run,
# and Wine is not needed.
#
#   bash scripts/build-windows-module.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
kalu7_need ca-certificates cmake make binutils g++ g++-mingw-w64-x86-64 pkg-config nlohmann-json3-dev
bash "$KALU7_ROOT/scripts/windows-deps.sh"
cmake --preset windows -S "$KALU7_ROOT" >/dev/null
(cd "$KALU7_ROOT" && cmake --build --preset windows-module -j "$KALU7_JOBS")
echo "== $KALU7_ROOT/build/windows/bin/kalu7_gifload_64.p"
