#!/bin/sh
# Makes the certificates of the TLS tests in FOLDER, with openssl:
#   make_test_ca.sh FOLDER
#   ca.pem            a certificate authority of the test's own
#   other-ca.pem      another one, which signed nothing
#   server-chain.pem  a server certificate for "localhost" (DNS) that ca.pem
#                     signed, followed by ca.pem, as a server sends them
#   server-key.pem    its key
#   hashed/           ca.pem under its hash name, as SSL_CERT_DIR wants it
# Each lasts two days from now: a test run never outlives them.
set -eu
folder=$1
mkdir -p "$folder/hashed"
cd "$folder"
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1"; }
authority() {
  key "$1-key.pem"
  openssl req -x509 -new -key "$1-key.pem" -days 2 -subj "/CN=Tessarin test $1" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -out "$1.pem"
}
authority ca
authority other-ca
key server-key.pem
openssl req -new -key server-key.pem -subj "/CN=localhost" -out server.csr
printf '%s\n' "subjectAltName=DNS:localhost" "basicConstraints=CA:FALSE" \
  "keyUsage=critical,digitalSignature" "extendedKeyUsage=serverAuth" >server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -set_serial "$(date +%s)" \
  -days 2 -extfile server.ext -out server.pem
cat server.pem ca.pem >server-chain.pem
cp ca.pem hashed/
openssl rehash hashed 2>/dev/null || c_rehash hashed
