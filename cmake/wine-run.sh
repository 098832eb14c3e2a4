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

# With several programs starting at once, Wine (8.0) now and then fails to
# start a new process at all. Two ways have been seen: the process dies
# printing "wine client error:...: Connection reset by peer" and nothing else
# (about once in 2,500 starts), or it ends with a failure status within a few
# hundredths of a second having written nothing at all (rarer; with Wine's
# messages off it gives no reason). Neither is the program failing: every
# program run here writes something before it fails (a test program its
# banner, the host program its one error line). Such a start is tried again,
# at most twice. Output still reaches the caller as it is written; copies are
# kept to recognise the two cases.
out=$(mktemp "${TMPDIR:-/tmp}/kalu7-wine-run.XXXXXX") || exit 125
errors=$(mktemp "${TMPDIR:-/tmp}/kalu7-wine-run.XXXXXX") || { rm -f "$out"; exit 125; }
trap 'rm -f "$out" "$errors"' EXIT
# Lets the copies finish what the program wrote before this script goes on or
# ends (a caller may read a file the output went to). Not a plain wait: the
# first program of a Wine session starts helper processes (winedevice.exe)
# that inherit its output and keep it open for as long as the session lasts.
# The program has ended, so a copy still running after a second has passed
# on everything it will write; it is stopped, which also keeps the helpers
# from holding the caller's own pipe open (ctest would wait for ever).
settle() {
  local _
  for _ in $(seq 40); do
    kill -0 "$out_copier" 2>/dev/null || kill -0 "$err_copier" 2>/dev/null || return 0
    sleep 0.025
  done
  kill "$out_copier" "$err_copier" 2>/dev/null
  return 0
}
for attempt in 1 2 3; do
  : >"$out"
  : >"$errors"
  exec {to_out}> >(tee "$out")
  out_copier=$!
  exec {to_err}> >(tee "$errors" >&2)
  err_copier=$!
  wine "$@" >&"$to_out" 2>&"$to_err" {to_out}>&- {to_err}>&-
  status=$?
  exec {to_out}>&- {to_err}>&-
  settle
  [ "$status" -eq 0 ] || [ "$attempt" -eq 3 ] && exit "$status"
  if head -c 200 "$errors" | grep -q '^wine client error:'; then
    echo "wine-run.sh: Wine lost the new process's server connection; starting it again" >&2
  elif [ ! -s "$out" ] && [ ! -s "$errors" ]; then
    echo "wine-run.sh: the program ended with status $status before writing anything; starting it again" >&2
  else
    exit "$status"
  fi
done
