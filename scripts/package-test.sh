#!/usr/bin/env bash
# The Debian package, as an administrator would use it: builds it, installs it with dpkg (and apt for
# what it depends on), runs the installed programs as a new user would (a fresh HOME: the first run
# makes the Zelto root from the shipped settings), prepares a site of the network server with
# zelto-sitio on a PostgreSQL cluster of the distribution made for the test, starts the unit's command
# and logs in from another user's account with only the files the site publishes, checks the desktop
# entry and the packages, and purges them again (the service's user, group and folder go too; the
# test's cluster is dropped). It changes the machine's installed packages, so it runs only as root (CI's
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
chmod 711 "$work"   # the other user passes through it to his own folder
installed=0
cluster=""
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill -KILL "$server_pid" 2>/dev/null || true; fi
  if [ -n "$cluster" ]; then pg_dropcluster --stop "${cluster%%/*}" "${cluster#*/}" >/dev/null 2>&1 || true; fi
  if [ "$installed" = 1 ]; then dpkg --purge zelto-appserver zelto >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The first port from $1 on that nothing listens on (other tests run their own servers meanwhile).
free_port() {
  local p=$1
  while [ -n "$(ss -Htln "sport = :$p")" ]; do p=$((p + 1)); done
  echo "$p"
}

# The network server's site: what postinst made, zelto-sitio on a cluster of the distribution made for
# the test (dropped at the end), the unit's command, and a login from another user's account.
site_test() {
  getent passwd zelto >/dev/null && getent group zelto >/dev/null || fail "postinst did not make the user and group zelto"
  [ "$(stat -c '%U:%G %a' /var/lib/zelto)" = "zelto:zelto 750" ] || fail "/var/lib/zelto is $(stat -c '%U:%G %a' /var/lib/zelto)"
  [ "$(stat -c '%U:%G %a' /etc/zelto/zelto-appserver.ini)" = "root:zelto 640" ] || fail "the settings are not root:zelto 0640"
  command -v pg_createcluster >/dev/null || { say "site: skipped (postgresql-common is not installed)"; return 0; }
  local version name port pgport
  version=$(ls /usr/lib/postgresql | sort -V | tail -n 1)
  name="zprueba$$"
  cluster="$version/$name"
  port=$(free_port $((30000 + $$ % 20000)))
  pgport=$(free_port $((port + 1)))
  /usr/sbin/zelto-sitio --cluster "$cluster" --puerto-pg "$pgport" --nombres 127.0.0.1,localhost --direccion 127.0.0.1 --puerto "$port" \
    >"$work/sitio.log" 2>&1 </dev/null || { cat "$work/sitio.log"; fail "zelto-sitio"; }
  grep -q -- "--equipo 127.0.0.1:$port" "$work/sitio.log" || { cat "$work/sitio.log"; fail "zelto-sitio does not say how a clerk reaches the server"; }
  [ "$(stat -c %a /etc/zelto/ca.key)" = 600 ] && [ "$(stat -c '%G %a' /etc/zelto/servidor.key)" = "zelto 640" ] \
    || fail "the site's keys are not private"
  local owner
  owner=$(sed -n 's/^Usuario=//p' /etc/zelto/zelto-appserver.ini | tail -n 1)
  [ "$(runuser -u postgres -- psql --cluster "$cluster" -XtAc "SELECT rolsuper FROM pg_roles WHERE rolname = '$owner'")" = f ] \
    || fail "the database's owner $owner is missing or a superuser"
  [ "$(runuser -u postgres -- psql --cluster "$cluster" -XtAc "SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = 'zelto'")" = "$owner" ] \
    || fail "the database zelto is not owned by $owner"
  [ "$(runuser -u postgres -- psql --cluster "$cluster" -XtAc "SELECT count(*) FROM pg_roles WHERE rolsuper AND rolname LIKE 'zelto%'")" = 0 ] \
    || fail "a role of the site is a superuser"
  [ -L /etc/systemd/system/multi-user.target.wants/zelto-appserver.service ] || fail "zelto-sitio did not enable the unit"
  # A second run keeps what is there.
  /usr/sbin/zelto-sitio --cluster "$cluster" --nombres 127.0.0.1,localhost --direccion 127.0.0.1 --puerto "$port" \
    >"$work/sitio2.log" 2>&1 </dev/null || { cat "$work/sitio2.log"; fail "zelto-sitio run again"; }
  grep -q "ya tiene el esquema" "$work/sitio2.log" || { cat "$work/sitio2.log"; fail "zelto-sitio run again did not keep the database"; }

  # The unit's command, as the unit runs it.
  local unit=/lib/systemd/system/zelto-appserver.service exec env_line
  exec=$(sed -n 's/^ExecStart=//p' "$unit")
  env_line=$(sed -n 's/^Environment=//p' "$unit")
  [ "$(sed -n 's/^User=//p' "$unit")" = zelto ] || fail "the unit does not run as zelto"
  # setpriv execs: the process is the server itself, and the stop goes straight to it.
  # shellcheck disable=SC2086
  setpriv --reuid=zelto --regid=zelto --init-groups env $env_line $exec >"$work/servidor.log" 2>&1 </dev/null &
  server_pid=$!
  for _ in $(seq 150); do grep -qs "atiende en" "$work/servidor.log" && break; sleep 0.2; done
  grep -q "atiende en" "$work/servidor.log" || { cat "$work/servidor.log"; fail "the unit's command does not listen"; }

  # Another user's account: his own HOME, only the published files.
  local clerk="$work/puesto"
  mkdir -p "$clerk" && chown nobody "$clerk"
  runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME="$clerk" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
    ZELTO_CLAVE="$(cat /etc/zelto/demo.clave)" sh -c \
    'mkdir -p "$HOME/Zelto/Version" && cp /etc/zelto/publico/zelto-ca.crt /etc/zelto/publico/Servidores.ini "$HOME/Zelto/Version/" &&
     zelto-report --equipo 127.0.0.1:'"$port"' --usuario DEMO --empresa 1 --report 1 --output "$HOME/informe.pdf"' \
    >"$work/puesto.log" 2>&1 </dev/null || { cat "$work/puesto.log" "$work/servidor.log"; fail "the report from another user's account"; }
  [ "$(head -c 5 "$clerk/informe.pdf")" = "%PDF-" ] || fail "the other user's report is not a PDF"
  kill -TERM "$server_pid"
  wait "$server_pid" || fail "the unit's command did not stop cleanly on SIGTERM"
  server_pid=""
  pg_dropcluster --stop "$version" "$name"
  cluster=""
  say "site: zelto-sitio on PostgreSQL $version, the unit's command, a report from another account: $(grep '^Registros' "$work/puesto.log")"
}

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
  site_test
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
if [ -n "$server_deb" ]; then
  ! getent passwd zelto >/dev/null || fail "the user zelto is still there after dpkg --purge"
  ! getent group zelto >/dev/null || fail "the group zelto is still there after dpkg --purge"
  [ ! -e /var/lib/zelto ] && [ ! -e /etc/zelto ] || fail "/var/lib/zelto or /etc/zelto is still there after dpkg --purge"
  [ ! -e /etc/systemd/system/multi-user.target.wants/zelto-appserver.service ] || fail "the unit is still enabled after dpkg --purge"
fi
say "installed, used and removed: passed"
