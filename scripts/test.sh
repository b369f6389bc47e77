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
# Then the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target for
# 20 seconds (about 10 minutes more on two cores; ZELTO_TEST_SANITIZE=0 leaves it out of a quick local run).
if [ "${ZELTO_TEST_SANITIZE:-1}" != 0 ]; then
  bash "$here/scripts/sanitize.sh" "${ZELTO_FUZZ_SECONDS:-20}"
fi
