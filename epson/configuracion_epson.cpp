// Setting the printer up: its clock from the computer's (212) and one
// header or trailer title line, with print attributes (232).
#include <cstdint>

#include "common/estado.h"
#include "common/formatos.h"
#include "common/linea_titulo.h"
#include "epson/comandos_epson.h"
#include "epson/ordenes_epson.h"

namespace fiscal {

namespace {

constexpr int kCifrasLineaTitulo = 4;

}  // namespace

void FijarReloj(Argumentos&) {
  const FechaHora ahora = ElReloj().Ahora();
  EnviarComando(epson::kFijarReloj, {FechaImpresora(ahora), HoraImpresora(ahora)});
}

void GrabarTitulo(Argumentos& a) { GrabarLineaTitulo(a, kCifrasLineaTitulo); }

}  // namespace fiscal
