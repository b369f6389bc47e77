#!/usr/bin/env bash
# Starts the application server of a site: installs what is missing, builds, initialises a PostgreSQL
# cluster under the Zelto root when there is none, loads the schema and the demo data, makes a
# self-signed certificate when none is configured, starts zelto-appserver on loopback and prints how to
# point the host at it. Stop it with Ctrl+C (or SIGTERM): calls running finish first.
#
#   ZELTO_ROOT          the Zelto root (default ~/Zelto); the server's files live in <root>/Servidor
#   ZELTO_SERVER_PORT   the service's port (default 50443)
#   ZELTO_PG_PORT       the cluster's port (default 54320)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTO_BUILD_DIR:-$here/build}
root=${ZELTO_ROOT:-$HOME/Zelto}
export ZELTO_ROOT="$root"
port=${ZELTO_SERVER_PORT:-50443}
pgport=${ZELTO_PG_PORT:-54320}
srv="$root/Servidor"
umask 077

bash "$here/scripts/deps.sh"
bash "$here/scripts/build.sh" Release "$build"
bin="$build/bin"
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

# The certificate: a self-signed one for this machine when the settings name none.
if [ ! -f "$srv/servidor.crt" ]; then
  echo "server: making a self-signed certificate for 127.0.0.1 and $(hostname)"
  openssl req -x509 -newkey rsa:2048 -nodes -days 825 -subj "/CN=$(hostname)" \
    -addext "subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:$(hostname)" \
    -keyout "$srv/servidor.key" -out "$srv/servidor.crt" 2>/dev/null
fi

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
Direccion=127.0.0.1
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

# The hosts of this machine reach the server through the registration file.
reg="$root/Version/Servidores.ini"
if ! grep -qi '^\[ServidorRed\]' "$reg" 2>/dev/null; then
  [ -f "$reg" ] || cp "$here/module/Servidores.ini" "$reg"
  printf '\n[ServidorRed]\nPuerto=%s\nCertificadoCA=%s\nSegundosEspera=60\n' "$port" "$srv/servidor.crt" >> "$reg"
fi

cat <<TXT
server: zelto-appserver on 127.0.0.1:$port (PostgreSQL on 127.0.0.1:$pgport, database zelto)
server: point the host at it with the computer name 127.0.0.1 in the login window, or
        ZELTO_ROOT=$root $bin/zelto --equipo 127.0.0.1
server: demo users (DEMO, ANALISTA, ...) take the password in $srv/demo.clave
TXT
exec "$bin/zelto-appserver" --config "$ini"
