#!/usr/bin/env bash
# Builds the Debian package of the geometry library (static library, headers,
# CMake package, pkg-config file, licence): the `deb` preset, a build of the
# library alone with the prefix /usr, packed by CPack's DEB generator.
#
#   bash scripts/package-deb.sh      -> build/deb/libkalu7-math-dev_VERSION_ARCH.deb
#
# The build's progress goes to stderr; stdout gets the package's path alone.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
kalu7_need ca-certificates cmake make g++ dpkg >&2
(cd "$KALU7_ROOT" && CMAKE_BUILD_PARALLEL_LEVEL=$KALU7_JOBS cmake --workflow --preset deb >&2)
ls -t "$KALU7_ROOT"/build/deb/libkalu7-math-dev_*.deb | head -n 1
