#!/bin/bash
# Lists every place where clang-format, with the committed .clang-format,
# would change a C or C++ file of the tree, and fails when there is one.
# Exits 77 (skipped) when there is no clang-format.
#   verificar_formato.sh RAIZ [CLANG_FORMAT]
set -euo pipefail
raiz=$1
formateador=${2:-clang-format}

if ! command -v "$formateador" >/dev/null 2>&1; then
  echo "formato: no hay clang-format (tools/instalar.sh lo instala); no se revisa el formato"
  exit 77
fi
cd "$raiz"

# The files of the checkout, new ones included; outside git, those below
# the source folders.
patrones=('*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
archivos=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' f; do
    [[ -f $f ]] && archivos+=("$f")
  done < <(git ls-files -z --cached --others --exclude-standard -- "${patrones[@]}")
else
  nombres=()
  for p in "${patrones[@]}"; do nombres+=(-o -name "$p"); done
  while IFS= read -r -d '' f; do
    archivos+=("$f")
  done < <(find bench central ci common documento ejemplos epson fiscald hasar host instalador python simulador tests tools -type f \
             \( "${nombres[@]:1}" \) -print0 2>/dev/null)
fi
if ((${#archivos[@]} == 0)); then
  echo "formato: no hay archivos que revisar en $raiz" >&2
  exit 1
fi

# --dry-run names each place it would change, as a compiler warning.
if ! "$formateador" --dry-run --Werror "${archivos[@]}"; then
  echo "formato: hay archivos fuera del estilo; clang-format -i ARCHIVO los corrige"
  exit 1
fi
echo "formato: ${#archivos[@]} archivos en el estilo de .clang-format"
