#!/bin/bash
# Builds fiscald's Win32 seam with its checks for 64-bit Windows and runs
# them under wine64 in a fresh prefix, with the ANSI code page of a Spanish
# Windows (1252).
#   tests/fiscald/plataforma_win32.sh
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
export PATH=$PATH:/usr/lib/wine  # wineserver
trabajo=$(mktemp -d)
trap 'WINEPREFIX=$trabajo/prefijo wineserver -k 2>/dev/null || true; rm -rf "$trabajo"' EXIT
x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -Wall -Wextra -I"$raiz" -D_WIN32_WINNT=0x0A00 \
  -DWIN32_LEAN_AND_MEAN -DNOMINMAX -static "$raiz/tests/fiscald/plataforma_win32_prueba.cpp" \
  "$raiz/fiscald/plataforma/plataforma_win32.cpp" "$raiz/fiscald/plataforma/proceso_win32.cpp" \
  -lshell32 -ladvapi32 -lws2_32 -o "$trabajo/prueba.exe"
# C.UTF-8: Wine names the files of the prefix in UTF-8 (a locale it cannot
# find would leave it ASCII), and its ANSI code page stays 1252.
export WINEPREFIX=$trabajo/prefijo WINEDEBUG=-all LC_ALL=C.UTF-8
unset DISPLAY
# Wine's output goes to a file: a pipe would be held open by its services.
estado=0
"$wine" "$trabajo/prueba.exe" >"$trabajo/salida" 2>&1 </dev/null || estado=$?
tr -d '\r' <"$trabajo/salida"
exit "$estado"
