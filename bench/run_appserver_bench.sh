#!/usr/bin/env bash
# zelto-appserver under load on loopback beside the in-process server. Prints; asserts nothing.
#   ZELTO_BENCH_CLIENTES (200), ZELTO_BENCH_SEGUNDOS (10), ZELTO_BENCH_CONEXIONES (20: the pool both share)
#   ZELTO_BENCH_DETALLE (set: also the statements the database ran most, from pg_stat_statements)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTO_BUILD_DIR:-$here/build}
cmake --build "$build" --target bench_appserver >/dev/null
exec "$build/bin/bench_appserver"
