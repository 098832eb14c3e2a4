#!/usr/bin/env bash
# The whole test suite: a normal build, the same suite under AddressSanitizer
# and UndefinedBehaviorSanitizer, the geometry library at -O3 -march=native,
# then every further stage that has a script beside this one.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
kalu7_need_base
# The elementary functions' error bounds are checked against Sollya's and
# Gappa's proofs (scripts/check-proofs.sh, a test of the ci preset): here
# the tools are installed, and a missing one fails rather than skips.
kalu7_need sollya gappa python3
export KALU7_PROOFS_REQUIRED=1

kalu7_build ci
kalu7_test ci

kalu7_build asan
kalu7_test asan

kalu7_build math-native
kalu7_test math-native

for stage in windows deb hardening platforms bench; do
  script="$KALU7_ROOT/scripts/test-$stage.sh"
  if [ -f "$script" ]; then
    echo "== stage: $stage"
    bash "$script"
  fi
done
echo "== all tests passed"
