#!/bin/bash
# Builds the Win32 printer windows, the editors' form and the title editor's
# windows for 64-bit Windows and runs their checks under wine64 on a virtual
# X server.
#   tests/dialogos/ventanas_win32.sh [BUILD_DIR]
# BUILD_DIR holds the generated common/lp_fiscal.h (default: build).
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
binario=${1:-$raiz/build}
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
export PATH=$PATH:/usr/lib/wine  # wineserver
trabajo=$(mktemp -d)
trap 'WINEPREFIX=$trabajo/prefijo wineserver -k 2>/dev/null || true; rm -rf "$trabajo"' EXIT
x86_64-w64-mingw32-g++ -std=c++20 -O1 -Wall -Wextra -I"$raiz" -I"$binario" -DWIN32_LEAN_AND_MEAN -DNOMINMAX \
  -static "$raiz/tests/dialogos/ventanas_win32_prueba.cpp" \
  "$raiz/common/win32/ventanas_win32.cpp" "$raiz/common/win32/formulario_win32.cpp" \
  "$raiz/common/win32/editor_titulos_win32.cpp" "$raiz/common/texto.cpp" \
  -o "$trabajo/prueba.exe"
export WINEPREFIX=$trabajo/prefijo WINEDEBUG=-all
xvfb-run -a -s "-screen 0 1024x768x24" "$wine" "$trabajo/prueba.exe"
