#!/usr/bin/env bash
# Report 1 over the 100,000-employee benchmark database, beside one SQL statement on the same file.
# Builds in Release, makes the database once with zelto-demodb --bench, runs bench_reporte (or the
# benchmark $ZELTO_BENCH_PROGRAM names: run_grupo_bench.sh runs bench_grupo on the same database).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTO_BUILD_DIR:-$here/build}
employees=${ZELTO_BENCH_EMPLOYEES:-100000}
folder=${ZELTO_BENCH_FOLDER:-${TMPDIR:-/tmp}/zelto-bench}
db="$folder/zelto-bench-$employees.db"
export ZELTO_BENCH_CLAVE=${ZELTO_BENCH_CLAVE:-clave-bench}

bash "$here/scripts/build.sh" Release "$build"
mkdir -p "$folder"
if [ ! -f "$db" ] || [ ! -f "${db%.db}.seguridad.db" ]; then
  "$build/bin/zelto-demodb" --bench "$employees" --database "$db" --ini "$folder/demo-$employees.ini" \
    --password "$ZELTO_BENCH_CLAVE" --force </dev/null
fi
ZELTO_BENCH_DB="$db" exec "$build/bin/${ZELTO_BENCH_PROGRAM:-bench_reporte}" "$@" </dev/null
