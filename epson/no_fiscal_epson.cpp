// Non-fiscal documents on Epson printers: open (225), text line (226) and
// close (227).
#include <string>

#include "common/estado.h"
#include "common/formatos.h"
#include "common/lp_fiscal.h"
#include "epson/comandos_epson.h"
#include "epson/ordenes_epson.h"

namespace fiscal {

void AbrirNoFiscal(Argumentos& a) {
  if (LeerDecimal(a[1]) > Decimal{}) {
    EsperarHojaSuelta();
    if (LP_Error) return;
    EnviarImpreso(epson::kAbrirNoFiscal, {"U", "O"});
    return;
  }
  EnviarImpreso(epson::kAbrirNoFiscal);
}

void TextoNoFiscal(Argumentos& a) {
  EnviarImpreso(epson::kTextoNoFiscal, {Cortado(a[1], LP_LonLinNoF)});
}

void CerrarNoFiscal(Argumentos& a) {
  GrabarLineasPie(
      {Cortado(a[1], LP_LonLinNoF), Cortado(a[2], LP_LonLinNoF), Cortado(a[3], LP_LonLinNoF)});
  EnviarImpreso(epson::kCerrarNoFiscal, {"T"});
  // A refused or lost answer carries no document number.
  if (!LP_Error) LP_UltimoComprobante = NumeroDevuelto(1);
}

}  // namespace fiscal
