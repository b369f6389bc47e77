#!/usr/bin/env bash
# A site on two machines: two network namespaces of the test's own joined by a veth pair. In the
# server's one, scripts/server.sh (on the programs already built) runs PostgreSQL and zelto-appserver
# listening on every address, its certificate naming the address clerks use. In the clerk's one,
# another user (nobody), with a Zelto root of his own holding only the two files the site publishes,
# runs zelto-report --equipo through the network (the first server of the list not answering).
# Then the server is stopped with SIGTERM and its PostgreSQL must stop with it.
# Usage: DosEquipos.sh <bin folder> <source folder>. Skipped (77) where namespaces cannot be made.
set -u
bin=$1
src=$2
skip() { echo "prueba omitida: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "hace falta root para crear espacios de red"
command -v ip >/dev/null 2>&1 || skip "no está el programa ip (iproute2)"
ls -d /usr/lib/postgresql/*/bin >/dev/null 2>&1 || skip "PostgreSQL no está instalado"

tag=$$
ns_srv="zsrv$tag"
ns_cli="zcli$tag"
veth="zv$tag"
# Addresses inside the test's own namespaces only.
srv_ip=10.77.0.1
cli_ip=10.77.0.2
silent_ip=10.77.0.9
port=50443
pgport=$((40000 + tag % 20000))   # the cluster's socket file is shared by namespaces: one of its own

work=$(mktemp -d)
chmod 711 "$work"   # the users postgres and nobody pass through it to the site's folders
server_pid=
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid" 2>/dev/null; sleep 2; kill -KILL "$server_pid" 2>/dev/null
  fi
  # Whatever is still running in the namespaces (the cluster, if a step failed) goes with them.
  for ns in "$ns_srv" "$ns_cli"; do
    for p in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$p" 2>/dev/null; done
    ip netns del "$ns" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FALLO: $*"; echo "--- servidor:"; cat "$work/server.log" 2>/dev/null; exit 1; }

ip netns add "$ns_srv" 2>"$work/ip.log" || skip "no se pueden crear espacios de red: $(cat "$work/ip.log")"
ip netns add "$ns_cli" || skip "no se pueden crear espacios de red"
ip link add "${veth}a" type veth peer name "${veth}b" || skip "no se puede crear el par veth"
ip link set "${veth}a" netns "$ns_srv"
ip link set "${veth}b" netns "$ns_cli"
ip -n "$ns_srv" addr add "$srv_ip/24" dev "${veth}a"
ip -n "$ns_cli" addr add "$cli_ip/24" dev "${veth}b"
for ns in "$ns_srv" "$ns_cli"; do ip -n "$ns" link set lo up; done
ip -n "$ns_srv" link set "${veth}a" up
ip -n "$ns_cli" link set "${veth}b" up

# The server's machine: the one-command start, listening on every address, named by its address.
site="$work/sitio"
start_server() {
  ip netns exec "$ns_srv" env ZELTO_ROOT="$site" ZELTO_BIN_DIR="$bin" ZELTO_SERVER_ADDRESS='*' \
    ZELTO_SERVER_NAMES="$srv_ip" ZELTO_SERVER_PORT="$port" ZELTO_PG_PORT="$pgport" \
    bash "$src/scripts/server.sh" >"$work/server.log" 2>&1 </dev/null &
  server_pid=$!
  for _ in $(seq 600); do
    grep -q "atiende en" "$work/server.log" 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || fail "server.sh terminó antes de atender"
    sleep 0.2
  done
  grep -q "atiende en" "$work/server.log" || fail "el servidor no llegó a atender"
}
stop_server() {
  kill -TERM "$server_pid"
  for _ in $(seq 150); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$server_pid" 2>/dev/null && fail "server.sh no terminó con SIGTERM"
  wait "$server_pid"
  server_pid=
  grep -q "PostgreSQL detenido" "$work/server.log" || fail "server.sh no detuvo su PostgreSQL"
  if pgrep -f -- "-D $site/Servidor/pgdata" >/dev/null || [ -f "$site/Servidor/pgdata/postmaster.pid" ]; then
    fail "el PostgreSQL del sitio sigue en marcha"
  fi
}
start_server
grep -q "zelto-appserver en \* puerto $port" "$work/server.log" || fail "server.sh no dice dónde atiende ni su puerto"
grep -q -- "--equipo $srv_ip:$port" "$work/server.log" || fail "server.sh no dice al usuario cómo llegar con el puerto"

pub="$site/Publico"
[ "$(stat -c %a "$pub")" = 755 ] || fail "la carpeta pública no es 0755"
for f in zelto-ca.crt Servidores.ini; do
  [ "$(stat -c %a "$pub/$f")" = 644 ] || fail "$pub/$f no es 0644"
done
grep -q "^Equipo=$srv_ip$" "$pub/Servidores.ini" || fail "Servidores.ini no trae el equipo"
grep -q "^Puerto=$port$" "$pub/Servidores.ini" || fail "Servidores.ini no trae el puerto"
openssl x509 -in "$site/Servidor/servidor.crt" -noout -ext subjectAltName | grep -q "IP Address:$srv_ip" \
  || fail "el certificado no nombra $srv_ip"
if grep -q "BEGIN .*PRIVATE KEY" "$pub"/*; then fail "la carpeta pública tiene una clave privada"; fi

# The clerk's machine: another user, only the published files, the report through the network.
clerk="$work/puesto"
mkdir -p "$clerk" && chown nobody "$clerk"
clave=$(cat "$site/Servidor/demo.clave")
# In a sanitized build the leak checker's thread tracer can crash at the exit of the other user's
# process (its own fault: it cannot trace the threads there); the same program's leaks through the
# network are checked by test_suite_appserverd_sitio, so the check is off here.
as_clerk() {
  ip netns exec "$ns_cli" runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME="$clerk" ZELTO_ROOT="$clerk/Zelto" \
    LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen ZELTO_CLAVE="$clave" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@" </dev/null
}
as_clerk sh -c "mkdir -p '$clerk/Zelto/Version' && cp '$pub/zelto-ca.crt' '$pub/Servidores.ini' '$clerk/Zelto/Version/'" \
  || fail "el usuario no pudo copiar los archivos públicos"
as_clerk "$bin/zelto-report" --equipo "$silent_ip:$port,$srv_ip:$port" --usuario DEMO --empresa 1 --report 1 \
  --output "$clerk/informe.pdf" >"$work/report.log" 2>&1 || { cat "$work/report.log"; fail "zelto-report --equipo"; }
cat "$work/report.log"
[ "$(head -c 5 "$clerk/informe.pdf")" = "%PDF-" ] || fail "el informe no es un PDF"
grep -q "^Registros: [1-9]" "$work/report.log" || fail "el informe no tiene registros"
grep -q "ingreso usuario=DEMO" "$work/server.log" || fail "el servidor no registró el ingreso"

# The same user, pointed at an address where no server answers: a clear failure, nothing written.
if as_clerk "$bin/zelto-report" --equipo "$cli_ip:$port" --usuario DEMO --output "$clerk/otro.pdf" >"$work/mal.log" 2>&1; then
  fail "un servidor que no atiende dio un informe"
fi
grep -q "No se puede conectar con el servidor de aplicaciones" "$work/mal.log" || { cat "$work/mal.log"; fail "el fallo no dice que no hay servidor"; }
[ ! -e "$clerk/otro.pdf" ] || fail "quedó un informe de una ejecución fallida"

# Stopped: the server finishes, and its PostgreSQL stops with it.
stop_server
# Started again: the data, the authority and the published files are kept.
ca_before=$(sha256sum <"$pub/zelto-ca.crt")
start_server
grep -q "ya tiene el esquema" "$work/server.log" || fail "la segunda vez server.sh no conservó la base"
[ "$(sha256sum <"$pub/zelto-ca.crt")" = "$ca_before" ] || fail "la segunda vez cambió la autoridad del sitio"
as_clerk "$bin/zelto-report" --equipo "$srv_ip:$port" --usuario DEMO --empresa 1 --report 0 \
  --output "$clerk/informe2.pdf" >"$work/report2.log" 2>&1 || { cat "$work/report2.log"; fail "zelto-report la segunda vez"; }
stop_server
echo "dos equipos: informe por la red desde otro usuario, servidor y PostgreSQL detenidos, datos conservados"
