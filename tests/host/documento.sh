#!/bin/bash
# fiscalhost --documento against fiscalsim: a ticket, an invoice A to a
# registered customer, a document paid for the printer's own total; the
# answer's number and totals are the roll's. A document whose payments
# fall short and one whose item the printer refuses are cancelled (the next
# ticket prints); a document the printer could not take is refused before
# any frame reaches it. --configurar sets what a document depends on.
#   documento.sh FISCALHOST FISCALSIM PROTOCOLO BIBLIOTECA
set -uo pipefail
host=$1 simulador=$2 protocolo=$3 biblioteca=$4

# shellcheck source=tests/soporte/simulador.sh
source "$(dirname "${BASH_SOURCE[0]}")/../soporte/simulador.sh"
tramas() { grep -c '"dir":"rx","tipo":"trama"' "$trabajo/diario" 2>/dev/null; }
rollo() { [[ ! -e $trabajo/rollo ]] || iconv -f CP1252 -t UTF-8 "$trabajo/rollo"; }

# The simulator takes orders (orden_simulador) as well as frames.
arrancar_simulador "$simulador" "$protocolo" --ordenes --journal "$trabajo/diario"

configurar() {
  "$host" --configurar --dispositivo "$linea" --puerto 3 --acentos S "$@" >/dev/null ||
    falla "--configurar $*"
}

# documento NAME STATUS JSON: prints the document; its answer in
# $trabajo/respuesta, its standard error in $trabajo/errores, the roll it
# printed in $trabajo/impreso.
documento() {
  local nombre=$1 esperado=$2 desde
  printf '%s' "$3" >"$trabajo/documento.json"
  desde=$(($(rollo | wc -l) + 1))
  "$host" --lib "$biblioteca" --sin-cajas --documento "$trabajo/documento.json" \
    >"$trabajo/respuesta" 2>"$trabajo/errores"
  local estado=$?
  rollo | tail -n +"$desde" >"$trabajo/impreso"
  if ((estado != esperado)); then
    falla "$nombre: estado $estado, no $esperado"
    cat "$trabajo/respuesta" "$trabajo/errores"
    return 1
  fi
}
# campo KEY...: a field of the answer ("null" for null).
campo() {
  python3 -c 'import json, sys
v = json.load(open(sys.argv[1]))
for clave in sys.argv[2:]:
    v = v[clave]
print("null" if v is None else v)' "$trabajo/respuesta" "$@"
}
# The amount the roll printed on the line that begins with $1.
importe_impreso() { grep "^$1 " "$trabajo/impreso" | tail -n 1 | awk '{print $NF}'; }
# compara NAME TIPO LETRA TOTAL: the answer says this, and the roll the
# same number and total.
compara() {
  local nombre=$1 tipo=$2 letra=$3 total=$4 numero
  numero=$(grep -o 'Comprobante Nro\. [0-9]*' "$trabajo/impreso" | awk '{print $3 + 0}')
  [[ $(campo tipo) == "$tipo" ]] || falla "$nombre: tipo $(campo tipo)"
  [[ $(campo letra) == "$letra" ]] || falla "$nombre: letra $(campo letra), no $letra"
  [[ -n $numero && $(campo numero) == "$numero" ]] ||
    falla "$nombre: numero $(campo numero), el rollo dice ${numero:-ninguno}"
  [[ $(campo totales total) == "$total" ]] || falla "$nombre: total $(campo totales total)"
  [[ $(importe_impreso TOTAL) == "$total" ]] ||
    falla "$nombre: el rollo totaliza $(importe_impreso TOTAL), no $total"
}

tique='{"tipo": "tique",
  "items": [{"descripcion": "Ñandú", "cantidad": 2, "precio": "150.50", "iva": 21},
            {"descripcion": "Bombilla", "cantidad": 1, "precio": 99.99, "iva": 10.5}],
  "ajustes": [{"descripcion": "Descuento", "importe": "-30.00"}],
  "pagos": [{"medio": "Efectivo", "importe": "370.99"}],
  "pie": ["Gracias por su compra"]}'

# --- A ticket.
configurar --tipo TQ --iva I
if documento tique 0 "$tique"; then
  compara tique tique null 370.99
  grep -q 'Ñandú' "$trabajo/impreso" || falla "tique: el rollo no dice Ñandú"
fi

# --- Paid for the total the printer computed: cash for all of it.
if documento "sin pagos" 0 '{"tipo": "tique",
  "items": [{"descripcion": "Yerba", "cantidad": 3, "precio": "33.33", "iva": 21}]}'; then
  compara "sin pagos" tique null 99.99
  [[ $(importe_impreso Efectivo) == 99.99 ]] ||
    falla "sin pagos: el rollo paga $(importe_impreso Efectivo) en efectivo"
fi

# --- Payments short of the total: cancelled after the subtotal, before
# any payment; the printer is left without an open document.
if documento "pagos cortos" 1 "${tique/370.99/300.00}"; then
  grep -qxF 'fiscalhost: subtotal: los pagos suman 300.00 y el total del documento es 370.99' \
    "$trabajo/errores" || falla "pagos cortos: $(cat "$trabajo/errores")"
  grep -q 'COMPROBANTE CANCELADO' "$trabajo/impreso" || falla "pagos cortos: no se cancelo"
  [[ -z $(importe_impreso Efectivo) ]] || falla "pagos cortos: se pago"
  [[ ! -s $trabajo/respuesta ]] || falla "pagos cortos: respondio $(cat "$trabajo/respuesta")"
fi
documento "tique tras pagos cortos" 0 "$tique" && compara "tique tras pagos cortos" tique null 370.99

# --- An item the printer refuses: the step and the driver's message, the
# document cancelled. (Both protocols sell an item with command 42h.)
orden_simulador "fault-command 42; reject-field 1"
if documento "item rechazado" 1 "$tique"; then
  grep -q '^fiscalhost: item 1: ' "$trabajo/errores" ||
    falla "item rechazado: no nombra el paso: $(cat "$trabajo/errores")"
  grep -q 'COMPROBANTE CANCELADO' "$trabajo/impreso" || falla "item rechazado: no se cancelo"
fi
orden_simulador "fault-command any"
documento "tique tras el item rechazado" 0 "$tique" &&
  compara "tique tras el item rechazado" tique null 370.99

# --- Refused before anything reaches the printer (an invoice to a printer
# in ticket mode, a wrong check digit below): the mapping's message, and
# not one frame more in the journal.
# refusa NAME MESSAGE JSON
refusa() {
  local antes
  antes=$(tramas)
  if documento "$1" 2 "$3"; then
    grep -qF "$2" "$trabajo/errores" || falla "$1: $(cat "$trabajo/errores")"
  fi
  [[ $(tramas) == "$antes" ]] || falla "$1: el documento rechazado llego a la impresora"
}
# A library whose name does not say its family needs --familia.
cp "$biblioteca" "$trabajo/driver.so"
antes=$(tramas)
printf '%s' "$tique" >"$trabajo/documento.json"
"$host" --lib "$trabajo/driver.so" --sin-cajas --documento "$trabajo/documento.json" \
  >/dev/null 2>"$trabajo/errores"
(($? == 2)) && grep -qF 'no dice si es de la familia epson o hasar: --familia lo dice' \
  "$trabajo/errores" || falla "biblioteca sin familia: $(cat "$trabajo/errores")"
[[ $(tramas) == "$antes" ]] || falla "biblioteca sin familia: llego a la impresora"
"$host" --lib "$trabajo/driver.so" --familia "$protocolo" --sin-cajas \
  --documento "$trabajo/documento.json" >"$trabajo/respuesta" 2>"$trabajo/errores" ||
  falla "--familia $protocolo: $(cat "$trabajo/errores")"
refusa "factura en modo tique" \
  'tipo: la impresora esta en modo tique (LP_TipoComprobante TQ) y no emite facturas' \
  "${tique/\"tique\"/\"factura\"}"

# --- An invoice A to a registered customer, the printer set up for
# ticket-invoices of a registered issuer.
factura='{"tipo": "factura",
  "cliente": {"nombre": "Ferretería Sur SRL", "iva": "responsable_inscripto",
              "documento": {"tipo": "CUIT", "numero": "30-71234567-1"},
              "domicilio": ["Av. Siempreviva 742", "Springfield"]},
  "items": [{"descripcion": "Yerba mate 1kg", "cantidad": "2", "precio": "121", "iva": "21"}],
  "pagos": [{"medio": "Transferencia", "importe": "242.00"}]}'
configurar --tipo TF --iva I
refusa "digito verificador" \
  'cliente.documento.numero: el digito verificador del CUIT 30-71234567-2 no es valido' \
  "${factura/30-71234567-1/30-71234567-2}"
if documento "factura A" 0 "$factura"; then
  compara "factura A" factura A 242.00
  grep -q 'Ferretería Sur SRL' "$trabajo/impreso" || falla "factura A: el rollo no dice el cliente"
  [[ $(campo totales neto) == "$(importe_impreso 'Neto gravado')" &&
    $(campo totales iva) == "$(importe_impreso IVA)" ]] ||
    falla "factura A: neto $(campo totales neto) e IVA $(campo totales iva) no son los del rollo"
fi

# --- A credit note needs the printer to issue them: --configurar says so.
credito="{\"tipo\": \"nota_credito\", \"referencias\": [\"0001-00000001\"], ${factura#*\"factura\",}"
refusa "nota de credito sin LP_EmiteCRE" \
  'tipo: la impresora no emite notas de credito (LP_EmiteCRE 0)' "$credito"
configurar --emite-creditos 1
documento "nota de credito" 0 "$credito" && compara "nota de credito" nota_credito A 242.00

((fallas == 0)) && echo "documentos de fiscalhost con $protocolo: bien"
exit $((fallas > 0))
