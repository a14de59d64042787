#!/bin/bash
# Photographs every window the Linux drivers show, as a user sees them, for
# the README: fiscalhost and drvepson on a virtual X server (Xvfb) against a
# simulated printer, each window found by its title with xdotool, saved
# with ImageMagick's import and closed with a key. Not part of the tests.
#   tools/capturar_ventanas.sh [BUILD_DIR] [FOLDER]
# (defaults: build, docs/ventanas). Needs xvfb, xdotool and imagemagick.
set -euo pipefail

raiz=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$raiz/build}
destino=${2:-$raiz/docs/ventanas}
for programa in xvfb-run xdotool import; do
  command -v "$programa" >/dev/null || { echo "capturar: falta $programa" >&2; exit 1; }
done
# The rest runs on a screen of its own.
if [[ -z ${CAPTURAR_EN_XVFB:-} ]]; then
  exec env CAPTURAR_EN_XVFB=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

trabajo=$(mktemp -d)
simulador_pid='' host_pid=''
terminar() {
  for p in $host_pid $simulador_pid; do kill "$p" 2>/dev/null || true; done
  rm -rf "$trabajo"
}
trap terminar EXIT

if ! { cmake -S "$raiz" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build "$dir" --target drvepson drvhasar fiscalhost fiscalsim -- -j2; } \
     >"$trabajo/compilacion.log" 2>&1; then
  cat "$trabajo/compilacion.log"
  exit 1
fi
host=$dir/host/fiscalhost
epson=$dir/libdrvepson.so

# The printer: closings take a few seconds, so the progress window stays
# up; it takes orders (the loose sheet) on its standard input.
mkfifo "$trabajo/ordenes"
"$dir/simulador/fiscalsim" --protocol epson --work-scale 3 --roll "$trabajo/rollo" \
  <"$trabajo/ordenes" >"$trabajo/linea" &
simulador_pid=$!
exec 4>"$trabajo/ordenes"
while [[ ! -s $trabajo/linea ]]; do sleep 0.1; done

# Parameters of their own, and the closings log in the work folder.
export XDG_CONFIG_HOME=$trabajo/perfil
cd "$trabajo"
"$host" --configurar --dispositivo "$(head -n 1 linea)" --tipo TQ >/dev/null

mkdir -p "$destino"
# capturar NAME TITLE KEY [TITLE KEY]... -- HOST ARGUMENTS: runs fiscalhost
# in the background; for each title, waits for that window, photographs it
# once as NAME.png (the first title) and closes it with KEY (none: it closes
# by itself); then waits for the host to end.
capturar() {
  local nombre=$1 primera=1
  shift
  local pasos=()
  while [[ $1 != -- ]]; do pasos+=("$1"); shift; done
  shift
  "$host" --lib "$epson" "$@" >"$trabajo/$nombre.log" 2>&1 &
  host_pid=$!
  for ((i = 0; i < ${#pasos[@]}; i += 2)); do
    local ventana
    ventana=$(timeout 60 xdotool search --sync --onlyvisible --name "${pasos[i]}" | head -n 1) || {
      echo "capturar: no aparecio \"${pasos[i]}\"" >&2
      cat "$trabajo/$nombre.log" >&2
      exit 1
    }
    # Drawn once the toolkit has handled its first events.
    sleep 1
    if ((primera)); then
      import -window "$ventana" "$destino/$nombre.png"
      echo "$destino/$nombre.png"
      primera=0
    fi
    # The key closes the window before its release reaches it: xdotool then
    # complains about a window that is gone.
    if [[ -n ${pasos[i + 1]} ]]; then
      xdotool key --window "$ventana" "${pasos[i + 1]}" 2>/dev/null || true
    fi
  done
  wait "$host_pid" || true
  host_pid=
}

capturar parametros '^Modificar parametros de impresion' Escape -- --editor parametros
capturar titulos '^Edicion de titulos de comprobantes$' Escape -- --editor titulos
capturar informacion '^Respuesta impresora fiscal$' Escape -- 201
capturar progreso '^Imprimiendo$' '' '^Respuesta impresora fiscal$' Escape -- 206
echo sheet-wait >&4
capturar hoja_suelta '^Hoja suelta$' Escape -- 225 1
echo sheet-in >&4
capturar mensaje '^ERROR$' Return -- 199
