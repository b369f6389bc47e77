#!/usr/bin/env bash
# Command A: installs what is missing, builds in Release, creates the Zelto root with the demo database
# when there is none, and starts the module in the host on it. Without a display it runs the headless
# pre-pension report instead, so it never waits for a window nobody can see.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTO_BUILD_DIR:-$here/build}
root=${ZELTO_ROOT:-$HOME/Zelto}
export ZELTO_ROOT="$root"

bash "$here/scripts/deps.sh"
bash "$here/scripts/build.sh" Release "$build"
bin="$build/bin"

if [ -x "$bin/zelto-demodb" ]; then
  if [ ! -f "$root/Datos/zelto.db" ]; then
    echo "run: creating the demo database under $root"
    "$bin/zelto-demodb" --root "$root" </dev/null
  elif [ ! -f "$root/Datos/zelto.seguridad.db" ]; then
    # A demo database of the time the users lived inside the data file: the server no longer opens it.
    echo "run: the demo database under $root has no security file beside it; creating it again"
    "$bin/zelto-demodb" --root "$root" --force </dev/null
  else
    echo "run: using the existing demo database $root/Datos/zelto.db"
  fi
fi

# The settings a Zelto root needs (server registration, the general library's connection) are
# installed by the programs themselves on a user's first run, from build/share/zelto/raiz.

have_display=0
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then have_display=1; fi

if [ "$have_display" = 1 ] && [ -x "$bin/zelto" ]; then
  echo "run: starting the host with the demo user"
  exec "$bin/zelto" --demo
fi

if [ "$have_display" = 0 ]; then
  echo "run: no display found (DISPLAY and WAYLAND_DISPLAY are unset); running the headless job instead"
fi
if [ -x "$bin/zelto-report" ]; then
  out="$root/Reportes"
  mkdir -p "$out"
  exec "$bin/zelto-report" --demo --report 1 --output "$out/prepensionados.pdf" </dev/null
fi

echo "run: built in $bin:"
ls -1 "$bin" | sed 's/^/  /'
echo "run: the host and the headless report are not part of this build yet; nothing more to start."
