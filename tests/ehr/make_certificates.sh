#!/bin/sh
# A certificate authority of the test's own, a receiver's certificate for NAME (a DNS name only)
# and a workstation's client certificate, all signed by it, with keys readable by their owner only.
#   make_certificates.sh DIR NAME    → DIR/ca.pem, DIR/server.pem, server.key, client.pem, client.key
set -eu
cd "$1"
umask 077
quiet() { "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }; }
key() { quiet openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1"; }
key ca.key
quiet openssl req -x509 -new -key ca.key -out ca.pem -days 2 -subj "/CN=TesselHB test CA"
for who in server client; do
  key "$who.key"
  subject=$([ "$who" = server ] && echo "$2" || echo "desk-1")
  quiet openssl req -new -key "$who.key" -out "$who.csr" -subj "/CN=$subject"
  if [ "$who" = server ]; then
    printf 'subjectAltName=DNS:%s\nextendedKeyUsage=serverAuth\n' "$2" >"$who.ext"
  else
    printf 'extendedKeyUsage=clientAuth\n' >"$who.ext"
  fi
  quiet openssl x509 -req -in "$who.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
    -extfile "$who.ext" -out "$who.pem"
done
chmod 644 ca.pem server.pem client.pem
