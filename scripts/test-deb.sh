#!/usr/bin/env bash
# The Debian package stage: builds the geometry library's package, installs
# it with apt-get as a user would, builds the install test's C and C++
# consumers against it with no path given (find_package, and pkg-config with
# its default search path), runs them, and removes the package again.
# Installing a package needs root; as another user the stage is skipped.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
start=$SECONDS
package=libkalu7-math-dev

if [ "$(id -u)" -ne 0 ]; then
  echo "== deb: skipped: installing the package with apt-get needs root, and this runs as $(id -un)"
  exit 0
fi
# The stage leaves the machine as it found it, so it does not take over a
# copy someone installed.
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
  echo "deb: $package is already installed here; remove it (apt-get purge $package) and run the stage again" >&2
  exit 1
fi
kalu7_need ca-certificates cmake make gcc g++ pkg-config

deb=$(bash "$KALU7_ROOT/scripts/package-deb.sh" | tail -n 1)
echo "== deb: $deb"
dpkg-deb -c "$deb" | awk '{ print "   " $6 }' | grep -v '/$'

work=$KALU7_ROOT/build/deb-test
rm -rf "$work"
mkdir -p "$work"
trap 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "$package" >/dev/null && echo "== deb: $package removed"' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
echo "== deb: $package installed"

# Everything the package promises, where Debian keeps it.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
listed=$(dpkg -L "$package")
for f in "/usr/lib/$multiarch/libkalu7_math.a" /usr/include/kalu7/math/matrix.h \
  "/usr/lib/$multiarch/cmake/kalu7_math/kalu7_mathConfig.cmake" "/usr/lib/$multiarch/pkgconfig/kalu7_math.pc" \
  /usr/share/doc/kalu7_math/LICENSE; do
  grep -qxF "$f" <<<"$listed" || { echo "deb: the package does not install $f" >&2; exit 1; }
done

# The consumers of the install test, once as a project in C alone and once in
# C and C++, with nothing telling CMake where the library is.
consumer=$KALU7_ROOT/tests/install_consumer
for cxx in OFF ON; do
  build=$work/cmake-cxx-$cxx
  cmake -S "$consumer" -B "$build" -DCONSUMER_CXX=$cxx -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
  found=$(sed -n 's/^kalu7_math_DIR:PATH=//p' "$build/CMakeCache.txt")
  if [ "$found" != "/usr/lib/$multiarch/cmake/kalu7_math" ]; then
    echo "deb: find_package took kalu7_math from $found, not from the package" >&2
    exit 1
  fi
  cmake --build "$build" -j "$KALU7_JOBS" >/dev/null
  "$build/c_consumer"
  [ "$cxx" = OFF ] || "$build/consumer"
done

# pkg-config on its default search path, and the C compiler with nothing else.
unset PKG_CONFIG_PATH PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR
echo "   pkg-config: $(pkg-config --cflags --libs kalu7_math)"
# shellcheck disable=SC2046  # pkg-config's words are separate arguments
gcc -std=c99 -Wall -Wextra -Wpedantic -Werror -I"$consumer/decoy" $(pkg-config --cflags kalu7_math) \
  "$consumer/c_main.c" -o "$work/pkg_config_consumer" $(pkg-config --libs kalu7_math)
"$work/pkg_config_consumer"

echo "== deb: stage took $((SECONDS - start)) s"
