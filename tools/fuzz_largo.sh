#!/bin/bash
# Runs every fuzz target for a long while, all at once at the lowest
# priority, each growing its corpus in tests/fuzz/corpus/<target>; then
# merges each corpus down to the inputs that add coverage. Crashes are
# left in build-fuzz/hallazgos/<target>/. Prints, per target, the runs it
# made and whether it found anything; fails when one did.
#   tools/fuzz_largo.sh SECONDS [BUILD_DIR]     (default: build-fuzz)
set -euo pipefail

if (($# < 1)) || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "uso: $0 SEGUNDOS [CARPETA_DE_COMPILACION]" >&2
  exit 2
fi
segundos=$1
raiz=$(cd "$(dirname "$0")/.." && pwd)
dir=${2:-$raiz/build-fuzz}
trabajos=${TRABAJOS:-2}

CC=clang CXX=clang++ cmake -S "$raiz" -B "$dir" -DDRVFISCAL_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
objetivos=$(sed -n 's/^fuzz\.\(fuzz_[a-z_]*\)$/\1/p' <(ctest --test-dir "$dir" -N | awk '{print $NF}'))
# shellcheck disable=SC2086
cmake --build "$dir" --target $objetivos -- -j"$trabajos" >/dev/null

declare -A pids
for o in $objetivos; do
  corpus=$raiz/tests/fuzz/corpus/$o
  hallazgos=$dir/hallazgos/$o
  mkdir -p "$corpus" "$hallazgos"
  nice -n 19 "$dir/tests/fuzz/$o" -max_total_time="$segundos" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$hallazgos/" "$corpus" >"$dir/hallazgos/$o.log" 2>&1 &
  pids[$o]=$!
done

estado=0
for o in $objetivos; do
  resultado=ok
  wait "${pids[$o]}" || { resultado="HALLAZGO (ver $dir/hallazgos/$o)"; estado=1; }
  # Keep only what adds coverage, so the corpus stays small enough to keep.
  corpus=$raiz/tests/fuzz/corpus/$o
  fusion=$(mktemp -d)
  nice -n 19 "$dir/tests/fuzz/$o" -merge=1 -rss_limit_mb=2048 -timeout=10 "$fusion" "$corpus" \
    >"$dir/hallazgos/$o.fusion.log" 2>&1 || true
  if [[ -n $(ls -A "$fusion") ]]; then
    find "$corpus" -type f -delete
    cp "$fusion"/* "$corpus"/
  fi
  rm -rf "$fusion"
  corridas=$(grep -Eo 'Done [0-9]+ runs' "$dir/hallazgos/$o.log" | tail -n 1 | grep -Eo '[0-9]+' ||
    grep -Eo '^#[0-9]+' "$dir/hallazgos/$o.log" | tail -n 1 | tr -d '#')
  echo "$o: ${corridas:-?} corridas, $(find "$corpus" -type f | wc -l) entradas en el corpus," \
    "$(du -sh "$corpus" | cut -f1); $resultado"
done
exit "$estado"
