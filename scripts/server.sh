#!/usr/bin/env bash
# The quick start of a site on one machine: installs what is missing, builds, initialises a PostgreSQL
# cluster under the Zelto root when there is none, loads the schema and the demo data, makes the site's
# certificate authority and the server's certificate for its names, writes what clerks' computers need
# where every user can read it, starts zelto-appserver and prints how to reach it. Stop it with Ctrl+C
# (or SIGTERM): calls running finish first, then the cluster it started stops too.
# (An installed site uses the zelto-appserver package and zelto-sitio instead.)
#
#   ZELTO_ROOT            the Zelto root (default ~/Zelto); the server's files live in <root>/Servidor
#   ZELTO_SERVER_PORT     the service's port (default 50443)
#   ZELTO_SERVER_ADDRESS  where it listens: an address, or * for all of them (default 127.0.0.1)
#   ZELTO_SERVER_NAMES    names and addresses clerks reach it by, comma-separated: the certificate
#                         carries them and the first goes to the clerks' settings
#                         (default: the listening address, or this machine's name for *)
#   ZELTO_SERVER_EQUIPOS  what clerks' computers list as the server(s) (default: the first name)
#   ZELTO_PUBLIC_DIR      where the files for clerks go (default <root>/Publico)
#   ZELTO_PG_PORT         the cluster's port (default 54320)
#   ZELTO_PG_KEEP=1       the cluster keeps running when the server stops
#   ZELTO_BIN_DIR         programs already built there: nothing is installed or built
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTO_BUILD_DIR:-$here/build}
root=${ZELTO_ROOT:-$HOME/Zelto}
export ZELTO_ROOT="$root"
port=${ZELTO_SERVER_PORT:-50443}
address=${ZELTO_SERVER_ADDRESS:-127.0.0.1}
if [ -n "${ZELTO_SERVER_NAMES:-}" ]; then
  names=$ZELTO_SERVER_NAMES
elif [ "$address" = "*" ] || [ "$address" = 0.0.0.0 ] || [ "$address" = "::" ]; then
  names=$(hostname)
else
  names=$address
fi
equipos=${ZELTO_SERVER_EQUIPOS:-${names%%,*}}
pgport=${ZELTO_PG_PORT:-54320}
srv="$root/Servidor"
pub=${ZELTO_PUBLIC_DIR:-$root/Publico}
umask 077
# shellcheck source=../packaging/zelto-sitio-comun.sh
. "$here/packaging/zelto-sitio-comun.sh"

if [ -n "${ZELTO_BIN_DIR:-}" ]; then
  bin=$ZELTO_BIN_DIR
else
  bash "$here/scripts/deps.sh"
  bash "$here/scripts/build.sh" Release "$build"
  bin="$build/bin"
fi
made_root=no
[ -d "$root" ] || made_root=yes
mkdir -p "$srv" "$root/Version"
# The cluster's owner passes through the root (when this script made it) and the server's folder;
# the files in them stay private.
if [ "$made_root" = yes ]; then chmod 711 "$root"; fi
chmod 711 "$srv"

# PostgreSQL runs as the user "postgres" when this script runs as root (initdb refuses root).
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$pgbin" ] || { echo "server: PostgreSQL is not installed" >&2; exit 1; }
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
pgdata="$srv/pgdata"
if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -x "$srv"; then
  echo "server: the user postgres cannot reach $srv; choose a Zelto root it can traverse (ZELTO_ROOT=/srv/zelto)" >&2
  exit 1
fi
# The cluster's superuser (postgres) is reached only through the cluster's private socket folder;
# the server logs in as the schema owner, the clerks' statements as two logins without powers.
pgsock="$srv/pgsock"
if [ ! -f "$srv/pg.clave" ]; then
  openssl rand -hex 24 > "$srv/pg.clave"
fi
if [ ! -d "$pgdata" ]; then
  echo "server: initialising a PostgreSQL cluster in $pgdata"
  mkdir -p "$pgdata" "$pgsock"
  pwfile=$(mktemp)
  cp "$srv/pg.clave" "$pwfile"
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$pgdata" "$pgsock" "$pwfile"; chmod 700 "$pgdata" "$pgsock"; fi
  as_pg "$pgbin/initdb" -D "$pgdata" -U postgres --auth-local=trust --auth-host=scram-sha-256 --pwfile="$pwfile" \
    -E UTF8 --locale=C >/dev/null
  rm -f "$pwfile"
  # Local connections: only the cluster's own folder reaches the socket. Over the network the
  # superuser is refused; the owner and the logins of the programs use their passwords.
  as_pg tee "$pgdata/pg_hba.conf" >/dev/null <<HBA
local all all trust
host all postgres all reject
host zelto zelto_propietario,zelto_oficina,zelto_auditoria 127.0.0.1/32 scram-sha-256
host all all all reject
HBA
fi
mkdir -p "$pgsock"
if [ "$(id -u)" -eq 0 ]; then chown postgres "$pgsock"; chmod 700 "$pgsock"; fi
if ! as_pg "$pgbin/pg_ctl" -D "$pgdata" status >/dev/null 2>&1; then
  # The application server's pool (Conexiones in its settings) holds up to three connections per entry.
  as_pg "$pgbin/pg_ctl" -D "$pgdata" -o "-h 127.0.0.1 -p $pgport -k $pgsock" -l "$pgdata/servidor.log" -w start >/dev/null
fi
stop_pg() {
  if [ "${ZELTO_PG_KEEP:-0}" = 1 ]; then
    echo "server: PostgreSQL sigue en marcha (127.0.0.1:$pgport); deténgalo con:"
    echo "        ${SUDO_PG:-}$pgbin/pg_ctl -D $pgdata stop"
  else
    as_pg "$pgbin/pg_ctl" -D "$pgdata" -m fast -w stop >/dev/null 2>&1 && echo "server: PostgreSQL detenido" \
      || echo "server: PostgreSQL no se pudo detener; deténgalo con: $pgbin/pg_ctl -D $pgdata stop" >&2
  fi
}
[ "$(id -u)" -eq 0 ] && SUDO_PG="runuser -u postgres -- "
# From here on, a failure stops the cluster again (unless it is to be kept).
trap stop_pg EXIT

# The site's authority and the server's certificate for its names (this machine's loopback too).
sitio_certificados "$srv" "$names,127.0.0.1,localhost"

ini="$srv/zelto-appserver.ini"
clave() { openssl rand -hex 24; }
# A settings file of the earlier layout logged the server in as the cluster's superuser: it is
# rewritten with the owner and the two logins, and the roles are made by that superuser below.
if [ -f "$ini" ] && ! grep -q '^UsuarioCliente=' "$ini"; then
  echo "server: bringing $ini to the schema owner and the client logins"
  tmp=$(mktemp "$srv/.ini.XXXXXX")
  sed -e '/^\[BaseDatos\]/,/^\[/{/^Usuario=/d;/^Clave=/d}' "$ini" > "$tmp"
  sed -i "/^\[BaseDatos\]/a Usuario=zelto_propietario\nClave=$(clave)\nUsuarioCliente=zelto_oficina\nClaveCliente=$(clave)\nUsuarioAuditor=zelto_auditoria\nClaveAuditor=$(clave)" "$tmp"
  mv "$tmp" "$ini"
fi
if [ ! -f "$ini" ]; then
  cat > "$ini" <<INI
[Servidor]
Direccion=$address
Puerto=$port
Certificado=servidor.crt
Clave=servidor.key
SegundosInactividad=1800
[BaseDatos]
Motor=PostgreSQL
Servidor=127.0.0.1
Puerto=$pgport
Base=zelto
Usuario=zelto_propietario
Clave=$(clave)
UsuarioCliente=zelto_oficina
ClaveCliente=$(clave)
UsuarioAuditor=zelto_auditoria
ClaveAuditor=$(clave)
SegundosSentencia=30
SegundosTransaccionInactiva=60
Conexiones=20
SegundosEsperaConexion=20
INI
fi
# What this run was given wins over an earlier run's settings.
sitio_ini_poner "$ini" Servidor Direccion "$address"
sitio_ini_poner "$ini" Servidor Puerto "$port"

# The roles and the database, by the cluster's superuser (the same script a site runs by hand:
# zelto-appserver --config ARCHIVO --roles-sql | psql ...). It may run again: it changes nothing then.
if grep -q '^host all postgres all reject' "$pgdata/pg_hba.conf" 2>/dev/null; then
  "$bin/zelto-appserver" --config "$ini" --roles-sql | psql -X -q -h "$pgsock" -p "$pgport" -U postgres -d postgres >/dev/null
else
  # A cluster made by the earlier layout: its superuser is zelto, with the password in pg.clave.
  "$bin/zelto-appserver" --config "$ini" --roles-sql |
    PGPASSWORD=$(cat "$srv/pg.clave") psql -X -q -h 127.0.0.1 -p "$pgport" -U zelto -d postgres >/dev/null
fi

# The schema and the demo data, once; the demo users' password is made here and shown once.
if [ ! -f "$srv/demo.clave" ]; then openssl rand -hex 8 > "$srv/demo.clave"; fi
ZELTO_CLAVE_DEMO=$(cat "$srv/demo.clave") "$bin/zelto-appserver" --config "$ini" --crear-demo

# What clerks' computers need, where every user can read it; the hosts of this machine use it too.
sitio_publicar "$pub" "$srv/ca.crt" "$here/module/Servidores.ini" "$equipos" "$port"
reg="$root/Version/Servidores.ini"
[ -f "$reg" ] || cp "$here/module/Servidores.ini" "$reg"
sitio_ini_poner "$reg" ServidorRed Puerto "$port"
sitio_ini_poner "$reg" ServidorRed CertificadoCA "$pub/zelto-ca.crt"
grep -qi '^SegundosEspera=' "$reg" || sitio_ini_poner "$reg" ServidorRed SegundosEspera 60

case "$address" in 127.*|::1|localhost) reach="solo desde este equipo" ;; *) reach="desde la red" ;; esac
cat <<TXT
server: zelto-appserver en $address puerto $port ($reach; PostgreSQL en 127.0.0.1:$pgport, base zelto)
server: certificado para $(cat "$srv/servidor.nombres"); autoridad pública en $pub/zelto-ca.crt
server: en este equipo: ZELTO_ROOT=$root $bin/zelto --equipo 127.0.0.1:$port
server: usuarios de demostración (DEMO, ANALISTA, ...): la clave está en $srv/demo.clave
TXT
sitio_instrucciones "$pub" "$equipos" "$port"
if [ "$reach" != "desde la red" ]; then
  echo "server: para otros equipos, vuelva a iniciarlo con ZELTO_SERVER_ADDRESS=* ZELTO_SERVER_NAMES=nombre,dirección"
fi

# The server runs as a child: a stop (Ctrl+C, SIGTERM) reaches it, its calls finish, then the cluster
# this script runs stops as well.
"$bin/zelto-appserver" --config "$ini" &
server_pid=$!
trap 'kill -TERM "$server_pid" 2>/dev/null || true' TERM INT HUP
while :; do
  wait "$server_pid" && status=0 || status=$?
  kill -0 "$server_pid" 2>/dev/null || break   # a stop signal ended the wait, not the server
done
echo "server: zelto-appserver detenido (código $status)"
exit "$status"
