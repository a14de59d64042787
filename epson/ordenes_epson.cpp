// The Epson order dispatch: each order code turned into printer commands.
#include "epson/ordenes_epson.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/errores.h"
#include "common/estado.h"
#include "common/formatos.h"
#include "common/lp_fiscal.h"
#include "common/ordenes.h"
#include "epson/comandos_epson.h"

namespace fiscal {

// Only the exact text "TQ" selects ticket mode; "tq", "TQ " or an empty type all fall to the
// invoice commands.
bool ModoTicket() { return Param().LP_TipoComprobante == "TQ"; }

std::string Cortado(std::string_view texto, int ancho, bool del_si_blanco) {
  // The text is cut first and trimmed after, so trailing blanks inside the width are dropped: "Pan
  // azucar" with ancho 5 becomes "Pan  ", then "Pan". With a negative width the result is empty,
  // and it becomes DEL only when del_si_blanco is set.
  std::string r(SinBlancosFinales(texto.substr(0, ancho < 0 ? 0 : static_cast<size_t>(ancho))));
  if (del_si_blanco && r.empty()) r = kDEL;
  return r;
}

void EnviarImpreso(uint8_t codigo, std::span<const std::string_view> campos) {
  // The flag is not cleared after the send, so later commands of the same order also treat paper
  // faults as fatal until something resets it; EjecutarOrdenEpson clears it before each order.
  ElEnlace().ErrorPapelFatal = 1;
  EnviarComando(codigo, campos);
}

void EnviarImpreso(uint8_t codigo, std::initializer_list<std::string_view> campos) {
  EnviarImpreso(codigo, std::span<const std::string_view>(campos.begin(), campos.size()));
}

void EnviarTolerado(uint8_t codigo, std::initializer_list<std::string_view> campos) {
  // ErrorPapelFatal is left as the caller set it, so a tolerated command can still stop on paper
  // faults, as AvanzarPapel arranges.
  ElEnlace().ToleraRechazo = 1;
  EnviarComando(codigo, campos);
}

void GrabarLineasPie(const std::array<std::string, 3>& textos) {
  static constexpr std::string_view kLineas[] = {"11", "12", "13"};
  for (size_t i = 0; i < textos.size(); ++i) {
    ElEnlace().ErrorPapelFatal = 0;
    EnviarTolerado(epson::kTitulo,
                   {kLineas[i], EsBlanco(textos[i]) ? kDEL : SinBlancosFinales(textos[i])});
  }
}

int32_t NumeroDevuelto(int n) {
  int64_t v = LeerEntero(ElEnlace().CamposRespuesta.at(n - 1).Valor());
  // A field too large for the exported number is held at the edge: 5000000000 becomes 2147483647,
  // and -5000000000 becomes -2147483648.
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

namespace {

// Only the query is sent; its answer stays in the link for the caller, and nothing is shown.
void ConsultarEstado(Argumentos&) { EnviarComando(epson::kEstado, {"N"}); }

// 201 to 205: a status query with the order's letter, shown in the
// information window.
template <int16_t kOrden, char kLetra>
void Informacion(Argumentos&) {
  // One static buffer per template instance, so the field handed to EnviarComando stays valid and
  // holds just the order's letter.
  static constexpr char kCampo[] = {kLetra, '\0'};
  EnviarComando(epson::kEstado, {kCampo});
  MostrarRespuesta(kOrden);
}

// These three commands send no fields; under tolerance a refusal does not end the order.
void ComandoK(Argumentos&) { EnviarTolerado(epson::kComandoK); }
void ComandoLlave(Argumentos&) { EnviarTolerado(epson::kComandoLlave); }
void ComandoBarra(Argumentos&) { EnviarTolerado(epson::kComandoBarra); }

// 211: "R" first; a printer that does not know it feeds with "S".
void AvanzarPapel(Argumentos& a) {
  int64_t lineas = LeerEntero(a[1]);
  // Zero, negative or unreadable counts feed one line.
  if (lineas <= 0) lineas = 1;
  CamposNumericos cifras;
  std::string campo = cifras.Entero(lineas, 4, "Lineas", a[1]);
  // When the count does not fit its four places, nothing is sent at all.
  if (!cifras.Caben()) return;
  // Set before the tolerated send so paper faults stop even the first try.
  ElEnlace().ErrorPapelFatal = 1;
  EnviarTolerado(epson::kAvanzarPapel, {campo});
  // The older command goes out only when "R" was refused without a link error.
  if (LP_Error || ElEnlace().ComandoAceptado) return;
  EnviarImpreso(epson::kAvanzarPapelViejo, {campo});
}

// 217: a text line in a ticket, or in an open quotation.
void TextoFiscal(Argumentos& a) {
  if (ModoTicket()) {
    EnviarImpreso(epson::kTextoTique, {Cortado(a[1], LP_LonObsFac)});
  } else if (Estado().comprobante.TipoDocumento == "C") {
    EnviarImpreso(epson::kTextoNoFiscal, {Cortado(a[1], LP_LonLinNoF)});
  } else {
    MostrarError("Solo se utiliza en TQ y cotizaciones");
  }
}

// EjecutarDeTabla looks the order code up here; a code must appear in this table to have any
// effect.
constexpr Orden kOrdenes[] = {
    {kOrdenEstado, ConsultarEstado},
    {kOrdenInformacion1, Informacion<kOrdenInformacion1, 'N'>},
    {kOrdenInformacion2, Informacion<kOrdenInformacion2, 'P'>},
    {kOrdenInformacion3, Informacion<kOrdenInformacion3, 'C'>},
    {kOrdenInformacion4, Informacion<kOrdenInformacion4, 'A'>},
    {kOrdenInformacion5, Informacion<kOrdenInformacion5, 'D'>},
    {kOrdenCierreX, CierreX},
    {kOrdenCierreZ, CierreZ},
    {kOrdenInformeFechas, InformePorFechas},
    {kOrdenInformeCierres, InformePorCierres},
    {kOrdenComandoK, ComandoK},
    {kOrdenAvanzarPapel, AvanzarPapel},
    {kOrdenFijarReloj, FijarReloj},
    {kOrdenMostrarReloj, MostrarReloj},
    {kOrdenComandoLlave, ComandoLlave},
    {kOrdenComandoBarra, ComandoBarra},
    {kOrdenAbrirComprobante, AbrirComprobante},
    {kOrdenTextoFiscal, TextoFiscal},
    {kOrdenItem, ImprimirItem},
    {kOrdenSubtotal, OrdenSubtotal},
    {kOrdenImpuesto, ImprimirImpuesto},
    {kOrdenAjuste, ImprimirAjuste},
    {kOrdenPago, ImprimirPago},
    {kOrdenCancelar, CancelarComprobante},
    {kOrdenCerrarComprobante, CerrarComprobante},
    {kOrdenAbrirNoFiscal, AbrirNoFiscal},
    {kOrdenTextoNoFiscal, TextoNoFiscal},
    {kOrdenCerrarNoFiscal, CerrarNoFiscal},
    {kOrdenCuponTarjeta, CuponTarjeta},
    {kOrdenCuponObraSocial, CuponObraSocial},
    {kOrdenLeerReloj, LeerReloj},
    {kOrdenGrabarTitulo, GrabarTitulo},
    {kOrdenZonasDiseno1, ZonasPrimerFormulario},
    {kOrdenZonasDiseno2, ZonasSegundoFormulario},
};

}  // namespace

std::span<const Orden> TablaDeOrdenes() { return kOrdenes; }

void EjecutarOrdenEpson(int16_t orden, Argumentos& argumentos) {
  // Every order starts with paper faults as warnings; a handler makes them fatal through
  // EnviarImpreso.
  ElEnlace().ErrorPapelFatal = 0;
  EjecutarDeTabla(kOrdenes, orden, argumentos);
}

// The driver-wide entry point; the Epson driver routes it to its own table.
void EjecutarOrden(int16_t orden, Argumentos& argumentos) { EjecutarOrdenEpson(orden, argumentos); }

}  // namespace fiscal
