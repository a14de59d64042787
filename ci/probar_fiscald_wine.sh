#!/bin/bash
# The Windows installer and the service it installs, under the 32-bit Wine
# of ci/instalar_wine.sh (run first by probar_wine32.sh):
#   1. builds drvfiscal-VERSION-instalador.exe (cmake --build BUILD_WIN_DIR
#      --target instalador) and the Linux fiscald, fiscalcentral and
#      fiscalsim;
#   2. in a fresh 32-bit prefix installs it silently (/S /SERVICIO
#      /D=C:\Depósito\drvfiscal, a folder with an accent): every file in
#      its place, the example configuration in ProgramData, and the service
#      refused with status 2, as the example's printer is not set up; then,
#      with the printer's parameters written by the installed fiscalhost,
#      again over the shop's configuration, which stays as it was, and the
#      service registered, with its failure actions;
#   3. runs the installed fiscald.exe beside the Linux fiscald
#      (ci/fiscald_wine.py): two printers on COM ports mapped to
#      fiscalsim, the README's ticket and its replay, kill -9 of the
#      service in mid-ticket and a restart, a worker killed mid-job; a
#      till in a chain, joined to a mosquitto on this machine, printing a
#      document fiscalcentral sends through it, and with mqtts:// and a
#      CA, TLS its MQTT client lacks, printing locally and saying why; then
#      the registered service through sc start, with a configuration in
#      UTF-8 naming its journal and printer folders with accents, an update
#      in the middle of a ticket, and sc stop;
#   4. uninstalls silently: the files and the service gone, the journal
#      and the configuration left in ProgramData.
# Prints one line per check and its time; fails on any FALLA.
#   ci/probar_fiscald_wine.sh [BUILD_WIN_DIR] [NATIVE_BUILD_DIR]
# Defaults build-win and build; results in BUILD_WIN_DIR/fiscald-wine/.
set -euo pipefail

raiz=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=ci/wine_comun.sh
source "$raiz/ci/wine_comun.sh"
nombre_trabajo=fiscald-wine
preparar 32 "$@"
trap parar_wine EXIT
# Wine reads the command line in the locale's encoding: UTF-8 carries the
# folder's accent.
export LC_ALL=C.UTF-8

carpeta='C:\Depósito\drvfiscal'
version=$(sed -n 's/^project(drvfiscal VERSION \([0-9.]*\).*/\1/p' "$raiz/CMakeLists.txt")
instalador=$windows/drvfiscal-$version-instalador.exe

paso_inicio=$SECONDS
paso() {
  echo "== $* ($((SECONDS - paso_inicio)) s)"
  paso_inicio=$SECONDS
}

# Where a Windows path of the prefix lies on this machine.
en_prefijo() {
  local r=${1//\\//}
  echo "$WINEPREFIX/drive_c/${r#C:/}"
}
datos=   # %ProgramData%\drvfiscal, once the prefix exists

# Runs a program of the prefix, its output (without CR) in $trabajo/$1.
en_wine() {
  local log=$trabajo/$1
  shift
  local estado=0
  "$wine" "$@" >"$log.crlf" 2>&1 </dev/null || estado=$?
  tr -d '\r' <"$log.crlf" >"$log"
  return "$estado"
}

# instalar LOG STATUS [OPTION...]: a silent install that must end with
# STATUS.
instalar() {
  local log=$1 esperado=$2 estado=0
  shift 2
  en_wine "$log" "$(ruta_windows "$instalador")" /S "$@" "/D=$carpeta" || estado=$?
  ((estado == esperado)) ||
    falla "el instalador ($*) termino con $estado, no $esperado: $(cat "$trabajo/$log")"
  return 0
}

registrado() { en_wine "$1" reg query 'HKLM\System\CurrentControlSet\Services\fiscald'; }

# Every file of the installation, under the installation folder.
archivos=(drvepson.dll drvhasar.dll fiscalhost.exe fiscald.exe fiscald.ini.ejemplo
  desinstalar.exe lib/libdrvepson.dll.a lib/libdrvhasar.dll.a include/lp_fiscal.h
  lib/cmake/drvfiscal/drvfiscalConfig.cmake lib/cmake/drvfiscal/drvfiscalTargets.cmake
  licencias/mosquitto.txt)

comprobar_instalados() {
  local antes=$fallas a dir
  dir=$(en_prefijo "$carpeta")
  for a in "${archivos[@]}"; do
    [[ -f $dir/$a ]] || falla "no se instalo $carpeta\\${a//\//\\}"
  done
  cmp -s "$dir/drvepson.dll" "$windows/drvepson.dll" ||
    falla "el drvepson.dll instalado no es el de $windows"
  [[ $(head -c 300 "$dir/fiscald.ini.ejemplo") == *$'\r\n'* ]] ||
    falla "el ejemplo no tiene fines de linea CRLF"
  cmp -s "$dir/fiscald.ini.ejemplo" "$datos/fiscald.ini" ||
    falla "la configuracion de ProgramData no es el ejemplo"
  en_wine desinstalar.reg reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\drvfiscal' ||
    true
  # reg writes in the console's code page: the folder's end is compared.
  grep -a UninstallString "$trabajo/desinstalar.reg" | grep -qaF 'drvfiscal\desinstalar.exe"' ||
    falla "Agregar o quitar programas no tiene a drvfiscal: $(cat "$trabajo/desinstalar.reg")"
  ((fallas == antes)) && bien "instalacion silenciosa en $carpeta: ${#archivos[@]} archivos," \
    "el ejemplo (CRLF) como %ProgramData%\\drvfiscal\\fiscald.ini, la entrada para desinstalar"
  return 0
}

# The first-ticket example built with mingw-w64 against the installed
# CMake package, as a host developer does with find_package(drvfiscal).
comprobar_paquete() {
  local dir=$trabajo/primer_tique
  if callado "$trabajo/primer_tique-cmake.log" cmake -S "$raiz/ejemplos/primer_tique" -B "$dir" \
    -DCMAKE_TOOLCHAIN_FILE="$raiz/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release \
    -Ddrvfiscal_DIR="$(en_prefijo "$carpeta\\lib\\cmake\\drvfiscal")" &&
    callado "$trabajo/primer_tique.log" cmake --build "$dir"; then
    bien "un host compilado con find_package(drvfiscal) sobre la carpeta instalada"
  else
    falla "no se pudo compilar ejemplos/primer_tique con el paquete CMake instalado"
  fi
}

# The service as the installer registered it (/SERVICIO).
comprobar_registro() {
  local antes=$fallas
  local config='C:\ProgramData\drvfiscal\fiscald.ini'
  registrado servicio.reg || true
  grep -qaiF 'drvfiscal\fiscald.exe' "$trabajo/servicio.reg" ||
    falla "el servicio no esta registrado con $carpeta\\fiscald.exe: $(cat "$trabajo/servicio.reg")"
  { grep -qaiF -- "--config" "$trabajo/servicio.reg" && grep -qaiF "$config" "$trabajo/servicio.reg"; } ||
    falla "el servicio no lleva --config $config"
  grep -aEq 'Start +REG_DWORD +0x2' "$trabajo/servicio.reg" || falla "el servicio no arranca con Windows"
  # Failure actions as stored, little-endian: a day to reset (0x15180),
  # restart (1) after 5 s (0x1388), restart after 30 s (0x7530). This Wine
  # does not store what ChangeServiceConfig2W sets: then it is only said.
  local acciones
  acciones=$(grep -ai 'FailureActions' "$trabajo/servicio.reg" | tr -d ' \t' | tr 'a-f' 'A-F' || true)
  if [[ -z $acciones ]]; then
    echo "  --    Wine no guarda las acciones de falla del servicio: en Windows, sc qfailure fiscald"
  elif [[ $acciones != *REG_BINARY80510100* || $acciones != *0100000088130000* ||
    $acciones != *0100000030750000* ]]; then
    falla "el servicio no se reinicia a los 5 s y luego a los 30 s: $acciones"
  fi
  ((fallas == antes)) && bien "/SERVICIO registra el servicio fiscald: arranque automatico," \
    "$carpeta\\fiscald.exe --config $config"
  return 0
}

# The uninstaller runs as a copy of itself in %TEMP% and returns at once:
# done when the folder is gone.
desinstalar() {
  local dir antes=$fallas antes_de_desinstalar
  dir=$(en_prefijo "$carpeta")
  antes_de_desinstalar=$(ls "$datos")
  en_wine desinstalar.log "$carpeta\\desinstalar.exe" /S ||
    falla "el desinstalador termino con $?: $(cat "$trabajo/desinstalar.log")"
  for _ in $(seq 1200); do
    [[ -e $dir ]] || break
    sleep 0.1
  done
  [[ ! -e $dir ]] || falla "quedo $carpeta: $(cd "$dir" && find . -type f | tr '\n' ' ')"
  registrado servicio-fin.reg && falla "el servicio sigue registrado"
  en_wine desinstalar-fin.reg reg query \
    'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\drvfiscal' &&
    falla "quedo la entrada para desinstalar"
  [[ $(ls "$datos" 2>&1) == "$antes_de_desinstalar" ]] ||
    falla "el desinstalador toco %ProgramData%\\drvfiscal: $(ls "$datos" 2>&1)"
  ((fallas == antes)) && bien "desinstalacion silenciosa, con fiscald.exe --quitar-servicio:" \
    "sin archivos ni servicio ni entrada; %ProgramData%\\drvfiscal queda como estaba"
  return 0
}

inicio=$SECONDS
objetivos_nativos+=(fiscald fiscalcentral)
objetivos_windows+=(instalador)
compilar
paso "Compilado: $(basename "$instalador"), y fiscald, fiscalcentral y fiscalsim para Linux"
crear_prefijo
datos=$(en_prefijo 'C:\ProgramData\drvfiscal')
paso "Prefijo de 32 bits nuevo"

echo "== El instalador"
# The example's printer has no parameters yet: fiscald refuses to register
# a service that could not start, and the installer ends with 2.
instalar instalar.log 2 /SERVICIO
comprobar_instalados
comprobar_paquete
if registrado servicio-ejemplo.reg; then
  falla "se registro el servicio con una configuracion que no arranca"
else
  bien "/SERVICIO con el ejemplo sin parametros: estado 2, ningun servicio registrado"
fi
# The README's way: the printer's parameters with the installed
# fiscalhost; an update keeps the shop's configuration, and registers the
# service now that it can run.
en_wine configurar.log "$carpeta\\fiscalhost.exe" --configurar \
  --parametros 'C:\ProgramData\drvfiscal\caja1.ini' --puerto 3 --tipo TQ --acentos S ||
  falla "fiscalhost --configurar: $(cat "$trabajo/configurar.log")"
echo '; la configuracion de la tienda' >>"$datos/fiscald.ini"
cp "$datos/fiscald.ini" "$trabajo/fiscald.ini.tienda"
instalar actualizar.log 0 /SERVICIO
if cmp -s "$datos/fiscald.ini" "$trabajo/fiscald.ini.tienda"; then
  bien "otra instalacion deja la configuracion de la tienda como estaba"
else
  falla "otra instalacion cambio %ProgramData%\\drvfiscal\\fiscald.ini"
fi
comprobar_registro
paso "Instalado"

echo "== fiscald.exe instalado, junto al fiscald de Linux"
# Debian's python3, which has pytest for the tests' helpers; the time
# limit only keeps a service that never says its address from hanging the
# stage.
WINE=$wine FISCALD_EXE="$carpeta\\fiscald.exe" INSTALADOR=$(ruta_windows "$instalador") \
  FISCALD=$nativo/fiscald/fiscald FISCALCENTRAL=$nativo/central/fiscalcentral \
  FISCALD_FISCALSIM=$nativo/simulador/fiscalsim TRABAJO=$trabajo/fiscald \
  HOME=$trabajo/sin_perfil XDG_CONFIG_HOME=$trabajo/sin_perfil PYTHONDONTWRITEBYTECODE=1 \
  timeout -k 10 1200 /usr/bin/python3 "$raiz/ci/fiscald_wine.py" || fallas=$((fallas + 1))
paso "fiscald.exe"

echo "== El desinstalador"
desinstalar
paso "Desinstalado"

if ((fallas)); then
  echo "probar_fiscald_wine: $fallas fallas ($((SECONDS - inicio)) s)"
  exit 1
fi
echo "probar_fiscald_wine: el instalador y fiscald.exe andan bajo Wine ($((SECONDS - inicio)) s)"
