#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer (clang, a build folder
# of its own), then each fuzz target of tests/fuzz for the given time.
# Usage: scripts/sanitize.sh [seconds per fuzz target, default 30; 0 runs each on its seed corpus only]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build=${ZELTO_SANITIZE_BUILD_DIR:-$here/build-sanitize}
jobs=${ZELTO_JOBS:-$(nproc 2>/dev/null || echo 2)}

launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$here")}
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELTO_SANITIZE=ON -DZELTO_FUZZ=ON -DZELTO_BUILD_BENCH=OFF "${launcher[@]}"
cmake --build "$build" -j "$jobs"

# Leaks inside third-party libraries (fontconfig, Qt's plugin loader) are listed in the suppressions
# file; ours are never suppressed.
# verify_asan_link_order=0: libFuzzer's link names libstdc++ before the shared runtime; the runtime is
# still loaded first of the libraries that matter (it interposes malloc), so the check is a false alarm.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:verify_asan_link_order=0}
export LSAN_OPTIONS="suppressions=$here/tests/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE fuzz </dev/null

# Each target from its seed corpus, in a copy (what a run adds stays out of the tree); an input that
# fails is kept in <build>/fuzz-fallas/ to be turned into a test case.
fallas="$build/fuzz-fallas"
mkdir -p "$fallas"
for target in "$build"/bin/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work=$(mktemp -d)
  cp -r "$here/tests/fuzz/corpus/${name#fuzz_}"/. "$work"/
  if [ -n "${ZELTO_FUZZ_RUNS:-}" ]; then
    # A fixed number of inputs from a fixed seed: the same run every time, so that a check that
    # passed here passes on every machine (the timed form explores further, by hand).
    echo "fuzz: $name, $ZELTO_FUZZ_RUNS inputs from seed 1"
    set -- -runs="$ZELTO_FUZZ_RUNS" -seed=1 -timeout=10 -rss_limit_mb=2048
  elif [ "$seconds" -gt 0 ]; then
    echo "fuzz: $name for $seconds s"
    set -- -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
  else
    echo "fuzz: $name on its seed corpus"
    set -- -runs=0
  fi
  if ! "$target" "$@" -artifact_prefix="$fallas/$name-" "$work" </dev/null >"$work.log" 2>&1; then
    tail -n 40 "$work.log" >&2
    echo "fuzz: $name failed; the input is in $fallas" >&2
    rm -rf "$work" "$work.log"
    exit 1
  fi
  tail -n 1 "$work.log"
  rm -rf "$work" "$work.log"
done
echo "sanitize: the suite and every fuzz target ran clean"
