# shellcheck shell=bash
# What the Wine stages share (sourced by probar_wine32.sh and
# probar_wine64.sh): the builds, a fresh Wine prefix, and the cases that a
# Windows build of the drivers must pass. Each case runs a few orders
# through fiscalhost.exe and a DLL against fiscalsim, and the same orders
# through the Linux build against a simulator of its own, side by side.
# Both must leave the same variables after every order and send the same
# frames down the line; the Wine side must also leave what the table of
# expected values says.
#
# The caller sets `raiz` (top of the tree) and calls preparar, compilar,
# crear_prefijo, probar_driver epson and hasar, and parar_wine at exit;
# `fallas` counts what failed.

wineserver=/usr/lib/wine/wineserver
trabajos=${TRABAJOS:-2}

# Sets what the rest needs for a build of BITS (32 or 64) from the
# script's arguments [BUILD_DIR] [NATIVE_BUILD_DIR]:
#   windows   Windows build dir (drv*.dll, host/fiscalhost.exe)
#   nativo    native build dir (fiscalsim, fiscalhost, drv*.so)
#   trabajo   results, emptied here: BUILD_DIR/wine32 or wine64, or
#             BUILD_DIR/$nombre_trabajo when the caller set it
#   wine      the Wine loader; etiqueta, wine32 or wine64, for messages
#   mingw     the mingw-w64 prefix; arquitectura, the prefix's WINEARCH
preparar() {
  local bits=$1
  etiqueta=wine$bits
  if ((bits == 32)); then
    windows=${2:-$raiz/build-win} wine=/usr/lib/wine/wine mingw=i686-w64-mingw32
  else
    windows=${2:-$raiz/build-win64} wine=/usr/lib/wine/wine64 mingw=x86_64-w64-mingw32
  fi
  windows=$(realpath -m "$windows")
  nativo=$(realpath -m "${3:-$raiz/build}")
  arquitectura=win$bits
  trabajo=$windows/${nombre_trabajo:-$etiqueta}
  rm -rf "$trabajo"
  mkdir -p "$trabajo"
}

# The log of a step is shown only when it fails.
callado() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 && return 0
  cat "$log"
  return 1
}

# The native simulator, host and libraries for the Linux side, and the
# DLLs and fiscalhost.exe for Windows; a caller may add targets.
objetivos_nativos=(fiscalsim fiscalhost drvepson drvhasar)
objetivos_windows=(drvepson drvhasar fiscalhost)
compilar() {
  if [[ ! -f $nativo/CMakeCache.txt ]]; then
    callado "$trabajo/cmake-nativo.log" \
      cmake -S "$raiz" -B "$nativo" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  callado "$trabajo/compilacion-nativa.log" cmake --build "$nativo" \
    --target "${objetivos_nativos[@]}" -- -j"$trabajos"
  if [[ ! -f $windows/CMakeCache.txt ]]; then
    callado "$trabajo/cmake-windows.log" \
      cmake -S "$raiz" -B "$windows" -DCMAKE_TOOLCHAIN_FILE="$raiz/cmake/mingw-i686.cmake" \
      -DMINGW_PREFIJO="$mingw" -DCMAKE_BUILD_TYPE=Release
  fi
  callado "$trabajo/compilacion-windows.log" cmake --build "$windows" \
    --target "${objetivos_windows[@]}" -- -j"$trabajos"
}

# A new prefix in a new temporary folder, exported as WINEPREFIX, without
# a display. Its wineserver stays up until
# parar_wine, so that each run does not start Wine again. Wine's output
# always goes to a file: its background services inherit it, and a pipe
# they held would never close.
crear_prefijo() {
  export WINEPREFIX WINEDEBUG=-all
  WINEPREFIX=$(mktemp -d)
  unset DISPLAY WAYLAND_DISPLAY
  WINEARCH=$arquitectura WINEDLLOVERRIDES="mscoree,mshtml=" \
    callado "$trabajo/wineboot.log" "$wine" wineboot --init </dev/null
  "$wineserver" -w
  "$wineserver" -p >/dev/null 2>&1 </dev/null
}

# Stops the prefix's wineserver, if it still runs, and everything it
# started.
parar_wineserver() {
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
}

# parar_wineserver, then removes the prefix.
parar_wine() {
  [[ -n ${WINEPREFIX:-} && -d $WINEPREFIX ]] || return 0
  parar_wineserver
  rm -rf "$WINEPREFIX"
}

# --- The cases.

fallas=0
bien() { echo "  ok    $*"; }
falla() {
  echo "  FALLA $*"
  fallas=$((fallas + 1))
}
nota() { echo "  --    $*"; }

# Cases in the order they run: function, what it shows. A case marked
# "nueva" runs an order that may not be built yet: while the Linux build
# answers "La orden indicada no es valida", it is skipped with a note.
casos=(
  "estado                 el estado de la impresora (200)"
  "tique                  un tique entero (216, 218, 218, 222, 224)"
  "cupon_tarjeta   nueva  un cupon de tarjeta (228)"
  "puerto_sin_mapear      un puerto que no existe (COM5)"
  "acentos_S              textos Windows-1252 con LP_PermitirAcentos S"
  "acentos_N              textos Windows-1252 con LP_PermitirAcentos N"
)
# The silent printer waits out the 30 s limit; it runs in the background,
# on a port of its own, while the other cases run.
caso_lento="impresora_muda         una impresora que no contesta (limite de 30 s)"

# What the Wine side must leave after the last order of a case: case
# (or case:protocol when the drivers differ), variable, value as
# fiscalhost prints it (a shell pattern).
esperados=(
  'estado             LP_Error              0'
  'estado             LP_SerieImpresora     "SIM0000001"'
  'estado             LP_Fiscalizada        1'
  'tique              LP_Error              0'
  'tique              LP_UltimoComprobante  1'
  'tique              LP_UltimoTotal        400.99'
  'tique              LP_UltimoNeto         331.40'
  'tique              LP_UltimoIva          69.59'
  'cupon_tarjeta      LP_Error              0'
  'cupon_tarjeta:epson  LP_UltimoComprobante  [1-9]*'
  'cupon_tarjeta:hasar  LP_UltimoComprobante  0'
  'puerto_sin_mapear  LP_Error              1'
  'puerto_sin_mapear  LP_ErrorMensaje       "Error al crear el puerto COM5:|Codigo=2"'
  'impresora_muda     LP_Error              1'
  'impresora_muda     LP_ErrorMensaje       "Error en la comunicacion con impresora|*30\\""'
  'acentos_S          LP_Error              0'
  'acentos_N          LP_Error              0'
)

# An item description in Windows-1252 (written here in UTF-8): accents,
# Ñ, a dieresis and a character no printer has.
texto_acentuado="Azúcar Ñandú pingüino €"

# --- The cases. Each one runs in its own folder, once for each side; the
# helpers below know which side they are on.

caso_estado() {
  simulador
  orden 200
}

caso_tique() {
  simulador
  # Argument 12 of the opening is the document kind: T, a ticket.
  orden 216 "" "" "" "" "" "" "" "" "" "" "" T
  orden 218 Yerba "" "" "" 2 150.50 "" 21 "" "" T
  orden 218 Azucar "" "" "" 1 99.99 "" 21 "" "" T
  orden 222 Efectivo 500
  orden 224 "Gracias por su compra"
}

caso_cupon_tarjeta() {
  simulador
  orden 228 Credito Visa "Juan Perez" 2712 1234 5678 999 Compra 400.99 1 Pesos T1 L1 0001
}

caso_puerto_sin_mapear() {
  puerto=5
  orden 200
}

caso_impresora_muda() {
  puerto=3
  simulador --silence 45
  orden 200
}

caso_acentos_S() { acentos S; }
caso_acentos_N() { acentos N; }
acentos() {
  parametros+="LP_PermitirAcentos=$1"$'\r\n'
  simulador
  orden 216 "" "" "" "" "" "" "" "" "" "" "" T
  orden 218 "$texto_acentuado" "" "" "" 1 10 "" 21 "" "" T
}

# --- Helpers of the cases.

# Windows path of a file of this machine (Wine's drive Z: is /).
ruta_windows() { echo "Z:${1//\//\\}"; }

# Starts a simulator of the driver's protocol and maps the case's port to
# it; on Linux through the profile, under Wine through dosdevices.
simulador() {
  "$nativo/simulador/fiscalsim" --protocol "$protocolo" --journal "$dir/diario.jsonl" \
    --roll "$dir/rollo" "$@" </dev/null >"$dir/linea" 2>"$dir/simulador.err" &
  simulador_pid=$!
  while [[ ! -s $dir/linea ]]; do
    kill -0 "$simulador_pid" 2>/dev/null || { cat "$dir/simulador.err"; return 1; }
    sleep 0.05
  done
  linea=$(head -n 1 "$dir/linea")
}

# Runs one order on this side; its output goes to orden.N, N counting
# from 1, and to ultima.
orden() {
  n=$((n + 1))
  local salida=$dir/orden.$n
  if [[ ! -e $dir/param.ini ]]; then
    printf '[Impresora Fiscal]\r\nGrabacion=11/12/26 10:00:00\r\nLP_ImpresoraPuerto=%s\r\n%s%s' \
      "$puerto" "LP_TipoComprobante=TQ"$'\r\n' "$parametros" >"$dir/param.ini"
  fi
  if [[ $lado == linux ]]; then
    # The device of COMn comes from the default profile: the simulator's
    # line, or a path that does not exist when there is no printer.
    mkdir -p "$dir/perfil/drvfiscal"
    printf '[Puertos]\nCOM%s=%s\n' "$puerto" "${linea:-$dir/sin-dispositivo}" \
      >"$dir/perfil/drvfiscal/fiscal.ini"
    # fiscalhost takes UTF-8 texts and hands them on in Windows-1252.
    XDG_CONFIG_HOME=$dir/perfil "$nativo/host/fiscalhost" --lib "$nativo/drv$protocolo.so" \
      --parametros "$dir/param.ini" --sin-cajas "$@" >"$salida" 2>&1 </dev/null
  else
    local com=$WINEPREFIX/dosdevices/com$puerto
    if [[ -n ${linea:-} ]]; then ln -sfn "$linea" "$com"; else rm -f "$com"; fi
    # Wine hands the UTF-8 arguments to the program in Windows-1252. Its
    # output goes to a file: a pipe would be held open by Wine's services.
    LC_ALL=C.UTF-8 "$wine" "$windows/host/fiscalhost.exe" \
      --lib "$(ruta_windows "$windows/drv$protocolo.dll")" \
      --parametros "$(ruta_windows "$dir/param.ini")" --sin-cajas "$@" >"$salida.crlf" 2>&1 \
      </dev/null
    tr -d '\r' <"$salida.crlf" >"$salida"
  fi
  cp "$salida" "$dir/ultima"
}

# Runs case $1 on side $2 in $trabajo/<driver>/<case>/<side>; the file
# fin holds the time it ended.
correr_lado() {
  local caso=$1
  lado=$2 dir=$trabajo/$protocolo/$1/$2 n=0 puerto=2 parametros='' linea='' simulador_pid=''
  rm -rf "$dir"
  mkdir -p "$dir"
  "caso_$caso" || echo "el caso no termino" >>"$dir/ultima"
  echo "$EPOCHREALTIME" >"$dir/fin"
  if [[ -n $simulador_pid ]]; then
    kill "$simulador_pid" 2>/dev/null || true
    wait "$simulador_pid" 2>/dev/null || true
  fi
}

# Both sides of a case at once; each has its own simulator.
correr_caso() {
  (correr_lado "$1" linux) &
  local linux=$!
  (correr_lado "$1" wine) &
  local wine_pid=$!
  wait "$linux" "$wine_pid" || true
}

# The frames the printer received, as hexadecimal.
tramas_recibidas() {
  [[ -f $1 ]] || return 0
  sed -n 's/.*"dir":"rx","tipo":"trama","hex":"\([^"]*\)".*/\1/p' "$1"
}

# The first field of the last frame the printer received, as the journal
# writes it: in the accent cases, the item's description.
primer_campo_final() {
  grep '"dir":"rx","tipo":"trama"' "$1/diario.jsonl" 2>/dev/null | tail -n 1 |
    grep -o '"campos":\["[^"]*"' | sed 's/"campos":\[//'
}

# Whole seconds from the first frame the printer received to the end of
# the case: how long the driver waited for an answer.
espera() {
  local enviada
  enviada=$(grep -m 1 '"dir":"rx","tipo":"trama"' "$1/diario.jsonl" 2>/dev/null |
    sed 's/^{"t":\([0-9.]*\),.*/\1/')
  [[ -n $enviada ]] || { echo 0 && return; }
  echo "$(<"$1/fin") - $enviada" | bc | cut -d. -f1
}

valor_de() { sed -n "s/^$1  *//p" "$2"; }

# Wine against Linux, order by order and frame by frame.
comparar_lados() {
  local caso=$1 base=$trabajo/$protocolo/$1
  local linux=$base/linux wine_dir=$base/wine i
  for ((i = 1; ; i++)); do
    [[ -e $linux/orden.$i || -e $wine_dir/orden.$i ]] || break
    # fiscalhost's note on a port that cannot be opened names what the port
    # is on each system (a mapped device, a Windows port): not compared.
    if ! diff <(grep -v '^fiscalhost: COM[0-9]' "$linux/orden.$i") \
      <(grep -v '^fiscalhost: COM[0-9]' "$wine_dir/orden.$i") >"$base/diff.$i" 2>&1; then
      falla "$caso: la orden $i deja otras variables que en Linux:"
      sed 's/^/          /' "$base/diff.$i"
    fi
  done
  if ! diff <(tramas_recibidas "$linux/diario.jsonl") <(tramas_recibidas "$wine_dir/diario.jsonl") \
    >"$base/diff.tramas"; then
    falla "$caso: la linea recibio otras tramas que en Linux:"
    sed 's/^/          /' "$base/diff.tramas"
  fi
}

# The expected values of a case, on the Wine side.
verificar_esperados() {
  local caso=$1 ultima=$trabajo/$protocolo/$1/wine/ultima fila c variable patron valor
  for fila in "${esperados[@]}"; do
    read -r c variable patron <<<"$fila"
    [[ $c == "$caso" || $c == "$caso:$protocolo" ]] || continue
    valor=$(valor_de "$variable" "$ultima")
    # shellcheck disable=SC2053  # the expected value is a pattern
    if [[ $valor != $patron ]]; then
      falla "$caso: $variable es $valor; se esperaba $patron"
    fi
  done
}

# What a case shows besides, in `detalle`, checked where it has a rule of
# its own.
detallar() {
  local caso=$1 base=$trabajo/$protocolo/$1 w=$trabajo/$protocolo/$1/wine/ultima item segundos
  case $caso in
    tique)
      detalle="numero $(valor_de LP_UltimoComprobante "$w"), total $(valor_de LP_UltimoTotal "$w")"
      detalle+=", neto $(valor_de LP_UltimoNeto "$w"), IVA $(valor_de LP_UltimoIva "$w")"
      ;;
    acentos_S | acentos_N)
      # The journal writes bytes above 7Fh as \u00XX: with S they go as
      # they are, with N they are replaced.
      item=$(primer_campo_final "$base/wine" || true)
      if [[ $caso == acentos_S && $item != *'\u00'* ]]; then
        falla "$caso: los acentos no llegaron a la linea: $item"
      elif [[ $caso == acentos_N && $item == *'\u00'* ]]; then
        falla "$caso: llegaron bytes no ASCII a la linea: $item"
      fi
      detalle="el item sale como $item"
      ;;
    impresora_muda)
      segundos=$(espera "$base/wine")
      ((segundos >= 30)) || falla "$caso: el driver abandono a los $segundos s, antes de 30 s"
      detalle="$(valor_de LP_ErrorMensaje "$w") a los $segundos s (Linux: $(espera "$base/linux") s)"
      ;;
    *) detalle="LP_Error $(valor_de LP_Error "$w") $(valor_de LP_ErrorMensaje "$w")" ;;
  esac
}

# Reports one case: the same as on Linux, the expected values, the rules
# of its own. A new order the Linux build does not have yet is only
# compared.
informar_caso() {
  local caso=$1 marca=$2 descripcion=$3 base=$trabajo/$protocolo/$1 antes=$fallas detalle=''
  comparar_lados "$caso"
  if [[ $marca == nueva ]] && grep -q 'La orden indicada no es valida' "$base/linux/ultima"; then
    ((fallas == antes)) && nota "$descripcion: omitido, la orden aun no existe" \
      "($(valor_de LP_ErrorMensaje "$base/linux/ultima"))"
    return 0
  fi
  verificar_esperados "$caso"
  detallar "$caso"
  ((fallas == antes)) && bien "$descripcion: como en Linux; $detalle"
  return 0
}

# A table row: case, optional "nueva" mark, description.
partir_fila() {
  read -r caso marca descripcion <<<"$1"
  if [[ $marca != nueva ]]; then
    descripcion="$marca $descripcion"
    marca=
  fi
}

# Every case for one driver: epson or hasar.
probar_driver() {
  protocolo=$1
  echo "== drv$protocolo.dll bajo $etiqueta, contra fiscalsim y el build de Linux"
  local caso marca descripcion lento
  partir_fila "$caso_lento"
  correr_caso "$caso" &
  lento=$!
  for fila in "${casos[@]}"; do
    partir_fila "$fila"
    correr_caso "$caso"
    informar_caso "$caso" "$marca" "$descripcion"
  done
  wait "$lento" || true
  partir_fila "$caso_lento"
  informar_caso "$caso" "$marca" "$descripcion"
}
