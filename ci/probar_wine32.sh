#!/bin/bash
# The shipped 32-bit DLLs under Wine (on this kind of machine wine32 runs
# through qemu user emulation):
#   1. installs what it needs (ci/instalar_wine.sh);
#   2. builds drvepson.dll, drvhasar.dll and fiscalhost.exe for i686, and
#      the Linux build they are compared with;
#   3. in a fresh 32-bit prefix, runs the cases of wine_comun.sh for each
#      DLL against fiscalsim: status, a whole ticket, a card coupon (once
#      the order exists), a port that is not mapped, a silent printer,
#      Windows-1252 texts with and without accents;
#   4. drives the first-call notice, the parameter editor and the error box
#      of each DLL with keys on a virtual X server, and keeps a screenshot
#      of each window;
#   5. runs the 64-bit twin under wine64 (ci/probar_wine64.sh).
# Prints what it checked and fails on any difference.
#   ci/probar_wine32.sh [BUILD_DIR] [NATIVE_BUILD_DIR]
# BUILD_DIR defaults to build-win, NATIVE_BUILD_DIR to build; results and
# screenshots stay in BUILD_DIR/wine32/.
set -euo pipefail

raiz=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=ci/wine_comun.sh
source "$raiz/ci/wine_comun.sh"
preparar 32 "$@"

pantalla_pid=
terminar() {
  if [[ -n $pantalla_pid ]]; then kill "$pantalla_pid" 2>/dev/null || true; fi
  parar_wine
}
trap terminar EXIT

paso_inicio=$SECONDS
paso() {
  echo "== $* ($((SECONDS - paso_inicio)) s)"
  paso_inicio=$SECONDS
}

# --- Windows: what the operator sees of each DLL, driven by keys.

# Waits for a new window whose title matches PATTERN (one already
# handled may still be on its way out) to be shown and to hold the
# keyboard focus, so that the keys reach it; leaves its X id in `ventana`.
# On a busy machine Wine now and then shows a window without giving it the
# focus: a click on its title bar gives it, as an operator would do. Gives
# up when the host ends without showing the window, or after two minutes.
esperar_ventana() {
  local patron=$1 id foco intento
  for intento in $(seq 1200); do
    foco=$(xdotool getwindowfocus 2>/dev/null || true)
    for id in $(xdotool search --onlyvisible --name "$patron" 2>/dev/null); do
      [[ " $vistas " != *" $id "* ]] || continue
      if [[ $id == "$foco" ]]; then
        ventana=$id
        vistas+=" $id"
        return 0
      fi
      if ((intento % 20 == 0)); then
        xdotool mousemove --window "$id" 20 8 click 1 2>/dev/null || true
      fi
    done
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.1
  done
  falla "$driver: no aparecio la ventana \"$patron\""
  return 1
}

# Whether process PID ends within SECONDS.
termina() {
  for _ in $(seq $(($2 * 10))); do
    kill -0 "$1" 2>/dev/null || { wait "$1" || true; return 0; }
    sleep 0.1
  done
  return 1
}

# Keys as a keyboard gives them (XTEST), to the window that has the focus.
# Keys sent to a window id (XSendEvent) are sometimes lost by Wine.
pulsar() { xdotool key "$@" || falla "$driver: no se pudo pulsar $*"; }
escribir() { xdotool type "$1" || falla "$driver: no se pudo escribir $1"; }

# A screenshot of the whole screen; the pause only lets Wine finish
# drawing what the picture shows.
capturar() {
  sleep 1
  import -window root "$trabajo/$1.png"
  capturas+=("$trabajo/$1.png")
}

# The operator's part of the first call of a host with a new parameter
# file, as on a shop's first day: the notice that parameters are missing,
# the editor, then the error of COM5, which maps to nothing. Enter and ESC
# do what they do in the FLTK windows on Linux.
operar() {
  # A box with only OK closes with ESC as with Enter.
  esperar_ventana '^AVISO$' || return 1
  capturar "aviso_$driver"
  pulsar Escape
  # ESC leaves the editor without saving, so the notice comes again.
  esperar_ventana '^Modificar parametros' || return 1
  titulo=$(xdotool getwindowname "$ventana")
  escribir 7
  pulsar Escape
  esperar_ventana '^AVISO$' || return 1
  pulsar Return
  # Enter moves on like Tab: the port, the line settings, a check box.
  esperar_ventana '^Modificar parametros' || return 1
  escribir 5
  pulsar Return
  escribir 19200,N,8,1
  pulsar Return space
  capturar "editor_$driver"
  # Round backwards past the first three controls to "Grabar"; Enter on a
  # button presses it.
  pulsar shift+Tab shift+Tab shift+Tab shift+Tab Return
  esperar_ventana '^ERROR$' || return 1
  capturar "error_$driver"
  pulsar Return
}

# ventanas_una_vez, once more when Wine could show no window at all: on a
# busy machine the first windowed process of a new wineserver sometimes
# gives up waiting for Wine's desktop, and its boxes fall back to the
# console.
ventanas_de() {
  driver=$1
  local antes=$fallas intento
  for intento in 1 2; do
    fallas=$antes
    ventanas_una_vez && return 0
    parar_wineserver
    ((intento == 1)) &&
      nota "$driver: Wine no mostro ninguna ventana (su escritorio tardo en arrancar); otra vez"
  done
  return 0
}

# Runs the host on one DLL while operar drives its windows, then checks
# what the keys left: the saved parameters and the error the host reads.
# Returns 1 only when no window was shown and the first box went to the
# console.
ventanas_una_vez() {
  local dir=$trabajo/ventanas-$driver titulo='' ventana='' vistas='' antes=$fallas
  mkdir -p "$dir"
  rm -f "$dir/fiscal.ini"
  "$wine" "$windows/host/fiscalhost.exe" --lib "$(ruta_windows "$windows/drv$driver.dll")" \
    --parametros "$(ruta_windows "$dir/fiscal.ini")" 200 >"$dir/salida.crlf" 2>&1 </dev/null &
  host_pid=$!
  if operar; then
    # After the last box the host ends by itself.
    termina "$host_pid" 120 || falla "$driver: el host sigue abierto tras la caja de error"
  fi
  # A host left with a window open is stopped; its run has failed.
  if kill "$host_pid" 2>/dev/null; then
    wait "$host_pid" || true
    return 0
  fi
  tr -d '\r' <"$dir/salida.crlf" >"$dir/salida"
  if [[ -z $vistas ]] && grep -q '^\[AVISO\]' "$dir/salida"; then return 1; fi

  [[ $titulo == "Modificar parametros de impresion - ${driver^^} Ver 6.15" ]] ||
    falla "$driver: el editor se titula \"$titulo\""
  for linea in LP_ImpresoraPuerto=5 LP_ImpresoraConfig=19200,N,8,1 LP_MostrarComandos=1; do
    tr -d '\r' <"$dir/fiscal.ini" 2>/dev/null | grep -qx "$linea" ||
      falla "$driver: el editor no grabo $linea"
  done
  [[ $(valor_de LP_ErrorMensaje "$dir/salida") == '"Error al crear el puerto COM5:|Codigo=2"' ]] ||
    falla "$driver: tras la caja de error: $(valor_de LP_ErrorMensaje "$dir/salida")"
  ((fallas == antes)) &&
    bien "drv$driver.dll: aviso cerrado con ESC; editor dejado con ESC sin grabar; aviso" \
      "otra vez, cerrado con Enter; editor recorrido con Enter y grabado con Enter en" \
      "\"Grabar\"; caja ERROR cerrada con Enter"
  return 0
}

probar_ventanas() {
  # No window manager: Wine draws the title bars itself.
  callado "$trabajo/reg.log" "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
    </dev/null
  # Console runs and windowed runs do not share a wineserver.
  parar_wineserver
  exec 3>"$trabajo/pantalla"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$trabajo/xvfb.log" 2>&1 &
  pantalla_pid=$!
  exec 3>&-
  while [[ ! -s $trabajo/pantalla ]]; do
    kill -0 "$pantalla_pid" 2>/dev/null || { cat "$trabajo/xvfb.log"; return 1; }
    sleep 0.1
  done
  DISPLAY=:$(head -n 1 "$trabajo/pantalla")
  export DISPLAY
  capturas=()
  for d in epson hasar; do ventanas_de "$d"; done
  parar_wineserver
  kill "$pantalla_pid"
  wait "$pantalla_pid" 2>/dev/null || true
  pantalla_pid=
  unset DISPLAY
  echo "  capturas: ${capturas[*]}"
}

inicio=$SECONDS
"$raiz/ci/instalar_wine.sh"
paso "Instalado"
compilar
paso "Compilado: drvepson.dll, drvhasar.dll y fiscalhost.exe (i686) en $windows"
crear_prefijo
paso "Prefijo de 32 bits nuevo"
for d in epson hasar; do probar_driver "$d"; done
paso "Casos de las DLL de 32 bits"
echo "== Ventanas de las DLL de 32 bits en un servidor X virtual"
probar_ventanas
paso "Ventanas"
parar_wine
"$raiz/ci/probar_wine64.sh" "$raiz/build-win64" "$nativo" ||
  fallas=$((fallas + 1))
paso "Gemela de 64 bits"

if ((fallas)); then
  echo "probar_wine32: $fallas fallas ($((SECONDS - inicio)) s)"
  exit 1
fi
echo "probar_wine32: las DLL de 32 bits hacen bajo Wine lo mismo que en Linux ($((SECONDS - inicio)) s)"
