#!/usr/bin/env bash
# Builds the Windows release ZIP: the module, the host program, the sample
# GIF, an install text, the licences and SHA256SUMS, in one folder. The
# windows preset's build of the two programs (no tests), packed by CPack's ZIP
# generator. The sample is drawn at build time by a Windows program of the
# build, so Wine is needed here.
#
#   bash scripts/package-windows.sh     -> build/windows/kalu7-VERSION-win64.zip
#
# The build's progress goes to stderr; stdout gets the ZIP's path alone.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
kalu7_need ca-certificates cmake make binutils g++ g++-mingw-w64-x86-64 pkg-config nlohmann-json3-dev wine wine64 >&2
bash "$KALU7_ROOT/scripts/windows-deps.sh" >&2
(cd "$KALU7_ROOT" && CMAKE_BUILD_PARALLEL_LEVEL=$KALU7_JOBS cmake --workflow --preset windows-zip >&2)
ls -t "$KALU7_ROOT"/build/windows/kalu7-*-win64.zip | head -n 1
