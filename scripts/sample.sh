#!/usr/bin/env bash
# The main job: set up, build, load the bundled sample GIF through the module
# with the host program, and write it as a PNG: build/sample.png (in the
# build folder, which git ignores), or the path given.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
out=${1:-$KALU7_ROOT/build/sample.png}
kalu7_need_base
KALU7_TARGETS=kalu7_host kalu7_build default
# The first sink calls of the trace, then every line that is not part of it:
# the summary and the PNG written.
"$KALU7_ROOT/build/default/bin/kalu7_host" --trace -o "$out" | awk '/^  / { if (++n <= 4) print; next } { print }'
echo "== open $out to see the sample's last frame"
