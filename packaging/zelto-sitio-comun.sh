# shellcheck shell=bash
# Shell functions of the site tools (scripts/server.sh and zelto-sitio): the certificates of the
# application server, the files clerks' computers need, and what a clerk is told to do with them.
# Sourced, not run. Every function fails (non-zero) with a line on stderr; none asks anything.

# The subjectAltName of names and addresses given as "a,b c" (an address becomes IP:, a name DNS:).
sitio_san() {
  local out="" n
  for n in $(printf '%s' "$1" | tr ',' ' '); do
    case "$n" in
      *[!0-9.]*) case "$n" in *:*) n="IP:$n" ;; *) n="DNS:$n" ;; esac ;;
      *) n="IP:$n" ;;
    esac
    case ",$out," in *",$n,"*) ;; *) out="${out:+$out,}$n" ;; esac
  done
  printf '%s' "$out"
}

# sitio_certificados FOLDER NAMES [GROUP]
# A certificate authority of the site (ca.key stays private to root) and the server's certificate it
# signs for NAMES, in FOLDER: ca.crt, ca.key, servidor.crt, servidor.key. The authority is made once;
# the server's certificate again when the names change (servidor.nombres keeps them). With GROUP the
# server's key is readable by that group (the service's), else by its owner only.
sitio_certificados() {
  local dir=$1 names=$2 group=${3:-} san tmp
  san=$(sitio_san "$names")
  [ -n "$san" ] || { echo "sitio: no se indicaron nombres ni direcciones para el certificado" >&2; return 1; }
  mkdir -p "$dir"
  if [ ! -f "$dir/ca.crt" ] || [ ! -f "$dir/ca.key" ]; then
    (umask 077; openssl req -x509 -newkey rsa:3072 -nodes -days 3650 -subj "/CN=Autoridad del sitio Zelto $(hostname)" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
      -keyout "$dir/ca.key" -out "$dir/ca.crt" 2>/dev/null) || { echo "sitio: openssl no pudo crear la autoridad del sitio" >&2; return 1; }
    chmod 600 "$dir/ca.key"; chmod 644 "$dir/ca.crt"
    rm -f "$dir/servidor.nombres"
  fi
  if [ -f "$dir/servidor.crt" ] && [ "$(cat "$dir/servidor.nombres" 2>/dev/null)" = "$san" ] \
     && openssl verify -CAfile "$dir/ca.crt" "$dir/servidor.crt" >/dev/null 2>&1; then
    return 0
  fi
  tmp=$(mktemp -d)
  printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' \
    "$san" > "$tmp/ext"
  (umask 077; openssl req -newkey rsa:2048 -nodes -subj "/CN=${names%%,*}" -keyout "$tmp/servidor.key" -out "$tmp/servidor.csr" 2>/dev/null \
    && openssl x509 -req -in "$tmp/servidor.csr" -CA "$dir/ca.crt" -CAkey "$dir/ca.key" -CAcreateserial -CAserial "$tmp/serial" \
         -days 825 -extfile "$tmp/ext" -out "$tmp/servidor.crt" 2>/dev/null) \
    || { rm -rf "$tmp"; echo "sitio: openssl no pudo crear el certificado del servidor" >&2; return 1; }
  install -m 644 "$tmp/servidor.crt" "$dir/servidor.crt"
  if [ -n "$group" ]; then
    install -m 640 -g "$group" "$tmp/servidor.key" "$dir/servidor.key"
  else
    install -m 600 "$tmp/servidor.key" "$dir/servidor.key"
  fi
  printf '%s' "$san" > "$dir/servidor.nombres"
  rm -rf "$tmp"
  echo "sitio: certificado del servidor para $san, firmado por $dir/ca.crt"
}

# sitio_publicar PUBLIC_FOLDER CA_FILE SHIPPED_SERVIDORES_INI EQUIPOS PORT
# What a clerk's computer needs, readable by every user: zelto-ca.crt (the authority to trust) and
# Servidores.ini (the shipped registration with the [ServidorRed] section: Equipo, Puerto, CertificadoCA).
sitio_publicar() {
  local pub=$1 ca=$2 shipped=$3 equipos=$4 port=$5 tmp
  mkdir -p "$pub" && chmod 755 "$pub" || return 1
  install -m 644 "$ca" "$pub/zelto-ca.crt" || return 1
  tmp=$(mktemp)
  {
    # the shipped registration without a [ServidorRed] section of its own
    awk 'BEGIN{IGNORECASE=1} /^\[/{skip=(tolower($0) ~ /^\[servidorred\]/)} !skip' "$shipped"
    printf '\n; The network application server of the site (copy beside zelto-ca.crt in <Zelto root>/Version).\n'
    printf '[ServidorRed]\nEquipo=%s\nPuerto=%s\nCertificadoCA=Version/zelto-ca.crt\nSegundosEspera=60\n' "$equipos" "$port"
  } > "$tmp"
  install -m 644 "$tmp" "$pub/Servidores.ini"; rm -f "$tmp"
}

# sitio_ini_poner FILE SECTION KEY VALUE: sets the key in its section of an INI file (the section is
# added at the end when missing), keeping every other line as it was.
sitio_ini_poner() {
  local file=$1 section=$2 key=$3 value=$4 tmp
  tmp=$(mktemp "$file.XXXXXX") || return 1
  [ -f "$file" ] && chmod --reference="$file" "$tmp" && chown --reference="$file" "$tmp" 2>/dev/null
  awk -v sec="$section" -v key="$key" -v val="$value" '
    function flush() { if (insec && !done) { print key "=" val; done = 1 } }
    /^[ \t]*\[/ { flush(); insec = (tolower($0) ~ "^[ \t]*\\[" tolower(sec) "\\][ \t]*$"); if (insec) seen = 1; print; next }
    insec && tolower($0) ~ "^[ \t]*" tolower(key) "[ \t]*=" { if (!done) { print key "=" val; done = 1 }; next }
    { print }
    END { flush(); if (!seen) { print ""; print "[" sec "]"; print key "=" val } }' "${file}" > "$tmp" 2>/dev/null \
    || awk -v sec="$section" -v key="$key" -v val="$value" 'BEGIN { print "[" sec "]"; print key "=" val }' > "$tmp"
  mv -f "$tmp" "$file"
}

# Whether every user of this machine can read FILE (each folder above it can be passed through).
sitio_legible_por_todos() {
  local p
  p=$(readlink -f "$1") || return 1
  [ "$(( 0$(stat -c %a "$p") & 04 ))" -ne 0 ] || return 1
  p=$(dirname "$p")
  while :; do
    [ "$(( 0$(stat -c %a "$p") & 01 ))" -ne 0 ] || return 1
    [ "$p" = / ] && return 0
    p=$(dirname "$p")
  done
}

# sitio_instrucciones PUBLIC_FOLDER EQUIPOS PORT: what a clerk does on his computer (Spanish, as the
# clerk reads it).
sitio_instrucciones() {
  local pub=$1 equipos=$2 port=$3 first
  first=${equipos%%,*}
  case "$first" in
    \[*\]:*) ;;                            # an IPv6 address with its port
    \[*\]) first="$first:$port" ;;
    *:*:*) first="[$first]:$port" ;;       # an IPv6 address
    *:*) ;;                                # a port of its own
    *) first="$first:$port" ;;
  esac
  cat <<TXT
Para usar Zelto con otro usuario o desde otro computador, en la cuenta de cada usuario:
  1. Copie los dos archivos de $pub a la carpeta Version de su raíz de Zelto:
       mkdir -p ~/Zelto/Version
       cp $pub/zelto-ca.crt $pub/Servidores.ini ~/Zelto/Version/
     (desde otro equipo: scp ESTE_EQUIPO:$pub/zelto-ca.crt ESTE_EQUIPO:$pub/Servidores.ini ~/Zelto/Version/)
  2. Ingrese con:  zelto --equipo $first
     (o escriba $first en "Servidor" de la ventana de ingreso; sin nada, zelto usa el Equipo
     de Servidores.ini)
     Informe sin pantalla:  ZELTO_CLAVE=... zelto-report --equipo $first --usuario USUARIO --report 1
TXT
  if ! sitio_legible_por_todos "$pub/zelto-ca.crt"; then
    echo "Aviso: $pub no es legible por los demás usuarios de este equipo; cópielos a una carpeta que lo sea."
  fi
}
