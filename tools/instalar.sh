#!/bin/bash
# Installs what building and testing need on Debian 12 (run as root),
# Wine included (ci/instalar_wine.sh). Idempotent: when everything is
# already there it returns at once.
set -euo pipefail

paquetes=(
  cmake make g++ pkg-config                    # native build
  ccache                                       # one compilation for the builds that share flags
  libgtest-dev libgmock-dev libbenchmark-dev   # tests and benchmarks
  g++-mingw-w64-i686 binutils-mingw-w64-i686   # the 32-bit Windows DLLs
  socat                                        # pseudo-terminal pairs for serial tests
  libfltk1.3-dev                               # the operator windows on Linux
  xvfb xauth imagemagick                       # window tests and screenshots without a screen
  clang libclang-rt-14-dev                     # fuzz targets (libFuzzer)
  python3 python3-setuptools python3-pip python3-venv python3-pytest  # the Python package
  xdotool                                      # tools/capturar_ventanas.sh
  clang-format                                 # the house style (test formato.clang_format)
  libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev  # fiscald, the print service
  python3-jsonschema                           # fiscald's answers against docs/openapi.json
  chromium chromium-driver python3-selenium    # fiscald's page in a browser (test, pictures)
  g++-mingw-w64-i686-posix dpkg-dev tcl        # fiscald.exe (cmake/terceros-windows.sh)
  nsis                                         # the Windows installer
  libmosquitto-dev                             # fiscald's link with head office ([Central])
  mosquitto mosquitto-clients python3-paho-mqtt  # the broker and head office in its test
  prometheus                                   # promtool checks docs/alertas.yml
)

# fiscald.exe is built with the source packages of the libraries the Linux
# build links: apt needs a deb-src entry for them, with the same mirrors.
fuentes=/etc/apt/sources.list.d/drvfiscal-fuentes.sources
escribir_fuentes() {
  grep -qsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/* &&
    return 1
  local principal seguridad
  principal=$(grep -hs '^URIs:' /etc/apt/sources.list.d/debian.sources |
    awk '$2 !~ /security/ {print $2; exit}')
  seguridad=$(grep -hs '^URIs:' /etc/apt/sources.list.d/debian.sources |
    awk '$2 ~ /security/ {print $2; exit}')
  printf 'Types: deb-src\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: %s\n\nTypes: deb-src\nURIs: %s\nSuites: bookworm-security\nComponents: main\nSigned-By: %s\n' \
    "${principal:-http://deb.debian.org/debian}" /usr/share/keyrings/debian-archive-keyring.gpg \
    "${seguridad:-http://deb.debian.org/debian-security}" \
    /usr/share/keyrings/debian-archive-keyring.gpg >"$fuentes"
}

# Node.js and npm for the TypeScript check (tests/cliente): Debian's, unless
# an npm is already there.
command -v npm >/dev/null || paquetes+=(nodejs npm)

faltan=()
for p in "${paquetes[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    faltan+=("$p")
  fi
done
nuevas_fuentes=0
if ((EUID == 0)) && escribir_fuentes; then
  echo "instalar: fuentes de Debian (deb-src) en $fuentes"
  nuevas_fuentes=1
fi
if ((${#faltan[@]} == 0)); then
  echo "instalar: todo instalado"
  ((nuevas_fuentes == 0)) || apt-get update -q
elif ((EUID != 0)); then
  echo "instalar: faltan ${faltan[*]}; hace falta root para instalarlos" >&2
  exit 1
else
  export DEBIAN_FRONTEND=noninteractive
  echo "instalar: ${faltan[*]}"
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${faltan[@]}" </dev/null
fi

# openapi-typescript and TypeScript, at the versions of
# tests/cliente/package-lock.json; again only when that file changed.
cliente="$(dirname "$0")/../tests/cliente"
sello="$cliente/node_modules/.instalado"
if [[ "$(cat "$sello" 2>/dev/null)" != "$(sha256sum <"$cliente/package-lock.json")" ]]; then
  echo "instalar: npm ci en tests/cliente"
  npm ci --prefix "$cliente" --no-audit --no-fund
  sha256sum <"$cliente/package-lock.json" >"$sello"
fi

# Wine, for running the Windows builds (ci/probar_wine32.sh installs
# it too; here it is in place before the build finds wine64 for the tests).
"$(dirname "$0")/../ci/instalar_wine.sh"
