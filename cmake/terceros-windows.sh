#!/bin/bash
# The libraries fiscald.exe is built with, from Debian's archive: the
# header-only httplib.h of cpp-httplib, SQLite's amalgamation and
# libmosquitto's client (lib/ of the mosquitto source package), all from
# the source packages of the versions the Linux build links (the binary
# package's httplib.h is split and needs a Linux library; Debian builds
# no mingw libmosquitto), and nlohmann-json's headers as the installed
# package has them. Each download is checked against
# cmake/terceros-windows.sha256 before it is unpacked; nothing comes from
# anywhere else.
#   cmake/terceros-windows.sh DEST
# Leaves DEST/include/{httplib.h,sqlite3.h,nlohmann/}, DEST/sqlite3.c and
# DEST/mosquitto/ (config.h, lib/, include/, the two deps/ headers lib/
# uses, and licencia.txt, its licences in one file for the installer).
# DEST/listo marks it done: the pins and this script as they were then.
# Needs a deb-src entry for bookworm (ci/instalar_wine.sh writes
# one), dpkg-dev, tcl and a native C compiler.
set -euo pipefail

raiz=$(cd "$(dirname "$0")/.." && pwd)
dest=$(realpath -m "$1")
pins=$raiz/cmake/terceros-windows.sha256
httplib=0.11.4+ds-1+deb12u1
sqlite=3.40.1-2+deb12u2
json=3.11.2-2
mosquitto=2.0.11-1.2+deb12u2

falla() {
  echo "terceros-windows: $*" >&2
  exit 1
}

# What a finished DEST was made with: another pin or another script is
# another DEST.
hecho_con() { cat "$pins" && sha256sum <"$raiz/cmake/terceros-windows.sh"; }
[[ -f $dest/listo ]] && cmp -s "$dest/listo" <(hecho_con) && exit 0
rm -rf "$dest"
mkdir -p "$dest/descargas" "$dest/include"
cd "$dest/descargas"

if ! apt-get source --download-only "cpp-httplib=$httplib" "sqlite3=$sqlite" \
  "mosquitto=$mosquitto" >../descarga.log 2>&1; then
  cat ../descarga.log >&2
  falla "apt-get source no trajo cpp-httplib $httplib, sqlite3 $sqlite y mosquitto" \
    "$mosquitto: hace falta una entrada deb-src de bookworm (ci/instalar_wine.sh la" \
    "escribe) y apt-get update"
fi
# Every file fetched must be one of the pinned ones, with its checksum.
grep -v '^#' "$pins" | sha256sum --quiet -c - || falla "las descargas no son las fijadas en $pins"
for f in *; do
  grep -q "  $f\$" "$pins" || falla "$f no esta fijado en $pins"
done

dpkg-source --no-check -x "cpp-httplib_$httplib.dsc" httplib >/dev/null
dpkg-source --no-check -x "sqlite3_$sqlite.dsc" sqlite >/dev/null
dpkg-source --no-check -x "mosquitto_$mosquitto.dsc" mosquitto >/dev/null
cp httplib/httplib.h "$dest/include/"

# The amalgamation, with Debian's patches applied by dpkg-source.
mkdir -p sqlite/amalgama
(cd sqlite/amalgama && ../configure >../../amalgama.log 2>&1 &&
  make sqlite3.c sqlite3.h >>../../amalgama.log 2>&1) ||
  { cat amalgama.log >&2; falla "no se pudo armar sqlite3.c (hace falta tcl)"; }
cp sqlite/amalgama/sqlite3.c "$dest/"
cp sqlite/amalgama/sqlite3.h "$dest/include/"

# libmosquitto's client, with Debian's patches: built by fiscald/CMakeLists.txt
# from lib/*.c (its own CMake files want pthreadVC2 on Windows).
mkdir -p "$dest/mosquitto/deps"
cp -r mosquitto/lib mosquitto/include mosquitto/config.h "$dest/mosquitto/"
cp mosquitto/deps/uthash.h mosquitto/deps/utlist.h "$dest/mosquitto/deps/"
# fiscald.exe carries it: its licences go with the installer, with the line
# ends Notepad expects.
for f in LICENSE.txt edl-v10 epl-v20; do
  printf '==> %s <==\n\n' "$f"
  cat "mosquitto/$f"
  echo
done | sed 's/\r*$/\r/' >"$dest/mosquitto/licencia.txt"

# nlohmann-json is header only: the installed package's files, unchanged.
[[ $(dpkg-query -W -f '${Version}' nlohmann-json3-dev 2>/dev/null) == "$json" ]] ||
  falla "hace falta nlohmann-json3-dev $json"
dpkg --verify nlohmann-json3-dev || falla "los archivos de nlohmann-json3-dev fueron cambiados"
cp -r /usr/include/nlohmann "$dest/include/"

rm -rf "$dest/descargas"
hecho_con >"$dest/listo"
