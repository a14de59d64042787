// The Hasar order dispatch: each order code turned into printer commands,
// and the orders made of one or a few commands.
#include "hasar/ordenes_hasar.h"

#include <string>

#include "common/driver.h"
#include "common/estado.h"
#include "common/fecha_impresora.h"
#include "common/formatos.h"
#include "common/linea_titulo.h"
#include "common/lp_fiscal.h"
#include "common/ordenes.h"
#include "common/traza.h"
#include "hasar/comandos_hasar.h"

namespace fiscal {

namespace {

// The argument the dispatch never takes from the host.
constexpr int kArgumentoVacio = 22;

// True only when the argument, read by LeerDecimal, exceeds a default-constructed Decimal.
// AbrirNoFiscal uses it to choose between its two opening commands.
bool MayorQueCero(std::string_view t) { return LeerDecimal(t) > Decimal{}; }

// Sends the status command with default marks, so a refusal is an error. Unlike the information
// orders, it shows no answer.
void ConsultarEstado(Argumentos&) { EnviarHasar(hasar::kEstado, {}); }

// "K" and "{" are unknown to some models: no error then.
void ComandoK(Argumentos&) { EnviarHasar(hasar::kComandoK, {}, kTolera); }
// The table gives this handler two order codes, kOrdenComandoLlave and kOrdenComandoBarra, so both
// send the same command.
void ComandoLlave(Argumentos&) { EnviarHasar(hasar::kComandoLlave, {}, kTolera); }

// Sends a two-character line count with both marks: a refusal is tolerated, and printer faults
// count as errors.
void AvanzarPapel(Argumentos& a) {
  int64_t lineas = LeerEntero(a[1]);
  // An argument that LeerEntero reads as 0 still advances one line, so "0" goes out as a count of
  // 1.
  if (lineas == 0) lineas = 1;
  CamposNumericos cifras;
  const std::string campo = cifras.Entero(lineas, 2, "Lineas", a[1]);
  // A count that Entero cannot fit in its 2 characters leaves Caben false, and the order returns
  // without sending anything.
  if (!cifras.Caben()) return;
  EnviarHasar(hasar::kAvanzarPapel, {campo}, {.tolera = true, .papel = true});
}

// Date and time come from one reading of the host clock, so the two fields always describe the
// same instant.
void FijarReloj(Argumentos&) {
  const FechaHora ahora = ElReloj().Ahora();
  EnviarHasar(hasar::kFijarReloj, {FechaImpresora(ahora), HoraImpresora(ahora)});
}

void LeerReloj(Argumentos&) {
  // A failed answer has blank fields: the host then reads 0, no date.
  EnviarHasar(hasar::kLeerReloj, {});
  const Enlace& en = ElEnlace();
  // Field 0 is the date and field 1 the time, the same order the clock captions use in the
  // information window.
  LP_FechaImpresora = SerialDeFechaImpresora(en.CamposRespuesta[0].Valor());
  LP_HoraImpresora = SerialDeHoraImpresora(en.CamposRespuesta[1].Valor());
}

// A text line of the open document, by the kind of document.
void LineaTexto(Argumentos& a) {
  // 'P' and 'Z' documents each cut the text to their own width parameter. Every other kind, a
  // blank included, takes the fiscal text command, which carries one extra field.
  switch (TipoAbierto()) {
    case 'P': EnviarHasar(hasar::kTextoRecibo, {Cortado(a[1], LP_LonLinPag)}, kImprime); break;
    case 'Z': EnviarHasar(hasar::kTextoCotizacion, {Cortado(a[1], LP_LonLinCot)}, kImprime); break;
    default: EnviarHasar(hasar::kTextoFiscal, {Cortado(a[1], LP_LonObsFac), "1"}, kImprime); break;
  }
}

// The five title commands go out before the opening. Blank text reaches the printer as kSinValor,
// which erases each line, and their default marks make a refusal an error.
void AbrirNoFiscal(Argumentos& a) {
  // Header lines 06 to 10 hold the data of the last fiscal document.
  for (int linea = 6; linea <= 10; ++linea) GrabarTituloHasar(linea, {});
  // A positive argument selects the sheet variant of the opening; zero, or any value not above it,
  // opens the plain non-fiscal document.
  EnviarHasar(MayorQueCero(a[1]) ? hasar::kAbrirNoFiscalHoja : hasar::kAbrirNoFiscal, {}, kImprime);
}

void LineaNoFiscal(Argumentos& a) {
  EnviarHasar(hasar::kTextoNoFiscal, {Cortado(a[1], LP_LonLinNoF), "1"}, kImprime);
}

// The trailer lines are written first, at 40 characters each with refusals tolerated. Then the
// close command is sent, and LP_UltimoComprobante is zeroed.
void CerrarNoFiscal(Argumentos& a) {
  constexpr int kAnchoPie = 40;
  GrabarPieHasar(a, kAnchoPie);
  EnviarHasar(hasar::kCerrarNoFiscal, {}, kImprime);
  LP_UltimoComprobante = 0;
}

void GrabarTitulo(Argumentos& a) { GrabarLineaTitulo(a, 2); }

// EjecutarDeTabla finds each order code here. kOrdenEstado and kOrdenInformacion1 both send the
// status command, but only the second captions and shows the answer. Likewise, kOrdenMostrarReloj
// shows the clock answer, while kOrdenLeerReloj stores it as serials.
constexpr Orden kOrdenes[] = {
    {kOrdenEstado, ConsultarEstado},
    {kOrdenInformacion1, ConsultarHasar<kOrdenInformacion1, hasar::kEstado>},
    {kOrdenInformacion2, ConsultarHasar<kOrdenInformacion2, hasar::kConfiguracion>},
    {kOrdenInformacion3, ConsultarHasar<kOrdenInformacion3, hasar::kInicializacion>},
    {kOrdenInformacion4, ConsultarHasar<kOrdenInformacion4, hasar::kCapacidadMemoria>},
    {kOrdenInformacion5, ConsultarHasar<kOrdenInformacion5, hasar::kContadores>},
    {kOrdenCierreX, CierreXHasar},
    {kOrdenCierreZ, CierreZHasar},
    {kOrdenInformeFechas, InformeFechasHasar},
    {kOrdenInformeCierres, InformeCierresHasar},
    {kOrdenComandoK, ComandoK},
    {kOrdenAvanzarPapel, AvanzarPapel},
    {kOrdenFijarReloj, FijarReloj},
    {kOrdenMostrarReloj, ConsultarHasar<kOrdenMostrarReloj, hasar::kLeerReloj>},
    {kOrdenComandoLlave, ComandoLlave},
    {kOrdenComandoBarra, ComandoLlave},
    {kOrdenAbrirComprobante, AbrirComprobanteHasar},
    {kOrdenTextoFiscal, LineaTexto},
    {kOrdenItem, ImprimirItemHasar},
    {kOrdenSubtotal, ImprimirSubtotalHasar},
    {kOrdenImpuesto, ImprimirPercepcionHasar},
    {kOrdenAjuste, ImprimirAjusteHasar},
    {kOrdenPago, ImprimirPagoHasar},
    {kOrdenCancelar, CancelarComprobanteHasar},
    {kOrdenCerrarComprobante, CerrarComprobanteHasar},
    {kOrdenAbrirNoFiscal, AbrirNoFiscal},
    {kOrdenTextoNoFiscal, LineaNoFiscal},
    {kOrdenCerrarNoFiscal, CerrarNoFiscal},
    {kOrdenCuponTarjeta, CuponTarjetaHasar},
    {kOrdenCuponObraSocial, CuponObraSocialHasar},
    {kOrdenLeerReloj, LeerReloj},
    {kOrdenGrabarTitulo, GrabarTitulo},
};

}  // namespace

std::span<const Orden> TablaDeOrdenes() { return kOrdenes; }

// Handlers work on a fresh copy holding arguments 1 to 21 only. Slot 0 and every slot from
// kArgumentoVacio on keep their default, whatever the host passed. ErrorPapelFatal is cleared
// before dispatch, so no value left by the previous order stands when this one begins.
void EjecutarOrdenHasar(int16_t orden, const Argumentos& recibidos) {
  Argumentos argumentos;
  for (int n = 1; n < kArgumentoVacio; ++n) argumentos[n] = recibidos[n];
  if (Param().LP_GenerarLog) TrazarOrden(orden, argumentos);
  ElEnlace().ErrorPapelFatal = 0;
  EjecutarDeTabla(kOrdenes, orden, argumentos);
}

// The host's arguments reach EjecutarOrdenHasar as const and are copied there, so no handler can
// change the caller's array.
void EjecutarOrden(int16_t orden, Argumentos& argumentos) { EjecutarOrdenHasar(orden, argumentos); }

}  // namespace fiscal
