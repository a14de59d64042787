#!/bin/bash
# Installs what building and testing need on Debian 12 (run as root),
# Wine included (tools/ci/instalar_wine.sh). Idempotent: when everything is
# already there it returns at once.
set -euo pipefail

paquetes=(
  cmake make g++ pkg-config                    # native build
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
  libmosquitto-dev                             # fiscald's link with head office ([Central])
  mosquitto mosquitto-clients python3-paho-mqtt  # the broker and head office in its test
  prometheus                                   # promtool checks docs/alertas.yml
)

faltan=()
for p in "${paquetes[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    faltan+=("$p")
  fi
done
if ((${#faltan[@]} == 0)); then
  echo "instalar: todo instalado"
elif ((EUID != 0)); then
  echo "instalar: faltan ${faltan[*]}; hace falta root para instalarlos" >&2
  exit 1
else
  export DEBIAN_FRONTEND=noninteractive
  echo "instalar: ${faltan[*]}"
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${faltan[@]}" </dev/null
fi

# Wine, for running the Windows builds (tools/ci/probar_wine32.sh installs
# it too; here it is in place before the build finds wine64 for the tests).
"$(dirname "$0")/ci/instalar_wine.sh"
