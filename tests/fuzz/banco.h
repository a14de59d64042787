// The machine a fuzz target's driver runs on: a clock that moves only when
// told to, a scripted operator and a scripted serial port, installed in a
// driver in the state of a freshly loaded library.
#pragma once

#include "common/estado.h"
#include "tests/soporte/operador_guionado.h"
#include "tests/soporte/puerto_guionado.h"
#include "tests/soporte/reloj_falso.h"

namespace prueba {

struct Banco {
  Banco() {
    fiscal::ReiniciarDriver();
    fiscal::Entorno& e = fiscal::Estado().entorno;
    e.reloj = &reloj;
    e.operador = &operador;
    e.crear_canal = puerto.Fabrica();
  }
  Banco(const Banco&) = delete;
  Banco& operator=(const Banco&) = delete;

  RelojFalso reloj;
  OperadorGuionado operador;
  PuertoGuionado puerto{reloj};
};

}  // namespace prueba
