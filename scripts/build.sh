#!/usr/bin/env bash
# Configures and builds the project. Usage: scripts/build.sh [Release|Debug] [build-folder]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
type=${1:-Release}
build=${2:-$here/build}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type"
cmake --build "$build" -j "$jobs"
