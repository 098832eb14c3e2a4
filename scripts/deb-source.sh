#!/usr/bin/env bash
# Fetches and unpacks Debian source packages into build/deb-src/NAME, for the
# libraries the project builds itself: giflib, zlib and libpng for the Windows
# target, and giflib again, instrumented, for the fuzzer.
#
#   bash scripts/deb-source.sh SOURCE:BINARY ...    e.g. giflib:libgif-dev
#
# Each source package is taken at the version of the installed BINARY package
# (the one the Linux build uses) when the archive still holds it, else at the
# archive's newest. The packages come through a private apt configuration
# under build/ that adds source entries for the archives this machine already
# uses; nothing of the machine's apt state is touched. apt checks every
# downloaded file against the hashes of the signed archive index, and
# dpkg-source refuses to unpack a package whose .dsc does not carry a valid
# signature from Debian's keyrings. A tree already unpacked at the wanted
# version is kept.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

SRC=$KALU7_ROOT/build/deb-src
APT_DIR=$SRC/apt

kalu7_need ca-certificates dpkg-dev gpgv debian-keyring

# The source entries mirror the machine's own binary entries: the same
# archives, suites, components and keys, with Types deb-src.
apt_private_config() {
  rm -rf "$APT_DIR/sources.list.d" "$APT_DIR/sources.list"
  mkdir -p "$APT_DIR/sources.list.d" "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
  : >"$APT_DIR/sources.list"
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # Keep the stanzas whose Types include deb, as deb-src only.
    awk '
      BEGIN { RS = ""; ORS = "\n\n" }
      {
        n = split($0, lines, "\n"); keep = 0; out = ""
        for (i = 1; i <= n; i++) {
          line = lines[i]
          if (line ~ /^Types:/) {
            if (line ~ /[ \t]deb([ \t]|$)/) keep = 1
            line = "Types: deb-src"
          }
          if (line ~ /^Enabled:[ \t]*no/) keep = 0
          out = out line "\n"
        }
        if (keep) printf "%s\n", out
      }' "$f" >"$APT_DIR/sources.list.d/$(basename "$f")"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$f" >>"$APT_DIR/sources.list"
  done
  if ! grep -qs '^Types: deb-src' "$APT_DIR"/sources.list.d/*.sources && ! grep -qs '^deb-src' "$APT_DIR/sources.list"; then
    echo "deb-source: this machine's apt configuration names no Debian archive to take sources from" >&2
    exit 1
  fi
  cat >"$APT_DIR/apt.conf" <<EOF
Dir::Etc::SourceList "$APT_DIR/sources.list";
Dir::Etc::SourceParts "$APT_DIR/sources.list.d";
Dir::State::Lists "$APT_DIR/lists";
Dir::Cache "$APT_DIR/cache";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
APT::Sandbox::User "root";
EOF
}

# Sets the private configuration up and reads the archives' source indexes,
# once per run and only when something is to be fetched.
apt_ready=""
apt_update() {
  [ -n "$apt_ready" ] && return 0
  apt_private_config
  APT_CONFIG=$APT_DIR/apt.conf apt-get update -qq
  apt_ready=1
}

# The versions of SOURCE the archives list: first VERSION when it is among
# them, then the rest, newest first.
source_versions() {
  local source=$1 first=$2 listed
  listed=$(APT_CONFIG=$APT_DIR/apt.conf apt-cache showsrc "$source" 2>/dev/null | sed -n 's/^Version: //p' | sort -u)
  if [ -n "$first" ] && grep -qxF -- "$first" <<<"$listed"; then echo "$first"; fi
  grep -vxF -- "${first:-/}" <<<"$listed" | sort -r -V || true
}

# fetch SOURCE BINARY: unpacks SOURCE into $SRC/SOURCE. $SRC/SOURCE.dsc-name
# names the .dsc it came from, $SRC/SOURCE.for the version of BINARY that was
# installed then (a later run with the same one keeps the tree). A version the
# index lists but the archive cannot serve is passed over for the next.
fetch() {
  local source=$1 binary=$2 installed version dsc
  installed=$(dpkg-query -W -f='${Version}' "$binary" 2>/dev/null || true)
  if [ -d "$SRC/$source" ] && [ -f "$SRC/$source.dsc-name" ] && [ -f "$SRC/$source.for" ] &&
    [ "$(cat "$SRC/$source.for")" = "$installed" ]; then
    return 0
  fi
  apt_update
  rm -rf "${SRC:?}/$source" "$SRC/$source.dsc-name" "$SRC/$source.for"
  for version in $(source_versions "$source" "$installed"); do
    echo "== deb-source: fetching $source $version (installed $binary: ${installed:-none})"
    rm -rf "$SRC/$source.download"
    mkdir -p "$SRC/$source.download"
    if (cd "$SRC/$source.download" &&
      APT_CONFIG=$APT_DIR/apt.conf apt-get source --download-only -qq "$source=$version" 2>"$SRC/$source.log"); then
      dsc=$(cd "$SRC/$source.download" && ls "${source}"_*.dsc | head -n 1)
      (cd "$SRC/$source.download" && dpkg-source --no-copy --require-valid-signature -x "$dsc" "$SRC/$source" >/dev/null)
      echo "$dsc" >"$SRC/$source.dsc-name"
      echo "$installed" >"$SRC/$source.for"
      return 0
    fi
  done
  cat "$SRC/$source.log" >&2 2>/dev/null || true
  echo "deb-source: no version of $source could be fetched" >&2
  exit 1
}

mkdir -p "$SRC"
for wanted in "$@"; do
  fetch "${wanted%%:*}" "${wanted#*:}"
done
