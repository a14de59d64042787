#!/bin/bash
# A ticket and an invoice A, as documents, printed on fiscalsim through
# fiscalhost --sesion with the real driver: the mapping's orders are the
# ones the driver takes.
#   fiscalsim.sh DOCUMENTO_SESION FISCALHOST FISCALSIM PROTOCOLO BIBLIOTECA
set -uo pipefail
sesion=$1 host=$2 simulador=$3 protocolo=$4 biblioteca=$5

# shellcheck source=tests/soporte/simulador.sh
source "$(dirname "${BASH_SOURCE[0]}")/../soporte/simulador.sh"
ini=$XDG_CONFIG_HOME/drvfiscal/fiscal.ini

arrancar_simulador "$simulador" "$protocolo"

# imprimir NOMBRE TIPO DOCUMENTO TOTAL: translates the document for a
# printer of that type, runs its orders and checks the closing's total.
imprimir() {
  local nombre=$1 tipo=$2 documento=$3 total=$4
  "$host" --configurar --dispositivo "$linea" --puerto 3 --tipo "$tipo" --iva I --acentos S \
    >/dev/null || { falla "$nombre: --configurar"; return; }
  printf '%s' "$documento" >"$trabajo/documento.json"
  if ! "$sesion" "$protocolo" "$ini" "$trabajo/documento.json" >"$trabajo/ordenes" 2>"$trabajo/errores"; then
    falla "$nombre: rechazado: $(cat "$trabajo/errores")"
    return
  fi
  if ! "$host" --lib "$biblioteca" --sin-cajas --sesion "$trabajo/ordenes" >"$trabajo/salida" \
    2>"$trabajo/errores"; then
    falla "$nombre: la impresora no lo tomo: $(cat "$trabajo/errores")"
    cat "$trabajo/ordenes"
    grep LP_ErrorMensaje "$trabajo/salida" | tail -n 1
    return
  fi
  tail -n 34 "$trabajo/salida" | grep -q "^LP_UltimoTotal  *$total\$" ||
    falla "$nombre: no totaliza $total: $(tail -n 34 "$trabajo/salida" | grep LP_UltimoTotal)"
}

imprimir tique TQ '{"tipo": "tique",
  "items": [{"descripcion": "Ñandú", "cantidad": 2, "precio": "150.50", "iva": 21},
            {"descripcion": "Bombilla", "cantidad": 1, "precio": 99.99, "iva": 10.5,
             "lineas": ["Acero inoxidable"]}],
  "ajustes": [{"descripcion": "Descuento", "importe": "-30.00"}],
  "pagos": [{"medio": "Efectivo", "importe": "370.99"}],
  "pie": ["Gracias por su compra"]}' 370.99
iconv -f CP1252 -t UTF-8 "$trabajo/rollo" | grep -q 'Ñandú' || falla "tique: el rollo no dice Ñandú"

imprimir "factura A" TF '{"tipo": "factura",
  "cliente": {"nombre": "Ferretería Sur SRL", "iva": "responsable_inscripto",
              "documento": {"tipo": "CUIT", "numero": "30-71234567-1"},
              "domicilio": ["Av. Siempreviva 742", "Springfield"]},
  "items": [{"descripcion": "Yerba mate 1kg", "cantidad": "2", "precio": "121", "iva": "21"}],
  "pagos": [{"medio": "Transferencia", "importe": "242.00"}]}' 242.00
iconv -f CP1252 -t UTF-8 "$trabajo/rollo" | grep -q 'Ferretería Sur SRL' ||
  falla "factura A: el rollo no dice el cliente"

((fallas == 0)) && echo "documentos en $protocolo: bien"
exit $((fallas > 0))
