#!/usr/bin/env bash
# Runs one Windows program under Wine, as the cross build's emulator: a
# prefix of the project's own (created on first use), no debug chatter, no
# display needed, and no offer to install Wine's .NET or browser engine.
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:=$here/../build/wineprefix}"
export WINEPREFIX
export WINEDEBUG=${KALU7_WINEDEBUG:--all}  # KALU7_WINEDEBUG=err+all shows Wine's own errors
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
# A marker of its own says the prefix is set up: Wine's registry files may
# reach the disk only when its server exits. Two programs started at once on
# a fresh prefix must not both set it up.
if [ ! -f "$WINEPREFIX/.kalu7-ready" ]; then
  mkdir -p "$WINEPREFIX"
  flock "$WINEPREFIX/.setup-lock" sh -c \
    '[ -f "$WINEPREFIX/.kalu7-ready" ] || { wineboot --init >/dev/null 2>&1 && touch "$WINEPREFIX/.kalu7-ready"; }'
fi

# With several programs starting at once, Wine (8.0) now and then loses a new
# process's connection to its server before the program runs: the process
# dies printing "wine client error:...: Connection reset by peer" and nothing
# else (seen about once in 2,500 starts). That is Wine failing, not the
# program, so such a start is tried again, at most twice. stderr still
# reaches the caller as it is written; a copy is kept to recognise the case.
errors=$(mktemp "${TMPDIR:-/tmp}/kalu7-wine-run.XXXXXX") || exit 125
trap 'rm -f "$errors"' EXIT
for attempt in 1 2 3; do
  wine "$@" 2> >(tee "$errors" >&2)
  status=$?
  [ "$status" -eq 0 ] || [ "$attempt" -eq 3 ] && exit "$status"
  # Let the copy catch up with what Wine wrote. Not a plain wait: a Wine
  # helper process started by this program may hold the pipe open for ever.
  copier=$!
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    kill -0 "$copier" 2>/dev/null || break
    grep -q '^wine client error:' "$errors" && break
    sleep 0.05
  done
  head -c 200 "$errors" | grep -q '^wine client error:' || exit "$status"
  echo "wine-run.sh: Wine lost the new process's server connection; starting it again" >&2
done
