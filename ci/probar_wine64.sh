#!/bin/bash
# The 64-bit twin of the shipped DLLs under wine64, which this kind of
# machine runs natively: the same sources built with x86_64 mingw-w64 run
# the cases of wine_comun.sh, side by side with the Linux build. A quick
# check of the Win32 code paths; probar_wine32.sh runs it after the real
# 32-bit DLLs. Installs what it needs (ci/instalar_wine.sh).
#   ci/probar_wine64.sh [BUILD_DIR] [NATIVE_BUILD_DIR]
# BUILD_DIR defaults to build-win64, NATIVE_BUILD_DIR to build; results
# stay in BUILD_DIR/wine64/.
set -euo pipefail

raiz=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=ci/wine_comun.sh
source "$raiz/ci/wine_comun.sh"
preparar 64 "$@"
trap parar_wine EXIT

"$raiz/ci/instalar_wine.sh"
compilar
crear_prefijo
for d in epson hasar; do probar_driver "$d"; done
if ((fallas)); then
  echo "probar_wine64: $fallas fallas"
  exit 1
fi
echo "probar_wine64: las DLL de 64 bits hacen bajo wine64 lo mismo que en Linux"
