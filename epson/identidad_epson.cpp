// The first-contact identity query: the last document number, the serial
// number and the model.
#include "common/driver.h"
#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "common/texto.h"
#include "epson/comandos_epson.h"

namespace fiscal {

void ConsultarIdentidad() {
  EstadoDriver& e = Estado();
  const Enlace& en = e.enlace;
  EnviarComando(epson::kEstado, {"N"});
  if (LP_Error) return;
  LP_UltimoComprobante = static_cast<int32_t>(LeerEntero(en.CamposRespuesta[0].Valor()));
  e.SerieLeida = en.CamposRespuesta[6].Valor();
  AsignarFijo(LP_SerieImpresora, e.SerieLeida.Valor());
  EnviarComando(epson::kEstado, {"P"});
  if (LP_Error) return;
  e.ModeloImpresora = en.CamposRespuesta[10].Valor();
}

}  // namespace fiscal
