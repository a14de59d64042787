#!/bin/bash
# docs/web.md's way to the service, as a reader follows it: a fresh clone of
# the working tree, then every shell block of "From a web point of sale",
# up to the page example, run in order in the clone, each in a shell of its
# own (as pasted, they share only files). Then: the ticket of the first
# curl example is "hecho" with number 1 and total 301.00, the roll shows its
# item, and the last block leaves neither the service nor the printer
# running.
#   seccion_web.sh RAIZ BUILD_DIR            the build block's targets are
#                                            checked, BUILD_DIR stands for build/
#   seccion_web.sh RAIZ --compilar           the build block runs as written
# The service listens on the documented port, 8620: in a network namespace of
# its own where the system allows one, else only when the port is free
# (exit 77, skipped, when it is taken).
set -uo pipefail
raiz=$1 construccion=$2

tmp=$(mktemp -d)
clon=$tmp/clon
terminar() {
  # Whatever a failed run left behind.
  for pid in "$clon"/prueba/web/*.pid; do
    [[ -s $pid ]] && kill "$(cat "$pid")" 2>/dev/null
  done
  rm -rf "$tmp"
}
trap terminar EXIT
export HOME=$tmp XDG_CONFIG_HOME=$tmp/perfil
unset DISPLAY

falla() {
  echo "FALLA: $*"
  exit 1
}

# The working tree as it is, tracked changes included: a commit of them
# that moves no branch (none when there are none).
revision=$(git -C "$raiz" stash create) || falla "git stash create"
git clone -q --no-checkout "$raiz" "$clon" || falla "git clone"
git -C "$clon" checkout -q "${revision:-HEAD}" || falla "git checkout"

# The shell blocks: indented by four spaces, from the section's heading to
# the page example, but the JSON of the answer.
mkdir "$tmp/bloques"
awk -v dir="$tmp/bloques" '
  /^## From a web point of sale/ { dentro = 1; next }
  /^The same from a page/ { dentro = 0 }
  !dentro { next }
  /^    / {
    if (!en_bloque) { en_bloque = 1; n++; json = substr($0, 5, 1) == "{" }
    if (!json) print substr($0, 5) > sprintf("%s/%02d.sh", dir, n)
    next
  }
  /^$/ { next }
  { en_bloque = 0 }
' "$clon/docs/web.md"
bloques=("$tmp"/bloques/*.sh)
((${#bloques[@]} >= 4)) || falla "la seccion no tiene los bloques esperados: ${#bloques[@]}"

primero=${bloques[0]}
compilar=$(grep -m1 '^cmake ' "$primero") || falla "el primer bloque no compila"
if [[ $construccion == --compilar ]]; then
  echo "== compilando como dice la seccion"
else
  # Every program the section runs is among the targets it builds; the
  # build tree at hand stands for the one it would make.
  for programa in $(cat "${bloques[@]:1}" | grep -oE 'build/(fiscald|host|simulador)/[a-z]+' | sort -u); do
    grep -qE -- "--target( [a-z]+)* ${programa##*/}( |$)" <<<"$compilar" ||
      falla "la seccion usa $programa sin compilarlo: $compilar"
  done
  grep -v '^cmake ' "$primero" >"$primero.resto"
  mv "$primero.resto" "$primero"
  ln -s "$(cd "$construccion" && pwd)" "$clon/build"
fi

# The blocks one after the other; each one's output kept.
cat >"$tmp/correr.sh" <<FIN
set -u
cd "$clon"
for bloque in "$tmp"/bloques/*.sh; do
  echo "== \$(basename "\$bloque")"
  cat "\$bloque"
  bash -e "\$bloque" >"\$bloque.salida" 2>&1
  estado=\$?
  cat "\$bloque.salida"
  ((estado == 0)) || { echo "== el bloque termino con estado \$estado"; exit 1; }
done
FIN
if unshare -rn true 2>/dev/null; then
  unshare -rn bash -c "ip link set lo up && bash '$tmp/correr.sh'"
elif (exec 3<>/dev/tcp/127.0.0.1/8620) 2>/dev/null; then
  echo "el puerto 8620 esta ocupado y no hay espacio de red propio: no se prueba"
  exit 77
else
  bash "$tmp/correr.sh"
fi
(($? == 0)) || falla "un bloque de la seccion fallo"

# The document's ticket, number 1, from the answer of its curl block.
curl_salida=$(grep -lE '^curl .*/documentos\?' "$tmp"/bloques/*.sh) || falla "no hay curl de documento"
python3 - "$curl_salida.salida" <<'FIN' || falla "el documento no salio: $(cat "$curl_salida.salida")"
import json, sys
trabajo = json.load(open(sys.argv[1]))
documento = trabajo["documento"]
assert trabajo["estado"] == "hecho", trabajo
assert documento["numero"] == 1 and documento["totales"]["total"] == "301.00", documento
FIN
# The quote: the printer's total and the change of the payment sent.
curl_salida=$(grep -l '^curl .*/documentos/totales' "$tmp"/bloques/*.sh) || falla "no hay curl de cotizacion"
python3 - "$curl_salida.salida" <<'FIN' || falla "la cotizacion no es la esperada: $(cat "$curl_salida.salida")"
import json, sys
cotizacion = json.load(open(sys.argv[1]))
assert (cotizacion["totales"]["total"], cotizacion["vuelto"]) == ("301.00", "199.00"), cotizacion
FIN
# The same sale as raw orders, the next number.
curl_salida=$(grep -l '^curl .*/trabajos' "$tmp"/bloques/*.sh) || falla "no hay curl de ordenes"
python3 - "$curl_salida.salida" <<'FIN' || falla "el tique de ordenes no salio: $(cat "$curl_salida.salida")"
import json, sys
trabajo = json.load(open(sys.argv[1]))
cierre = trabajo["resultados"][-1]
assert trabajo["estado"] == "hecho", trabajo
assert cierre["ultimo_comprobante"] == 2 and cierre["totales"]["total"] == "301.00", cierre
FIN
rollo=$(grep -l '^iconv ' "$tmp"/bloques/*.sh) || falla "no hay bloque que muestre el rollo"
grep -q 'Yerba mate 1kg' "$rollo.salida" || falla "el rollo no muestra el tique: $(cat "$rollo.salida")"

# The last block stopped both (a zombie nobody reaped counts as gone).
vivo() { [[ -r /proc/$1/stat && $(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1) != Z ]]; }
for pid in "$clon"/prueba/web/*.pid; do
  p=$(cat "$pid")
  for _ in $(seq 600); do
    vivo "$p" || break
    sleep 0.1
  done
  ! vivo "$p" || falla "$(basename "$pid" .pid) sigue andando tras el ultimo bloque"
done
echo "la seccion web del README anda pegada en orden en un clon nuevo"
