#!/bin/bash
# Builds both driver libraries, the command-line host, the printer
# simulator and the print service (fiscald), then, for each library: loads
# it as a host does and shows its exported variables at load, then, against a simulated printer of its
# protocol on a pseudo-terminal mapped to COM2, runs the status order (200),
# prints a ticket paid by card and the card's coupon after it.
#   tools/demo.sh [BUILD_DIR]     (default: build)
set -euo pipefail

raiz=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$raiz/build}

# A parameter folder of its own, so nothing of the user's is read or written.
perfil=$(mktemp -d)
simulador=
terminar() {
  if [[ -n $simulador ]]; then kill "$simulador" 2>/dev/null || true; fi
  rm -rf "$perfil"
}
trap terminar EXIT
export XDG_CONFIG_HOME=$perfil
mkdir -p "$perfil/drvfiscal"

# The build says how far it is: the configure, then each target in turn
# with its own share done, a line each quarter; its whole output only
# when it fails. Make counts a share per target, so one call per target
# keeps every line true (one call for all of them would say 100% when the
# first is done).
objetivos=(drvepson drvhasar fiscalhost fiscalsim)
inicio=$(date +%s)
segundos() { echo $(($(date +%s) - inicio)); }
echo "demo: compilando en $dir (la primera vez tarda unos minutos; las siguientes, segundos)"
echo "  configurando"
if ! cmake -S "$raiz" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$perfil/log" 2>&1; then
  cat "$perfil/log"
  exit 1
fi
# fiscald is there when its libraries are (tools/instalar.sh installs them).
[[ -d $dir/fiscald/CMakeFiles/fiscald.dir ]] && objetivos+=(fiscald)
echo "  configurado ($(segundos) s); ahora ${objetivos[*]}, uno tras otro"
# Ninja says [n/m], make [ p%]: a line each time another quarter is done.
# Read line by line in the shell: awk would wait for a whole block of the
# pipe and print a burst of lines at once.
avance() {
  local linea pc hecho=0
  while IFS= read -r linea; do
    if [[ $linea =~ ^\[\ *([0-9]+)/([0-9]+)\] ]]; then
      pc=$((100 * BASH_REMATCH[1] / BASH_REMATCH[2]))
    elif [[ $linea =~ ^\[\ *([0-9]+)%\] ]]; then
      pc=$((10#${BASH_REMATCH[1]}))
    else
      continue
    fi
    if ((pc >= hecho + 25 && pc < 100)); then
      hecho=$((pc - pc % 25))
      printf '  %s %3d%% (%d s)\n' "$1" "$hecho" "$(segundos)"
    fi
  done
}
n=0
for objetivo in "${objetivos[@]}"; do
  n=$((n + 1))
  cual=$(printf '[%d/%d] %-10s' "$n" "${#objetivos[@]}" "$objetivo")
  estado=0
  cmake --build "$dir" --target "$objetivo" -- -j2 2>&1 | tee -a "$perfil/log" |
    avance "$cual" || estado=$?
  if ((estado != 0)); then
    cat "$perfil/log"
    echo "demo: la compilacion de $objetivo fallo"
    exit 1
  fi
  echo "  $cual listo ($(segundos) s)"
done
echo "demo: compilado. Ahora, con cada driver: sus variables al cargar, la orden de estado,"
echo "      un tique pagado con tarjeta y el cupon de la tarjeta, contra la impresora simulada."
echo
host=$dir/host/fiscalhost

for protocolo in epson hasar; do
  biblioteca=$dir/libdrv$protocolo.so
  echo "=== drv$protocolo: variables al cargar"
  "$host" --lib "$biblioteca"
  echo

  # The simulator prints the path of its line, then serves it.
  "$dir/simulador/fiscalsim" --protocol "$protocolo" --roll "$perfil/rollo-$protocolo" \
    --journal "$perfil/diario-$protocolo.jsonl" </dev/null >"$perfil/ruta" &
  simulador=$!
  for _ in $(seq 50); do
    [[ -s $perfil/ruta ]] && break
    sleep 0.1
  done
  ruta=$(head -n 1 "$perfil/ruta")
  [[ -n $ruta ]] || { echo "demo: el simulador no arranco"; exit 1; }
  printf '[Puertos]\nCOM2=%s\n[Impresora Fiscal]\nGrabacion=11/12/26 10:00:00\nLP_ImpresoraPuerto=2\nLP_TipoComprobante=TQ\n' \
    "$ruta" >"$perfil/drvfiscal/fiscal.ini"

  echo "=== drv$protocolo: orden 200 (estado) con la impresora simulada en COM2 ($ruta)"
  "$host" --lib "$biblioteca" --sin-cajas 200 2>&1
  echo

  echo "=== drv$protocolo: un tique (216, 218, 218, 222, 224)"
  orden() {
    local salida
    # fiscalhost ends with status 1 when the order fails.
    if ! salida=$("$host" --lib "$biblioteca" --sin-cajas "$@" 2>&1); then
      echo "$salida" >&2
      echo "demo: la orden $1 fallo" >&2
      exit 1
    fi
    echo "$salida"
  }
  # One line per order as it ends, so that a slow printer shows progress.
  hecha() { sed -n 's/^LP_IMPRIMIR(\([0-9]*\)) ejecutada$/  orden \1: bien/p'; }
  # Argument 12 of the opening order is the document kind: T, a ticket.
  orden 216 "" "" "" "" "" "" "" "" "" "" "" T | hecha
  orden 218 Yerba "" "" "" 2 150.50 "" 21 "" "" T | hecha
  orden 218 Azucar "" "" "" 1 99.99 "" 21 "" "" T | hecha
  orden 222 "Tarjeta VISA" 400.99 | hecha
  orden 224 "Gracias por su compra" | grep -E '^LP_(UltimoComprobante|Ultimo(Total|Neto|Iva))'
  echo
  echo "=== drv$protocolo: el cupon de la tarjeta con que se pago (228)"
  # Type, card, customer, expiry (yymm), shop, coupon, authorisation,
  # operation, amount, instalments, currency, terminal, batch, ticket.
  orden 228 Credito VISA "JUAN PEREZ" 2803 0012345 00000678 AUT991 OP000001 400.99 1 Pesos \
    T0001 L005 "Tique 1" | grep -E '^LP_(UltimoComprobante|Error) '
  echo "--- rollo de papel de la impresora simulada"
  cat "$perfil/rollo-$protocolo"
  echo
  kill "$simulador"
  wait "$simulador" 2>/dev/null || true
  simulador=
done
