#!/bin/sh
# For a test judged by what it prints (PASS_REGULAR_EXPRESSION), which
# CTest reads instead of the exit status: runs the program and, when it
# ends with another status than the one expected (a crash after the
# expected line, a sanitizer's exit code), says so in a line that the
# test's FAIL_REGULAR_EXPRESSION catches.
# uso: con_estado.sh ESTADO_ESPERADO PROGRAMA [ARGUMENTO...]
esperado=$1
shift
"$@"
estado=$?
if [ "$estado" -ne "$esperado" ]; then
  echo "FALLA: el programa termino con estado $estado, no $esperado"
fi
exit "$estado"
