#!/usr/bin/env bash
# Group update and group delete over the 100,000-employee benchmark database, beside the same bare
# statements on the SQLite file, and the record-by-record update's rows per second (bench_grupo).
set -euo pipefail
ZELTO_BENCH_PROGRAM=bench_grupo exec bash "$(dirname "$0")/run_report_bench.sh" "$@"
