#!/usr/bin/env bash
# Makes the certificates the TLS tests need, in the folder given: a test authority the tests
# trust (ca.pem, ca.der), and server certificates signed by it for "localhost" (valid), for
# "localhost" but expired, and for another name; plus a second authority the tests never trust,
# with an expired "localhost" certificate of its own. Beside them a release key pair: release.key,
# the private key (PEM, readable by its owner only) the tests sign their release records with, and
# release.pub, its public half as the 130 hex digits the test launchers are built with.
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"

authority() { # name, subject
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$1.key" -out "$1.pem" \
    -days 3650 -subj "/O=Corvane Tests/CN=$2" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2> /dev/null
  mkdir -p "$1.db"
  : > "$1.db/index.txt"
  echo 1000 > "$1.db/serial"
  cat > "$1.cnf" <<CNF
[ca]
default_ca = this
[this]
dir = $dir/$1.db
database = \$dir/index.txt
serial = \$dir/serial
new_certs_dir = \$dir
certificate = $dir/$1.pem
private_key = $dir/$1.key
default_md = sha256
policy = anything
unique_subject = no
copy_extensions = copy
[anything]
commonName = supplied
CNF
}

server() { # authority, name, dns name, start date, end date
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$2.key" -out "$2.csr" \
    -subj "/CN=$3" -addext "subjectAltName=DNS:$3" 2> /dev/null
  openssl ca -batch -config "$1.cnf" -in "$2.csr" -out "$2.pem" -notext \
    -startdate "$4" -enddate "$5" 2> /dev/null
}

authority ca "Corvane Test Authority"
authority rogue "Corvane Rogue Authority"
openssl x509 -in ca.pem -outform der -out ca.der
now=$(date -u -d '-1 day' +%Y%m%d%H%M%SZ)
later=$(date -u -d '+3 years' +%Y%m%d%H%M%SZ)
server ca localhost localhost "$now" "$later"
server ca expired localhost 20200101000000Z 20210101000000Z
server ca othername other.corvane.test "$now" "$later"
server rogue untrusted localhost 20200101000000Z 20210101000000Z

# Made under a mask, so the private key is never readable by others, not even for a moment.
(umask 077 && openssl ecparam -name prime256v1 -genkey -noout -out release.key 2> /dev/null)
chmod 600 release.key
# The uncompressed point is the last 65 bytes of the public key's DER form.
openssl ec -in release.key -pubout -conv_form uncompressed -outform DER 2> /dev/null |
  tail -c 65 | od -An -v -tx1 | tr -d ' \n' > release.pub
[ "$(wc -c < release.pub)" -eq 130 ] || { echo "make_certs.sh: release.pub is not 130 hex digits" >&2; exit 1; }
echo >> release.pub
