#!/usr/bin/env bash
# Writes what reports 0 to 3 give (zelto-report's summary: rows, decisions, pages; and the text of
# each PDF without the run's own date and time) on the demo database and on the benchmark database,
# into one folder, so that two builds can be compared with diff -r.
#   bash bench/compare_report_outputs.sh <out-folder> [zelto-report binary]
#   diff -r <before> <after>
# The databases: a demo one made under <out-folder>/../demo-root once, the benchmark one as
# run_report_bench.sh makes it ($ZELTO_BENCH_FOLDER, $ZELTO_BENCH_EMPLOYEES).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: compare_report_outputs.sh <out-folder> [zelto-report]}
build=${ZELTO_BUILD_DIR:-$here/build}
report=${2:-$build/bin/zelto-report}
demodb=${ZELTO_DEMODB:-$build/bin/zelto-demodb}
employees=${ZELTO_BENCH_EMPLOYEES:-100000}
folder=${ZELTO_BENCH_FOLDER:-${TMPDIR:-/tmp}/zelto-bench}
bench_db="$folder/zelto-bench-$employees.db"
clave=${ZELTO_BENCH_CLAVE:-clave-bench}
corte=${ZELTO_COMPARE_CORTE:-2025-12-31}
mkdir -p "$out" "$folder"
# Beside the output folder (made first: readlink -f needs it to exist, or the demo would land here).
demo_root=$(dirname "$(readlink -f "$out")")/demo-root
if [ ! -f "$demo_root/Datos/zelto.db" ]; then
  "$demodb" --root "$demo_root" --password clave-demo --force </dev/null >/dev/null
fi
if [ ! -f "$bench_db" ] || [ ! -f "${bench_db%.db}.seguridad.db" ]; then
  "$demodb" --bench "$employees" --database "$bench_db" --ini "$folder/demo-$employees.ini" \
    --password "$clave" --force </dev/null >/dev/null
fi

run() {  # name, then zelto-report's arguments
  local name=$1; shift
  local pdf="$out/$name.pdf"
  "$report" "$@" --corte "$corte" --output "$pdf" </dev/null | grep -v '^Archivo:' >"$out/$name.resumen"
  # The page header carries the run's date and time; everything else must be the same. Runs of blanks
  # and empty lines are pdftotext's guess at the columns, which moves with a tenth of a point: one blank.
  pdftotext -layout "$pdf" - | sed -E 's/[[:space:]]+/ /g; s/^ //; s/ $//; /^$/d' | sed -E 's#[0-9]{2}/[0-9]{2}/[0-9]{4}( +Hora: *)[0-9:]+( ?[ap]\.? ?m\.?)?#<fecha>\1<hora>#; s#(Fecha: *)[0-9]{2}/[0-9]{2}/[0-9]{4}#\1<fecha>#; s#(Hora: *)[0-9]{1,2}:[0-9]{2}(:[0-9]{2})?( ?[ap]\.? ?m\.?)?#\1<hora>#' >"$out/$name.txt"
  rm -f "$pdf"
}

for n in 0 1 2 3; do
  ZELTO_ROOT="$demo_root" run "demo-$n" --demo --report "$n"
  ZELTO_CLAVE="$clave" run "bench-$n" --base "$bench_db" --usuario DEMO --empresa 1 --report "$n"
done
echo "written to $out"
