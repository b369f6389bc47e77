#!/usr/bin/env bash
# Command B: installs what is missing, builds, and runs the whole test suite (also sanitized, and the fuzz targets).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTO_BUILD_DIR:-$here/build}
bash "$here/scripts/deps.sh"
bash "$here/scripts/build.sh" Release "$build"
jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$jobs" </dev/null
# The Debian package: built, installed, used as a new user would and removed again (root only).
bash "$here/scripts/package-test.sh" "$build"
# Then the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target on a
# fixed series of 50,000 inputs from one seed, the same on every machine (about 10 minutes more on two
# cores; ZELTO_TEST_SANITIZE=0 leaves it out of a quick local run; the timed form is sanitize.sh's own).
if [ "${ZELTO_TEST_SANITIZE:-1}" != 0 ]; then
  ZELTO_FUZZ_RUNS=${ZELTO_FUZZ_RUNS:-50000} bash "$here/scripts/sanitize.sh"
fi
