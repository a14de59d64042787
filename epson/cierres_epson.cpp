// The daily closings: X (206) and Z (207), shown in the information window
// and recorded in the closings log.
#include "common/estado.h"
#include "common/ordenes.h"
#include "common/registro_cierres.h"
#include "epson/comandos_epson.h"
#include "epson/ordenes_epson.h"

namespace fiscal {

void CierreDiario(char letra, int16_t orden) {
  GrabarLineasPie({});
  {
    VentanaProgreso progreso;
    EnviarImpreso(epson::kCierreDiario, {std::string_view(&letra, 1), "P"});
  }
  MostrarRespuesta(orden);
  AnotarCierre(letra);
}

void CierreX(Argumentos&) { CierreDiario('X', kOrdenCierreX); }
void CierreZ(Argumentos&) { CierreDiario('Z', kOrdenCierreZ); }

}  // namespace fiscal
