#!/bin/bash
# Photographs fiscald's page, as the shop sees it, for the README: the browser
# test (tests/pagina/prueba_pagina.py) runs its whole scenario against two
# simulated printers in headless Chromium and saves a picture at each step
# worth showing. Not part of the tests.
#   tools/capturar_pagina.sh [BUILD_DIR] [FOLDER]
# (defaults: build, docs/pagina). Needs chromium, chromium-driver and
# python3-selenium (tools/instalar.sh).
set -euo pipefail

raiz=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$raiz/build}
destino=${2:-$raiz/docs/pagina}

trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT

if ! { cmake -S "$raiz" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build "$dir" --target drvepson drvhasar fiscalsim fiscald -- -j2; } \
     >"$trabajo/compilacion.log" 2>&1; then
  cat "$trabajo/compilacion.log"
  exit 1
fi

# Debian's python3, the one python3-selenium serves.
python=/usr/bin/python3
[[ -x $python ]] || python=python3
set +e
"$python" "$raiz/tests/pagina/prueba_pagina.py" \
  --fiscald "$dir/fiscald/fiscald" --fiscalsim "$dir/simulador/fiscalsim" \
  --trabajo "$trabajo/prueba" --capturas "$destino"
estado=$?
set -e
if ((estado == 77)); then
  echo "capturar: falta el navegador; tools/instalar.sh lo instala" >&2
  exit 1
fi
exit "$estado"
