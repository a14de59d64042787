// The end of an Epson fiscal document: cancel (223) and close (224).
#include <string>

#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "epson/comandos_epson.h"
#include "epson/ordenes_epson.h"

namespace fiscal {

void CancelarComprobante(Argumentos&) {
  // Clears the trailer lines before the cancelling adjustment, whose amount is sent as 0.
  GrabarLineasPie({});
  EnviarImpreso(ModoTicket() ? epson::kAjusteTique : epson::kAjusteFactura,
                {"Cancelacion manual", "0", "C"});
}

void CerrarComprobante(Argumentos& a) {
  // The three observation arguments, each cut to LP_LonObsFac, become the trailer lines ahead of
  // the subtotal.
  GrabarLineasPie(
      {Cortado(a[1], LP_LonObsFac), Cortado(a[2], LP_LonObsFac), Cortado(a[3], LP_LonObsFac)});
  bool ticket = ModoTicket();
  ElEnlace().ErrorPapelFatal = 1;
  ElEnlace().ToleraRechazo = 1;
  PedirSubtotal(ticket ? epson::kSubtotalTique : epson::kSubtotalFactura, "A", kDEL);
  // If the subtotal failed, no close is sent and LP_UltimoComprobante is left untouched.
  if (LP_Error) return;
  ComprobanteEnCurso& doc = Estado().comprobante;
  if (ticket) {
    EnviarImpreso(epson::kCerrarTique, {"T"});
  } else {
    EnviarImpreso(epson::kEstado, {"D"});
    if (LP_Error) return;
    // The letter sent with the close is the first character of the second field of the printer's
    // status answer.
    doc.Letra = ElEnlace().CamposRespuesta[1].Valor().substr(0, 1);
    EnviarComando(epson::kCerrarFactura, {doc.TipoDocumento.Valor(), doc.Letra.Valor(), "Cierre"});
  }
  // A refused or lost answer carries no document number.
  if (!LP_Error) LP_UltimoComprobante = NumeroDevuelto(1);
}

}  // namespace fiscal
