#!/bin/bash
# fiscalhost as people and scripts use it, against fiscalsim: the order
# list, its exit status, texts in UTF-8, parameters written without a
# display, and a whole ticket in one --sesion.
#   fiscalhost.sh FISCALHOST FISCALSIM PROTOCOLO BIBLIOTECA
set -uo pipefail
host=$1 simulador=$2 protocolo=$3 biblioteca=$4

# shellcheck source=tests/soporte/simulador.sh
source "$(dirname "${BASH_SOURCE[0]}")/../soporte/simulador.sh"
# espera STATUS DESCRIPTION -- COMMAND...: runs it, output in $trabajo/salida.
espera() {
  local esperado=$1 que=$2
  shift 3
  "$@" >"$trabajo/salida" 2>"$trabajo/errores"
  local estado=$?
  if ((estado != esperado)); then
    falla "$que: estado $estado, no $esperado"
    cat "$trabajo/salida" "$trabajo/errores"
  fi
}
tramas() { grep -c '"dir":"rx","tipo":"trama"' "$trabajo/diario" 2>/dev/null; }

# --- Without a printer.
espera 0 "--ordenes" -- "$host" --ordenes
codigos=$(cut -d' ' -f1 "$trabajo/salida" | tr '\n' ' ')
esperados="$(seq -s ' ' 200 229) 231 232 233 234 "
[[ $codigos == "$esperados" ]] || falla "--ordenes da los codigos $codigos"
espera 0 "--ordenes 216" -- "$host" --ordenes 216
grep -q '^216  Open a fiscal document' "$trabajo/salida" || falla "--ordenes 216 no da la entrada"
grep -q '^  12: kind of document' "$trabajo/salida" || falla "--ordenes 216 no explica el texto 12"
espera 2 "--ordenes de una orden que no existe" -- "$host" --ordenes 199
espera 0 "--help" -- "$host" --help
grep -q -- '--sesion' "$trabajo/salida" || falla "--help no explica --sesion"
espera 2 "opcion desconocida" -- "$host" --lib "$biblioteca" --nada
espera 2 "orden que no es un numero" -- "$host" --lib "$biblioteca" abc
espera 2 "23 textos" -- "$host" --lib "$biblioteca" 226 $(seq 23)
espera 2 "--tipo invalido" -- "$host" --configurar --tipo XX
espera 2 "--puerto fuera de rango" -- "$host" --configurar --puerto 17
espera 2 "--linea invalida" -- "$host" --configurar --linea 9600-N-8-1
# Every parameter a document depends on: option, a value, the key written.
ajustes=(--emite-facturas 0 LP_EmiteFAC --emite-creditos 1 LP_EmiteCRE --emite-remitos 1 LP_EmiteRTO
  --emite-recibos 1 LP_EmitePAG --emite-cotizaciones 1 LP_EmiteCOT --obra-social 1 LP_OSocEmitir
  --decimales-cantidad 3 LP_CanDecimales --decimales-precio 2 LP_PreDecimales
  --cantidad-maxima 500 LP_CanMaxima --precio-maximo 999999 LP_PreMaximo
  --largo-observaciones 30 LP_LonObsFac --largo-items 24 LP_LonLinFac --largo-pagos 28 LP_LonPagFac
  --largo-no-fiscal 40 LP_LonLinNoF --largo-recibos 50 LP_LonLinPag
  --largo-cotizaciones 120 LP_LonLinCot)
for ((k = 0; k < ${#ajustes[@]}; k += 3)); do
  espera 2 "${ajustes[k]} sin --configurar" -- "$host" --lib "$biblioteca" "${ajustes[k]}" 1 200
done
espera 2 "--emite-creditos invalido" -- "$host" --configurar --emite-creditos S
grep -qF -- '--emite-creditos es 1 o 0' "$trabajo/errores" || falla "$(cat "$trabajo/errores")"
espera 2 "--decimales-precio fuera de rango" -- "$host" --configurar --decimales-precio 10
grep -qF -- '--decimales-precio va de 0 a 9' "$trabajo/errores" || falla "$(cat "$trabajo/errores")"
espera 2 "--largo-items fuera de rango" -- "$host" --configurar --largo-items 9
espera 2 "--tipo invalido" -- "$host" --configurar --tipo TQ --tipo XX
grep -qF -- '--tipo es TQ, TF o FC' "$trabajo/errores" || falla "$(cat "$trabajo/errores")"
[[ ! -e $XDG_CONFIG_HOME ]] || falla "un --configurar invalido escribio $XDG_CONFIG_HOME"
espera 1 "biblioteca inexistente" -- "$host" --lib "$trabajo/no-existe.so" 200

# --- The simulated printer on COM3, set up without a display.
arrancar_simulador "$simulador" "$protocolo" --journal "$trabajo/diario"

espera 0 "--configurar" -- "$host" --configurar --dispositivo "$linea" --puerto 3 --tipo TQ \
  --iva I --acentos S --linea 9600,N,8,1
ini=$XDG_CONFIG_HOME/drvfiscal/fiscal.ini
for clave in LP_ImpresoraPuerto=3 LP_TipoComprobante=TQ LP_TipoIva=I LP_PermitirAcentos=S \
  LP_ImpresoraConfig=9600,N,8,1 "COM3=$linea"; do
  grep -qxF "$clave" "$ini" || falla "--configurar no grabo $clave"
done
grep -qE '^Grabacion=[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$' "$ini" ||
  falla "--configurar no sello Grabacion"

opciones=()
for ((k = 0; k < ${#ajustes[@]}; k += 3)); do opciones+=("${ajustes[k]}" "${ajustes[k + 1]}"); done
espera 0 "--configurar de documentos" -- "$host" --configurar --parametros "$trabajo/documentos.ini" \
  "${opciones[@]}"
for ((k = 0; k < ${#ajustes[@]}; k += 3)); do
  grep -qxF "${ajustes[k + 2]}=${ajustes[k + 1]}" "$trabajo/documentos.ini" ||
    falla "${ajustes[k]} no grabo ${ajustes[k + 2]}=${ajustes[k + 1]}"
done
espera 0 "--help" -- "$host" --help
for ((k = 0; k < ${#ajustes[@]}; k += 3)); do
  grep -q -- "^    ${ajustes[k]} .*" "$trabajo/salida" && grep -qF "${ajustes[k + 2]}: " "$trabajo/salida" ||
    falla "--help no explica ${ajustes[k]}"
done

espera 0 "orden de estado" -- "$host" --lib "$biblioteca" --sin-cajas 200
grep -q '^LP_SerieImpresora  *"SIM' "$trabajo/salida" || falla "la orden 200 no llego a la impresora"
espera 1 "orden invalida" -- "$host" --lib "$biblioteca" --sin-cajas 199
antes=$(tramas)
espera 2 "caracter que Windows-1252 no tiene" -- "$host" --lib "$biblioteca" --sin-cajas 226 $'Bit \u20bf'
grep -q 'U+20BF' "$trabajo/errores" || falla "el error no nombra U+20BF: $(cat "$trabajo/errores")"
[[ $(tramas) == "$antes" ]] || falla "un texto rechazado llego a la impresora"

# A whole ticket, one order per line; the document opened by the first
# order is still open for the next ones.
espera 0 "sesion de un tique" -- "$host" --lib "$biblioteca" --sin-cajas --sesion - <<'FIN'
# Abre un tique (texto 12: T), dos items, el pago y el cierre.
216 "" "" "" "" "" "" "" "" "" "" "" T
218 'Ñandú' "" "" "" 2 150.50 "" 21 "" "" T
218 "Azúcar \"fina\"" "" "" "" 1 99.99 "" 21 "" "" T
222 Efectivo 400.99
224 "Gracias por su compra"
FIN
[[ $(grep -c '^LP_IMPRIMIR(2[12][0-9]) ejecutada$' "$trabajo/salida") == 5 ]] ||
  falla "la sesion no corrio las 5 ordenes"
tail -n 34 "$trabajo/salida" | grep -q '^LP_UltimoTotal  *400.99$' ||
  falla "el tique no totaliza 400.99"
iconv -f CP1252 -t UTF-8 "$trabajo/rollo" | grep -q 'Ñandú' || falla "el rollo no dice Ñandú"
iconv -f CP1252 -t UTF-8 "$trabajo/rollo" | grep -q 'Azúcar "fina"' ||
  falla "el rollo no dice Azúcar \"fina\""

# The first failed order ends the session with status 1; a bad line with 2.
printf '200\n199 x\n200\n' >"$trabajo/sesion"
espera 1 "sesion con una orden que falla" -- "$host" --lib "$biblioteca" --sin-cajas \
  --sesion "$trabajo/sesion"
[[ $(grep -c '^LP_IMPRIMIR' "$trabajo/salida") == 2 ]] || falla "la sesion siguio tras el fallo"
grep -q 'sesion:2: la orden 199 fallo' "$trabajo/errores" || falla "no dice que linea fallo"
printf '200\n226 "sin cerrar\n200\n' >"$trabajo/sesion"
espera 2 "sesion con una linea mal escrita" -- "$host" --lib "$biblioteca" --sin-cajas \
  --sesion "$trabajo/sesion"
[[ $(grep -c '^LP_IMPRIMIR' "$trabajo/salida") == 1 ]] || falla "la linea mal escrita corrio"
grep -q 'sesion:2: falta cerrar las comillas' "$trabajo/errores" || falla "no dice que linea"

# A port mapped to a device that is not there: the message hosts know,
# and on standard error the device, the file that mapped it, the code.
printf '[Puertos]\nCOM3=%s\n' "$trabajo/no-hay" >"$trabajo/otro.ini"
printf '[Impresora Fiscal]\nGrabacion=11/12/26 10:00:00\nLP_ImpresoraPuerto=3\n' \
  >>"$trabajo/otro.ini"
espera 1 "puerto sin dispositivo" -- "$host" --lib "$biblioteca" --sin-cajas \
  --parametros "$trabajo/otro.ini" 200
grep -qxF 'LP_ErrorMensaje        "Error al crear el puerto COM3:|Codigo=2"' "$trabajo/salida" ||
  falla "el mensaje del puerto cambio: $(grep LP_ErrorMensaje "$trabajo/salida")"
grep -qF "COM3 es $trabajo/no-hay ([Puertos] COM3 de $trabajo/otro.ini); Codigo=2: no existe ese dispositivo" \
  "$trabajo/errores" || falla "no dice que dispositivo: $(cat "$trabajo/errores")"

# Started with "&" from an interactive terminal, as the README does, the
# simulator keeps serving: a read of the terminal must not stop it.
if command -v script >/dev/null; then
  cat >"$trabajo/terminal.sh" <<FIN
set -m
"$simulador" --protocol "$protocolo" >"$trabajo/linea_terminal" &
for _ in \$(seq 100); do [[ -s "$trabajo/linea_terminal" ]] && break; sleep 0.1; done
printf '[Impresora Fiscal]\nGrabacion=11/12/26 10:00:00\nLP_ImpresoraPuerto=4\n[Puertos]\nCOM4=%s\n' \
  "\$(head -n 1 "$trabajo/linea_terminal")" >"$trabajo/terminal.ini"
"$host" --lib "$biblioteca" --sin-cajas --parametros "$trabajo/terminal.ini" 200 \
  >"$trabajo/terminal.salida" 2>&1
echo "estado \$?" >>"$trabajo/terminal.salida"
kill -CONT %1; kill %1
FIN
  script -qec "bash --norc -i $trabajo/terminal.sh" /dev/null >/dev/null 2>&1 </dev/null
  grep -qx 'estado 0' "$trabajo/terminal.salida" ||
    falla "fiscalsim con & en una terminal no atendio: $(cat "$trabajo/terminal.salida")"
fi

((fallas == 0)) && echo "fiscalhost con $protocolo: bien"
exit $((fallas > 0))
