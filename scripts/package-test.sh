#!/usr/bin/env bash
# The Debian package, as an administrator would use it: builds it, installs it with dpkg (and apt for
# what it depends on), runs the installed programs as a new user would (a fresh HOME: the first run
# makes the Zelto root from the shipped settings), checks the desktop entry and the package, and
# removes it again. It changes the machine's installed packages, so it runs only as root (CI's
# machines are used once); otherwise it says so and skips.
# Usage: scripts/package-test.sh [build-folder]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${ZELTO_BUILD_DIR:-$here/build}}

if [ "$(id -u)" -ne 0 ]; then
  echo "package-test: skipped (not root: installing a package needs root)"
  exit 0
fi

say() { echo "package-test: $*"; }
fail() { echo "package-test: FAILED: $*" >&2; exit 1; }

cmake --build "$build" --target package >/dev/null
deb=$(ls -t "$build"/zelto_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no package was written in $build"
server_deb=$(ls -t "$build"/zelto-appserver_*.deb 2>/dev/null | head -n 1)
say "built $(basename "$deb") ${server_deb:+and $(basename "$server_deb")}"

work=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then dpkg --purge zelto-appserver zelto >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
if ! dpkg -i "$deb" ${server_deb:+"$server_deb"} >"$work/dpkg.log" 2>&1; then
  apt-get install -f -y -qq </dev/null >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
fi
installed=1
dpkg -s zelto >/dev/null || fail "zelto is not installed after dpkg -i"
for f in /usr/bin/zelto /usr/bin/zelto-report /usr/bin/zelto-avisos /usr/bin/zelto-demodb /usr/lib/zelto/libZNmDipre.so \
         /usr/lib/zelto/Ayuda/ZNmDipre.pdf /usr/share/applications/zelto.desktop /usr/share/zelto/raiz/Version/Servidores.ini; do
  [ -e "$f" ] || fail "$f is missing"
done
case "$(readelf -d /usr/bin/zelto-report | grep -E 'RUNPATH|RPATH')" in
  *'$ORIGIN/../lib/zelto'*) ;;
  *) fail "the installed zelto-report does not find its libraries through its run path" ;;
esac

# A new user: no Zelto root, no settings, no display.
home="$work/home"
mkdir -p "$home"
run_as_new_user() {
  env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "$@" </dev/null
}
run_as_new_user /usr/bin/zelto-demodb >"$work/demodb.log" 2>&1 || { cat "$work/demodb.log"; fail "zelto-demodb"; }
[ -f "$home/Zelto/Datos/zelto.db" ] || fail "the demo database was not created under the new HOME"
[ -f "$home/Zelto/Version/Servidores.ini" ] || fail "the first run did not install Version/Servidores.ini"
[ -f "$home/Zelto/Version/GnLibre.ini" ] || fail "the first run did not install Version/GnLibre.ini"
pdf="$work/informe.pdf"
run_as_new_user /usr/bin/zelto-report --demo --report 1 --output "$pdf" >"$work/report.log" 2>&1 \
  || { cat "$work/report.log"; fail "the installed zelto-report"; }
[ "$(head -c 5 "$pdf")" = "%PDF-" ] || fail "the report is not a PDF"
pdftotext "$pdf" - | grep -q "TOTAL REGISTROS" || fail "the report's text lacks its summary line"
say "installed zelto-report wrote $(stat -c %s "$pdf") bytes: $(head -n 1 "$work/report.log")"

if [ -n "$server_deb" ]; then
  dpkg -s zelto-appserver >/dev/null || fail "zelto-appserver is not installed after dpkg -i"
  for f in /usr/bin/zelto-appserver /lib/systemd/system/zelto-appserver.service /etc/zelto/zelto-appserver.ini; do
    [ -e "$f" ] || fail "$f is missing"
  done
  /usr/bin/zelto-appserver --version >/dev/null || fail "the installed zelto-appserver does not start"
  # The notification job's timer and service: installed, not enabled, and valid units.
  for f in /usr/bin/zelto-avisos /lib/systemd/system/zelto-avisos.service /lib/systemd/system/zelto-avisos.timer; do
    [ -e "$f" ] || fail "$f is missing"
  done
  /usr/bin/zelto-avisos --help | grep -q -- "--simular" || fail "the installed zelto-avisos does not start"
  [ ! -e /etc/systemd/system/timers.target.wants/zelto-avisos.timer ] || fail "the package enabled zelto-avisos.timer"
  if command -v systemd-analyze >/dev/null 2>&1; then
    systemd-analyze verify --man=no /lib/systemd/system/zelto-avisos.service /lib/systemd/system/zelto-avisos.timer \
      || fail "systemd-analyze verify refuses the zelto-avisos units"
    say "zelto-avisos.service and zelto-avisos.timer: systemd-analyze verify passed"
  else
    grep -q '^ExecStart=/usr/bin/zelto-avisos' /lib/systemd/system/zelto-avisos.service || fail "zelto-avisos.service runs another program"
    grep -q '^OnCalendar=' /lib/systemd/system/zelto-avisos.timer || fail "zelto-avisos.timer has no calendar"
  fi
fi

desktop-file-validate /usr/share/applications/zelto.desktop || fail "desktop-file-validate"
lintian --fail-on error --suppress-tags maintscript-calls-ldconfig "$deb" 2>&1 | grep -v 'root privileges' || true
for d in "$deb" ${server_deb:+"$server_deb"}; do
  lintian --fail-on error "$d" >/dev/null 2>&1 || { lintian "$d" 2>&1 | grep '^E:'; fail "lintian reports errors in $(basename "$d")"; }
done
say "desktop entry and package checks: no errors"

dpkg --purge zelto-appserver zelto >/dev/null
installed=0
[ ! -e /usr/bin/zelto ] && [ ! -e /etc/zelto/zelto-appserver.ini ] || fail "files are still there after dpkg --purge"
say "installed, used and removed: passed"
