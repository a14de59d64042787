#!/bin/bash
# What a host developer gets from "cmake --install": makes the users' build
# (BUILD_TESTING=OFF: both drivers, the windows module, the tools, no
# tests), checks that an install of a tree with a file missing copies
# nothing, installs the build into a temporary prefix, checks what is there (the libraries and their old
# names, the windows module, lp_fiscal.h, the tools, the pkg-config files,
# the CMake package), then builds the first-ticket example
# (ejemplos/primer_tique) against the installed tree with pkg-config and
# with find_package, for each driver, and runs it against the printer
# simulator: the status order and a ticket; and a ticket through the
# installed fiscald, which finds the installed drivers by name, and one
# through the installed example configuration run by a user who is not
# root. The systemd unit names the prefix given at install time.
#   ci/probar_instalacion.sh [BUILD_DIR]     (default: build-usuario)
set -euo pipefail

raiz=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$raiz/build-usuario}
ejemplo=$raiz/ejemplos/primer_tique

tmp=$(mktemp -d)
simulador=
terminar() {
  [[ -n $simulador ]] && kill "$simulador" 2>/dev/null || true
  rm -rf "$tmp"
}
trap terminar EXIT

fallas=0
falla() {
  echo "probar_instalacion: $*"
  fallas=$((fallas + 1))
}

# The README's build, as a user runs it.
cmake -S "$raiz" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$dir" -- -j2 >/dev/null
[[ ! -e $dir/tests ]] || falla "la compilacion de usuario construyo las pruebas"

# A tree with one file not built: the install stops before copying anything.
hasar=$(cd "$dir" && ls libdrvhasar.so.*.*.*)
mv "$dir/$hasar" "$dir/$hasar.aparte"
if cmake --install "$dir" --prefix "$tmp/a_medias" >"$tmp/log" 2>&1; then
  falla "cmake --install siguio sin $hasar"
fi
mv "$dir/$hasar.aparte" "$dir/$hasar"
grep -q "Nothing was installed" "$tmp/log" || falla "cmake --install no dice que falta: $(cat "$tmp/log")"
[[ ! -e $tmp/a_medias ]] || falla "cmake --install dejo a medias: $(cd "$tmp/a_medias" && find . | head)"

p=$tmp/p
cmake --install "$dir" --prefix "$p" >/dev/null
libdir=$(sed -n 's/^libdir=\${prefix}\///p' "$dir/drvepson.pc")
for f in include/drvfiscal/lp_fiscal.h bin/fiscalhost bin/fiscalsim bin/fiscald \
  lib/systemd/system/fiscald.service share/drvfiscal/fiscald.ini.ejemplo \
  "$libdir"/libdrvfiscal-ventanas.so "$libdir"/cmake/drvfiscal/drvfiscalConfig.cmake \
  "$libdir"/cmake/drvfiscal/drvfiscalConfigVersion.cmake; do
  [[ -e $p/$f ]] || falla "falta $f"
done
for b in drvepson drvhasar; do
  for f in "lib$b.so" "lib$b.so.1" "$b.so" "$b.so.1" "pkgconfig/$b.pc"; do
    [[ -e $p/$libdir/$f ]] || falla "falta $libdir/$f"
  done
  [[ -L $p/$libdir/$b.so ]] || falla "$libdir/$b.so no es un enlace"
done
((fallas == 0)) || exit 1

# The systemd unit runs the program where this install put it.
grep -qxF "ExecStart=$p/bin/fiscald --config /etc/fiscald/fiscald.ini" \
  "$p/lib/systemd/system/fiscald.service" ||
  falla "la unidad de systemd no arranca $p/bin/fiscald: $(grep ExecStart "$p/lib/systemd/system/fiscald.service")"

# The simulator of one protocol on a new pseudo-terminal; the parameter
# file names its line as COM2.
arrancar() {
  "$p/bin/fiscalsim" --protocol "$1" </dev/null >"$tmp/ruta" 2>/dev/null &
  simulador=$!
  for _ in $(seq 50); do
    [[ -s $tmp/ruta ]] && break
    sleep 0.1
  done
  [[ -s $tmp/ruta ]] || { echo "probar_instalacion: el simulador no arranco"; exit 1; }
  printf '[Impresora Fiscal]\nGrabacion=11/12/26 10:00:00\nLP_ImpresoraPuerto=2\nLP_TipoComprobante=TQ\n[Puertos]\nCOM2=%s\n' \
    "$(head -n 1 "$tmp/ruta")" >"$tmp/fiscal.ini"
}
parar() {
  kill "$simulador" 2>/dev/null || true
  wait "$simulador" 2>/dev/null || true
  simulador=
  rm -f "$tmp/ruta"
}
# Runs one built host; its output must end with the ticket's number.
correr() {
  local salida
  if ! salida=$(env -u DISPLAY XDG_CONFIG_HOME="$tmp/sin_perfil" "$@" "$tmp/fiscal.ini" 2>&1) ||
    ! grep -q '^tique [0-9]*, total 301.00$' <<<"$salida"; then
    falla "$* no imprimio el tique:"
    echo "$salida"
  fi
}

# A ticket through a fiscald that writes its address into file $1, on its
# printer $2.
tique_por_fiscald() {
  python3 - "$1" "$2" <<'FIN'
import json, sys, time, urllib.request
for _ in range(600):
    url = open(sys.argv[1]).read().strip()
    if url:
        break
    time.sleep(0.1)
textos = [""] * 11 + ["T"]
cuerpo = {"ordenes": [{"orden": 216, "textos": textos},
                      {"orden": 218, "textos": ["Pan", "", "", "", "1", "301", "", "21", "", "", "T"]},
                      {"orden": 222, "textos": ["Efectivo", "301"]}, {"orden": 224}]}
pedido = urllib.request.Request(url + f"/v1/impresoras/{sys.argv[2]}/trabajos?esperar=60",
                                json.dumps(cuerpo).encode(),
                                {"Idempotency-Key": "1", "Content-Type": "application/json"})
trabajo = json.load(urllib.request.urlopen(pedido, timeout=120))
sys.exit(trabajo["estado"] != "hecho" or trabajo["resultados"][-1]["totales"]["total"] != "301.00")
FIN
}

# The installed fiscald finds the installed driver by its name and prints
# a ticket through it.
servicio() {
  printf '[Servicio]\nEscuchar=127.0.0.1:0\nDiario=%s\n[Impresora caja]\nDriver=%s\nParametros=%s\n' \
    "$tmp/trabajos-$1.db" "$1" "$tmp/fiscal.ini" >"$tmp/fiscald.ini"
  env -u DISPLAY "$p/bin/fiscald" --config "$tmp/fiscald.ini" >"$tmp/url" 2>"$tmp/fiscald.err" &
  local pid=$!
  if ! tique_por_fiscald "$tmp/url" caja; then
    falla "fiscald instalado no imprimio el tique con $1:"
    cat "$tmp/fiscald.err"
  fi
  kill "$pid"
  wait "$pid" || true
}

# The installed example configuration, copied and pointed at a parameter
# file, runs as it is for a user who is not root (nobody, when this runs
# as root), with a simulated printer of that user; on the example's port.
configuracion_de_ejemplo() {
  local d=$tmp/ejemplo como=()
  mkdir -p "$d"
  if ((EUID == 0)); then
    como=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    chmod 755 "$tmp"
    chown nobody "$d"
  fi
  "${como[@]}" "$p/bin/fiscalsim" --protocol epson </dev/null >"$d/ruta" 2>/dev/null &
  local sim=$!
  for _ in $(seq 50); do
    [[ -s $d/ruta ]] && break
    sleep 0.1
  done
  printf '[Impresora Fiscal]\nGrabacion=11/12/26 10:00:00\nLP_ImpresoraPuerto=2\nLP_TipoComprobante=TQ\n[Puertos]\nCOM2=%s\n' \
    "$(head -n 1 "$d/ruta")" >"$d/caja.ini"
  sed "s|^Parametros=.*|Parametros=caja.ini|" "$p/share/drvfiscal/fiscald.ini.ejemplo" >"$d/fiscald.ini"
  (cd "$d" && "${como[@]}" env -u DISPLAY "$p/bin/fiscald" --config fiscald.ini) >"$d/url" 2>"$d/err" &
  local pid=$!
  if ! tique_por_fiscald "$d/url" caja1; then
    falla "el ejemplo instalado no anda tal como es:"
    cat "$d/err"
  fi
  kill "$pid" "$sim" 2>/dev/null || true
  wait "$pid" "$sim" || true
}

export PKG_CONFIG_PATH=$p/$libdir/pkgconfig
for b in drvepson drvhasar; do
  protocolo=${b#drv}
  # pkg-config: the compiler line a Makefile would have.
  # shellcheck disable=SC2046
  cc -std=c99 -Wall -Wextra -pedantic -Werror -o "$tmp/pc_$b" "$ejemplo/primer_tique.c" $(pkg-config --cflags --libs "$b")
  # find_package: the example's own CMakeLists.txt.
  cmake -S "$ejemplo" -B "$tmp/cmake_$b" -DCMAKE_PREFIX_PATH="$p" -DDRIVER="$b" >/dev/null
  cmake --build "$tmp/cmake_$b" >/dev/null

  arrancar "$protocolo"
  correr env LD_LIBRARY_PATH="$p/$libdir" "$tmp/pc_$b"
  correr "$tmp/cmake_$b/primer_tique"
  servicio "$protocolo"
  parar
done
configuracion_de_ejemplo
((fallas == 0)) || exit 1
echo "instalacion: bibliotecas, cabecera, pkg-config y paquete de CMake en orden; primer tique con ambos drivers, tambien por fiscald y con su ejemplo de configuracion"
