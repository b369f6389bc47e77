#!/usr/bin/env bash
# Peak memory (resident set, /usr/bin/time) of zelto-report running report 1 to PDF and to .xlsx on
# benchmark databases of 10,000, 100,000 and 300,000 employees (made once with zelto-demodb --bench),
# each figure beside the goal of 150 MB. Prints; asserts nothing.
#   ZELTO_BENCH_TAMANOS ("10000 100000 300000"), ZELTO_BENCH_FOLDER, ZELTO_BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTO_BUILD_DIR:-$here/build}
folder=${ZELTO_BENCH_FOLDER:-${TMPDIR:-/tmp}/zelto-bench}
clave=${ZELTO_BENCH_CLAVE:-clave-bench}
goal_kb=$((150 * 1024))
mkdir -p "$folder"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for employees in ${ZELTO_BENCH_TAMANOS:-10000 100000 300000}; do
  db="$folder/zelto-bench-$employees.db"
  if [ ! -f "$db" ] || [ ! -f "${db%.db}.seguridad.db" ]; then
    "$build/bin/zelto-demodb" --bench "$employees" --database "$db" --ini "$folder/demo-$employees.ini" \
      --password "$clave" --force </dev/null >/dev/null
  fi
  for kind in pdf xlsx; do
    out="$folder/memoria-$employees.$kind"
    stats=$(mktemp)
    pages=$(ZELTO_CLAVE="$clave" /usr/bin/time -f '%M %e' -o "$stats" "$build/bin/zelto-report" --base "$db" --usuario DEMO \
      --empresa 1 --report 1 --corte 2025-12-31 --output "$out" </dev/null | sed -n 's/^Páginas: //p')
    read -r kb secs <"$stats"
    rm -f "$stats" "$out"
    verdict="not met"
    [ "$kb" -lt "$goal_kb" ] && verdict="met"
    printf 'report 1 %-4s %7d employees: %5d pages, %6.1f s, peak %5d MB (goal: under 150 MB, %s)\n' \
      "$kind" "$employees" "$pages" "$secs" $((kb / 1024)) "$verdict"
  done
done
