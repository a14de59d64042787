# shellcheck shell=bash
# Sourced by the end-to-end scripts that run fiscalsim. It gives:
#   $trabajo  a temporary folder, removed on exit once the simulator is
#             stopped; XDG_CONFIG_HOME and HOME point into it, DISPLAY is
#             unset.
#   falla MESSAGE...  reports a failure and counts it in $fallas.
#   arrancar_simulador FISCALSIM PROTOCOLO [--ordenes] [OPTION...]: starts
#             fiscalsim with its roll in $trabajo/rollo and the other
#             options given, waits for its first line and leaves the pty's
#             path in $linea (exits 1 if it never comes). With --ordenes it
#             reads its orders from a fifo held open on descriptor 3, for
#             orden_simulador; otherwise from /dev/null.
#   orden_simulador ORDER  sends an order and waits for its answer.

trabajo=$(mktemp -d)
sim_pid=
# On exit the simulator must still be running and end when asked, and must
# not have written a sanitizer's report: otherwise the script fails, even
# when every check before passed.
terminar() {
  local estado=$? fin
  exec 3>&-
  if [[ -n $sim_pid ]]; then
    if kill "$sim_pid" 2>/dev/null; then
      wait "$sim_pid" 2>/dev/null
      fin=$?
      # 143: ended by the SIGTERM just sent.
      if ((fin != 0 && fin != 143)); then
        echo "FALLA: fiscalsim termino con estado $fin"
        estado=1
      fi
    else
      wait "$sim_pid" 2>/dev/null
      echo "FALLA: fiscalsim termino solo, con estado $?"
      estado=1
    fi
  fi
  if grep -Eq '(ERROR|WARNING): [A-Za-z]+Sanitizer|runtime error:|SUMMARY: [A-Za-z]+Sanitizer' \
    "$trabajo/fiscalsim.err" 2>/dev/null; then
    echo "FALLA: fiscalsim informo una falla:"
    cat "$trabajo/fiscalsim.err"
    estado=1
  fi
  rm -rf "$trabajo"
  exit "$estado"
}
trap terminar EXIT
export XDG_CONFIG_HOME=$trabajo/perfil HOME=$trabajo
unset DISPLAY

fallas=0
falla() {
  echo "FALLA: $*"
  fallas=$((fallas + 1))
}

arrancar_simulador() {
  local simulador=$1 protocolo=$2
  shift 2
  if [[ ${1-} == --ordenes ]]; then
    shift
    # The simulator answers each order with a line ("ok") after its pty's
    # path.
    mkfifo "$trabajo/al_simulador"
    "$simulador" --protocol "$protocolo" --roll "$trabajo/rollo" "$@" \
      <"$trabajo/al_simulador" >"$trabajo/linea" 2>"$trabajo/fiscalsim.err" &
    sim_pid=$!
    exec 3>"$trabajo/al_simulador"
  else
    "$simulador" --protocol "$protocolo" --roll "$trabajo/rollo" "$@" </dev/null >"$trabajo/linea" \
      2>"$trabajo/fiscalsim.err" &
    sim_pid=$!
  fi
  for _ in $(seq 100); do
    [[ -s $trabajo/linea ]] && break
    sleep 0.1
  done
  linea=$(head -n 1 "$trabajo/linea")
  [[ -n $linea ]] || { echo "fiscalsim no arranco"; exit 1; }
}

orden_simulador() {
  local antes
  antes=$(wc -l <"$trabajo/linea")
  echo "$1" >&3
  for _ in $(seq 300); do
    (($(wc -l <"$trabajo/linea") > antes)) && return
    sleep 0.1
  done
  falla "fiscalsim no respondio a $1"
}
