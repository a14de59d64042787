#!/bin/bash
# Installs the Python package as the README says, without network, and
# imports it from there: with PYTHON into a folder of its own, then with the
# README's very commands (a virtual environment, pip install
# --no-build-isolation ./python) in an environment without setuptools and
# wheel, and with every other Python 3.9 or later on this machine (the
# python3 of the PATH when it is another one, pyenv's).
#   instalar_paquete.sh PYTHON PAQUETE CARPETA VERSION
set -euo pipefail
python=$1 paquete=$2 carpeta=$3 version=$4
export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1

rm -rf "$carpeta"
mkdir -p "$carpeta/arbol"
# The README's ./python, copied so that the tree stays clean.
cp -r "$paquete" "$carpeta/arbol/python"
rm -rf "$carpeta/arbol/python/build" "$carpeta/arbol/python"/src/*.egg-info

fallas=0
# importa PYTHON [PYTHONPATH]: the installed package, not the source's.
importa() {
  local instalada
  instalada=$(cd "$carpeta" && PYTHONPATH=${2:-} "$1" -c \
    'import drvfiscal, os; print(drvfiscal.__version__, os.path.dirname(drvfiscal.__file__))')
  if [[ $instalada != "$version "*/drvfiscal || $instalada == *"/arbol/"* ]]; then
    echo "FALLA: $1 importa $instalada"
    fallas=$((fallas + 1))
  fi
}

"$python" -m pip install -q --no-build-isolation --no-deps --target "$carpeta/destino" \
  "$carpeta/arbol/python"
importa "$python" "$carpeta/destino"

# The README's commands with interpreter $1 in virtual environment $2.
como_el_readme() {
  local py=$1 venv=$carpeta/$2
  echo "--- $2: $("$py" --version 2>&1)"
  "$py" -m venv --system-site-packages "$venv"
  if ! (cd "$carpeta/arbol" && "$venv/bin/pip" install -q --no-build-isolation ./python); then
    echo "FALLA: pip install con $py"
    fallas=$((fallas + 1))
    return
  fi
  importa "$venv/bin/python3"
}

# A Python with pip alone: no setuptools, no wheel.
"$python" -m venv "$carpeta/solo_pip"
"$carpeta/solo_pip/bin/python3" -m pip uninstall -q -y setuptools wheel 2>/dev/null || true
if "$carpeta/solo_pip/bin/python3" -c 'import setuptools' 2>/dev/null; then
  echo "FALLA: no se pudo quitar setuptools del entorno"
  fallas=$((fallas + 1))
fi
como_el_readme "$carpeta/solo_pip/bin/python3" venv_solo_pip

# Every other interpreter of this machine.
declare -A vistos=(["$(realpath "$python")"]=1)
otros=()
for p in "$(command -v python3 || true)" "${PYENV_ROOT:-$HOME/.pyenv}"/versions/3.*/bin/python3; do
  [[ -x $p ]] || continue
  real=$(cd "$carpeta" && "$p" -c 'import sys; print(sys.executable if sys.version_info >= (3, 9) else "")' 2>/dev/null) || continue
  [[ -n $real && -z ${vistos[$(realpath "$real")]:-} ]] || continue
  vistos[$(realpath "$real")]=1
  otros+=("$real")
done
n=0
for p in "${otros[@]}"; do
  n=$((n + 1))
  como_el_readme "$p" "venv_otro_$n"
done
echo "instalado con $python, con solo pip y con ${#otros[@]} Python mas"
((fallas == 0))
