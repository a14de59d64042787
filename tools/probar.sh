#!/bin/bash
# Builds everything natively, installs it into a temporary prefix and
# builds a host against that; follows the README's web section in a fresh
# clone; the Windows cross build and the check of its
# export table, and runs the 32-bit DLLs and their 64-bit twin under Wine
# (ci/probar_wine32.sh), then the installer and the service it
# installs (ci/probar_fiscald_wine.sh); runs every test again under
# the address and undefined-behaviour sanitizers, and the fuzz targets for
# a short while;
# then every test of the native build. The last line is ctest's summary.
#   tools/probar.sh [BUILD_DIR]     (default: build)
set -euo pipefail

raiz=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$raiz/build}
trabajos=${TRABAJOS:-2}
# Most tests wait on a simulated printer rather than compute: twice as many
# at once as there are cores.
pruebas=${PRUEBAS:-$((2 * $(nproc)))}

# How long each stage took, so that a slow one shows in the CI log.
inicio=$SECONDS
etapa() {
  echo "== probar: $1 ($((SECONDS - inicio)) s)"
  inicio=$SECONDS
}

# The native build and the users' build compile the same files with the
# same flags: ccache compiles them once.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$raiz
fi

# The benchmarks are built (not run) so that they keep compiling.
cmake -S "$raiz" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRVFISCAL_BENCH=ON -DBUILD_TESTING=ON
cmake --build "$dir" -- -j"$trabajos"
etapa "compilacion nativa"

# The users' build (no tests), and what "cmake --install" gives a host
# developer, used as one would.
"$raiz/ci/probar_instalacion.sh" "$raiz/build-usuario"
etapa "instalacion"

# The README's web section pasted in order into a fresh clone, its build
# command included (ctest runs the rest against this build).
estado=0
"$raiz/tests/fiscald/seccion_web.sh" "$raiz" --compilar >"$dir/seccion_web.log" 2>&1 || estado=$?
if ((estado != 0 && estado != 77)); then
  cat "$dir/seccion_web.log"
  echo "probar: la seccion web del README no anda"
  exit 1
fi
tail -n 1 "$dir/seccion_web.log"
etapa "seccion web"

# The Windows DLLs and their export table; then the same DLLs at work
# under Wine, against the printer simulator, beside the native build.
"$raiz/ci/verificar_dll.sh" "$raiz/build-win"
"$raiz/ci/probar_wine32.sh" "$raiz/build-win" "$dir"
etapa "DLLs bajo Wine"
# The Windows installer, and the service it installs beside the Linux one.
"$raiz/ci/probar_fiscald_wine.sh" "$raiz/build-win" "$dir"
etapa "instalador y fiscald.exe bajo Wine"

# The same tests with the sanitizers; only their summary unless one fails.
saneado=$raiz/build-saneado
cmake -S "$raiz" -B "$saneado" -DCMAKE_BUILD_TYPE=Debug -DDRVFISCAL_SANEAR=ON -DBUILD_TESTING=ON >/dev/null
cmake --build "$saneado" -- -j"$trabajos" >/dev/null
estado=0
LSAN_OPTIONS=suppressions=$raiz/tests/lsan.supp:print_suppressions=0 \
ctest --test-dir "$saneado" --output-on-failure -j"$pruebas" --timeout 600 \
  >"$saneado/ctest.log" 2>&1 || estado=$?
if ((estado != 0)); then
  cat "$saneado/ctest.log"
  echo "probar: fallan pruebas con los sanitizadores"
  exit "$estado"
fi
echo "con sanitizadores: $(grep -E '^[0-9]+% tests passed' "$saneado/ctest.log")"
etapa "sanitizadores"

# The fuzz targets (clang's libFuzzer), a short while each.
fuzz=$raiz/build-fuzz
CC=clang CXX=clang++ cmake -S "$raiz" -B "$fuzz" -DDRVFISCAL_FUZZ=ON -DBUILD_TESTING=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$fuzz" --target fuzz_respuesta_epson fuzz_respuesta_hasar fuzz_perfil \
  fuzz_ordenes_epson fuzz_ordenes_hasar -- -j"$trabajos" >/dev/null
ctest --test-dir "$fuzz" -R '^fuzz\.' --output-on-failure -j"$trabajos"
etapa "fuzz"

# ctest last; its summary line is repeated at the very end, after the list
# of failed tests that ctest prints below it. The pulled cable at every
# frame of each document (CTest alone cuts at the opening and the closing).
cd "$dir"
estado=0
FISCALD_CABLE_COMPLETO=1 ctest --output-on-failure -j"$pruebas" --timeout 3600 2>&1 |
  tee ctest.log || estado=$?
grep -E '^[0-9]+% tests passed' ctest.log | tail -n 1
exit "$estado"
