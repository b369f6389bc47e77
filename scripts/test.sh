#!/usr/bin/env bash
# Command B: installs what is missing, builds, and runs the whole test suite.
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
