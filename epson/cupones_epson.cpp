// Card (228) and health-insurance (229) coupons on Epson printers, with the
// printer's coupon command; a card coupon the printer refuses is printed
// as a non-fiscal document instead.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "common/cupones.h"
#include "common/errores.h"
#include "common/estado.h"
#include "common/formatos.h"
#include "common/lp_fiscal.h"
#include "epson/comandos_epson.h"
#include "epson/ordenes_epson.h"

namespace fiscal {

namespace {

constexpr std::string_view kTipoTarjeta = "01";
constexpr std::string_view kTipoObraSocial = "02";

// A line of the printed coupon that a parameter turns on: 1 prints it.
std::string_view Marca(uint8_t parametro) { return parametro == 1 ? "P" : kDEL; }

std::string_view ValorODel(const Argumentos& a, int n) {
  std::string_view v = ValorCupon(a, n);
  return v.empty() ? kDEL : v;
}

// The same data, line by line, for a printer without the coupon command.
// A failed line ends it and leaves the document open.
void ImprimirComoNoFiscal(const Argumentos& a, Decimal importe) {
  EnviarComando(epson::kAbrirNoFiscal);
  if (LP_Error) return;
  for (const std::string& linea : LineasCuponTarjeta(a, importe)) {
    EnviarComando(epson::kTextoNoFiscal, {linea});
    if (LP_Error) return;
  }
  EnviarComando(epson::kCerrarNoFiscal, {"T"});
  // The number of the document just closed, unless closing it failed.
  if (!LP_Error) LP_UltimoComprobante = NumeroDevuelto(1);
}

}  // namespace

void CuponTarjeta(Argumentos& a) {
  CamposNumericos cifras;
  const Decimal monto = ImporteCupon(a, cifras);
  const std::string importe =
      cifras.Implicitos(monto, 11, 2, "Importe", ValorCupon(a, kArgumentoImporte));
  if (!cifras.Caben()) return;
  GrabarLineasPie({});
  const Parametros& p = Param();
  std::array<std::string_view, kArgumentosCupon + 1> v;  // from 1
  for (int n = 1; n <= kArgumentosCupon; ++n) v[n] = ValorODel(a, n);
  const std::string vencimiento = VencimientoCupon(a);
  const std::string_view firma = Marca(p.LP_TarjFirma), aclaracion = Marca(p.LP_TarjAclaracion),
                         telefono = Marca(p.LP_TarjTelefono);
  const std::array<std::string_view, 22> campos = {
      kTipoTarjeta, v[1], v[2],    v[3],  vencimiento, v[5],    v[6],  kDEL,
      v[7],         v[8], importe, v[10], v[11],       v[12],   v[13], kDEL,
      kDEL,         kDEL, v[14],   firma, aclaracion,  telefono};
  ElEnlace().ErrorPapelFatal = 1;
  ElEnlace().ToleraRechazo = 1;
  EnviarComando(epson::kCupon, campos);
  // A failed exchange leaves ComandoAceptado set: no fallback then, and the
  // number is the coupon's even when the status reports a fault (paper out
  // after printing it); 0 when no valid answer came, never an earlier one.
  const Enlace& en = ElEnlace();
  if (!en.ComandoAceptado) {
    ImprimirComoNoFiscal(a, monto);
    return;
  }
  LP_UltimoComprobante = en.RespuestaValida ? NumeroDevuelto(1) : 0;
}

void CuponObraSocial(Argumentos& a) {
  CamposNumericos cifras;
  const uint8_t pedidas = CopiasCupon(a, cifras);
  if (!cifras.Caben()) return;
  GrabarLineasPie({});
  const Parametros& p = Param();
  if (!p.LP_OSocEmitir) {
    MostrarError(kSinObraSocial);
    return;
  }
  // Blank arguments 1 to 3 go as empty fields, 4 and 5 as DEL.
  std::array<std::string_view, 6> v;  // from 1
  for (int n = 1; n <= 5; ++n) v[n] = n <= 3 ? ValorCupon(a, n) : ValorODel(a, n);
  const std::string_view domicilio = Marca(p.LP_OSocDomicilio),
                         documento = Marca(p.LP_OSocDocumento), firma = Marca(p.LP_OSocFirma),
                         aclaracion = Marca(p.LP_OSocAclaracion),
                         telefono = Marca(p.LP_OSocTelefono);
  const std::array<std::string_view, 19> campos = {
      kTipoObraSocial, v[1],      kDEL,  kDEL,       kDEL,    v[2], v[3],
      "000000",        kDEL,      kDEL,  kDEL,       kDEL,    v[4], v[5],
      domicilio,       documento, firma, aclaracion, telefono};
  uint8_t& copias = Estado().comprobante.Copias;
  copias = std::max<uint8_t>(pedidas, 1);
  // Every copy is tried, whatever became of the one before.
  for (int n = 0; n < copias; ++n) {
    ElEnlace().ErrorPapelFatal = 1;
    ElEnlace().ToleraRechazo = 1;
    EnviarComando(epson::kCupon, campos);
  }
}

}  // namespace fiscal
