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

// The document number the printer gave, unless the exchange failed.
void TomarNumero() {
  if (!LP_Error) LP_UltimoComprobante = NumeroDevuelto(1);
}

// The same data, line by line, for a printer without the coupon command.
// A failed line ends it and leaves the document open.
void ImprimirComoNoFiscal(const Argumentos& a) {
  EnviarComando(epson::kAbrirNoFiscal);
  if (LP_Error) return;
  for (const std::string& linea : LineasCuponTarjeta(a)) {
    EnviarComando(epson::kTextoNoFiscal, {linea});
    if (LP_Error) return;
  }
  EnviarComando(epson::kCerrarNoFiscal, {"T"});
  TomarNumero();
}

}  // namespace

void CuponTarjeta(Argumentos& a) {
  GrabarLineasPie({});
  const Parametros& p = Param();
  auto v = [&a](int n) { return ValorODel(a, n); };
  const std::string vencimiento = VencimientoCupon(a);
  const std::string importe = DecimalesImplicitos(ImporteCupon(a), 11, 2);
  ElEnlace().ErrorPapelFatal = 1;
  EnviarTolerado(epson::kCupon, {kTipoTarjeta,
                                 v(1),
                                 v(2),
                                 v(3),
                                 vencimiento,
                                 v(5),
                                 v(6),
                                 kDEL,
                                 v(7),
                                 v(8),
                                 importe,
                                 v(10),
                                 v(11),
                                 v(12),
                                 v(13),
                                 kDEL,
                                 kDEL,
                                 kDEL,
                                 v(14),
                                 Marca(p.LP_TarjFirma),
                                 Marca(p.LP_TarjAclaracion),
                                 Marca(p.LP_TarjTelefono)});
  // A failed exchange leaves ComandoAceptado set: no fallback then.
  if (!ElEnlace().ComandoAceptado) {
    ImprimirComoNoFiscal(a);
    return;
  }
  TomarNumero();
}

void CuponObraSocial(Argumentos& a) {
  GrabarLineasPie({});
  const Parametros& p = Param();
  if (!p.LP_OSocEmitir) {
    MostrarError(kSinObraSocial);
    return;
  }
  // Blank arguments 1 to 3 go as empty fields, not as DEL.
  const std::array<std::string_view, 19> campos = {kTipoObraSocial,
                                                   ValorCupon(a, 1),
                                                   kDEL,
                                                   kDEL,
                                                   kDEL,
                                                   ValorCupon(a, 2),
                                                   ValorCupon(a, 3),
                                                   "000000",
                                                   kDEL,
                                                   kDEL,
                                                   kDEL,
                                                   kDEL,
                                                   ValorODel(a, 4),
                                                   ValorODel(a, 5),
                                                   Marca(p.LP_OSocDomicilio),
                                                   Marca(p.LP_OSocDocumento),
                                                   Marca(p.LP_OSocFirma),
                                                   Marca(p.LP_OSocAclaracion),
                                                   Marca(p.LP_OSocTelefono)};
  uint8_t& copias = Estado().comprobante.Copias;
  copias = std::max<uint8_t>(CopiasCupon(a), 1);
  // Every copy is tried, whatever became of the one before.
  for (int n = 0; n < copias; ++n) {
    ElEnlace().ErrorPapelFatal = 1;
    ElEnlace().ToleraRechazo = 1;
    EnviarComando(epson::kCupon, campos);
  }
}

}  // namespace fiscal
