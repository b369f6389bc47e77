#!/usr/bin/env bash
# A sibling library is seen from outside only through its C entries: the platform's C++ classes it
# carries stay inside it. Usage: EntradasC.sh <library> <entry>...
set -euo pipefail
lib=$1; shift
want=$(printf '%s\n' "$@" | sort)
have=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRVWiu]$/ {print $3}' | grep -v -E '^(_edata|_end|__bss_start|_init|_fini)$' | sort)
if [ "$have" != "$want" ]; then
  echo "$(basename "$lib") exports:"; echo "$have" | head -20
  echo "expected only:"; echo "$want"
  exit 1
fi
echo "$(basename "$lib"): $(echo "$have" | wc -l) entries, as expected"
