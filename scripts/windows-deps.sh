#!/usr/bin/env bash
# Builds the libraries the Windows build links statically, for the
# x86_64-w64-mingw32 target, into build/windows-deps/prefix:
#   - giflib (linked into the module), zlib and libpng (linked into the host
#     program and the tests, never into the module), from Debian's own source
#     packages (Debian ships no mingw build of them), fetched and checked by
#     scripts/deb-source.sh;
#   - GoogleTest, from the sources Debian's googletest package installs under
#     /usr/src/googletest.
# Everything lands under build/ and is reused while its stamp matches, so only
# a fresh clone pays for it.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

DEPS=$KALU7_ROOT/build/windows-deps
PREFIX=$DEPS/prefix
SRC=$KALU7_ROOT/build/deb-src
TOOLCHAIN=$KALU7_ROOT/cmake/x86_64-w64-mingw32.cmake
JOBS=$((KALU7_JOBS > 2 ? 2 : KALU7_JOBS))

kalu7_need ca-certificates cmake make g++-mingw-w64-x86-64 googletest

mkdir -p "$DEPS" "$PREFIX"

# ---- giflib, zlib, libpng ---------------------------------------------------
# Each at the version of the package the Linux build uses, where the archive
# still has it (giflib: the same giflib as the Linux module's).
bash "$KALU7_ROOT/scripts/deb-source.sh" giflib:libgif-dev zlib:zlib1g-dev libpng1.6:libpng-dev

# build_from_source NAME PACKAGE SOURCE_DIR_VARIABLE [BUILT_AGAINST...]:
# builds cmake/NAME against the unpacked source package PACKAGE under $SRC,
# unless the prefix already holds a build of that very package (and of the
# packages it was built against).
build_from_source() {
  local name=$1 package=$2 variable=$3 version stamp p
  shift 3
  stamp=$PREFIX/.$name-stamp
  version=$(cat "$SRC/$package.dsc-name")
  for p in "$@"; do version="$version $(cat "$SRC/$p.dsc-name")"; done
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
    return 0
  fi
  echo "== windows-deps: building $name ($(cat "$SRC/$package.dsc-name")) for x86_64-w64-mingw32"
  rm -rf "$DEPS/$name-build"
  cmake --no-warn-unused-cli -S "$KALU7_ROOT/cmake/$name" -B "$DEPS/$name-build" \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -D"$variable"="$SRC/$package" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include" >/dev/null
  cmake --build "$DEPS/$name-build" -j "$JOBS" >/dev/null
  cmake --install "$DEPS/$name-build" >/dev/null
  echo "$version" >"$stamp"
}

# ---- GoogleTest -------------------------------------------------------------
build_googletest() {
  local version stamp=$PREFIX/.googletest-stamp
  version=$(dpkg-query -W -f='${Version}' googletest)
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
    return 0
  fi
  echo "== windows-deps: building GoogleTest ($version) for x86_64-w64-mingw32"
  rm -rf "$DEPS/googletest-build"
  cmake -S /usr/src/googletest -B "$DEPS/googletest-build" \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
    -Dgtest_force_shared_crt=ON -Dgtest_disable_pthreads=ON >/dev/null
  cmake --build "$DEPS/googletest-build" -j "$JOBS" >/dev/null
  cmake --install "$DEPS/googletest-build" >/dev/null
  echo "$version" >"$stamp"
}

build_from_source giflib giflib GIFLIB_SOURCE_DIR
build_from_source zlib zlib ZLIB_SOURCE_DIR
build_from_source libpng libpng1.6 PNG_SOURCE_DIR zlib
build_googletest
echo "== windows-deps: ready in $PREFIX"
