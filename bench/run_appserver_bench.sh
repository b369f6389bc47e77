#!/usr/bin/env bash
# zelto-appserver under load on loopback beside the in-process server. Prints; asserts nothing.
# Two runs: the capacity (ZELTO_BENCH_CLIENTES clients, 200, without pause) and a clerk's pace
# (ZELTO_BENCH_CLIENTES_PAUSA clients, 500, each round after ZELTO_BENCH_PAUSA_MS ms on average, 2000).
#   ZELTO_BENCH_SEGUNDOS (10; the paced run twice as long), ZELTO_BENCH_CONEXIONES (20: the pool both share)
#   ZELTO_BENCH_DETALLE (set: also the statements the database ran most, from pg_stat_statements)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTO_BUILD_DIR:-$here/build}
cmake --build "$build" --target bench_appserver >/dev/null
seconds=${ZELTO_BENCH_SEGUNDOS:-10}
echo "== capacity, no pause"
ZELTO_BENCH_PAUSA_MS=0 "$build/bin/bench_appserver" </dev/null
echo
echo "== a clerk's pace"
ZELTO_BENCH_CLIENTES=${ZELTO_BENCH_CLIENTES_PAUSA:-500} ZELTO_BENCH_PAUSA_MS=${ZELTO_BENCH_PAUSA_MS:-2000} \
  ZELTO_BENCH_SEGUNDOS=$((seconds * 2)) exec "$build/bin/bench_appserver" </dev/null
