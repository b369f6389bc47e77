#!/usr/bin/env bash
# Configures and builds the project. Usage: scripts/build.sh [Release|Debug] [build-folder]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
type=${1:-Release}
build=${2:-$here/build}
jobs=$(nproc 2>/dev/null || echo 2)
# ccache, where present, lets several work trees of the project share their compiled objects.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$here")}
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}"
cmake --build "$build" -j "$jobs"
