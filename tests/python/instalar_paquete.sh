#!/bin/bash
# Installs the Python package as the README says, without network and
# without build isolation, into a folder of its own, and imports it from
# there.
#   instalar_paquete.sh PYTHON PAQUETE CARPETA VERSION
set -euo pipefail
python=$1 paquete=$2 carpeta=$3 version=$4

rm -rf "$carpeta"
mkdir -p "$carpeta"
# pip builds in the source folder: a copy keeps the tree clean.
cp -r "$paquete" "$carpeta/fuente"
rm -rf "$carpeta/fuente/build" "$carpeta/fuente"/src/*.egg-info
PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 \
  "$python" -m pip install -q --no-build-isolation --no-deps --target "$carpeta/destino" \
  "$carpeta/fuente"
cd "$carpeta"
instalada=$(PYTHONPATH="$carpeta/destino" "$python" -c \
  'import drvfiscal, os; print(drvfiscal.__version__, os.path.dirname(drvfiscal.__file__))')
echo "$instalada"
[[ $instalada == "$version $carpeta/destino/drvfiscal" ]]
