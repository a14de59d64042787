// The fiscal memory reports: by dates (208) and by closing numbers (209),
// printed while the progress window is shown.
#include <string>

#include "common/formatos.h"
#include "common/texto.h"
#include "epson/comandos_epson.h"
#include "epson/ordenes_epson.h"

namespace fiscal {

void InformePorFechas(Argumentos& a) {
  VentanaProgreso progreso;
  EnviarImpreso(epson::kInformeFechas, {a[1], a[2], a[3]});
}

void InformePorCierres(Argumentos& a) {
  CamposNumericos cifras;
  const std::string desde = cifras.Entero(LeerEntero(a[1]), 4, "Cierre inicial", a[1]);
  const std::string hasta = cifras.Entero(LeerEntero(a[2]), 4, "Cierre final", a[2]);
  if (!cifras.Caben()) return;
  VentanaProgreso progreso;
  EnviarImpreso(epson::kInformeCierres, {desde, hasta, a[3]});
}

}  // namespace fiscal
