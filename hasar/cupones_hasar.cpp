// Card (228) and health-insurance (229) coupons on Hasar printers, which
// have no coupon command: the card coupon is printed as a non-fiscal
// document; the health insurer's data go into header lines 06 to 10 and
// one command prints the coupon with its copies.
#include <cstdint>
#include <string>

#include "common/cupones.h"
#include "common/errores.h"
#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "hasar/comandos_hasar.h"
#include "hasar/ordenes_hasar.h"

namespace fiscal {

namespace {

constexpr int kPrimeraLineaEncabezado = 6;
constexpr int kLineasObraSocial = 5;

}  // namespace

void CuponTarjetaHasar(Argumentos& a) {
  CamposNumericos cifras;
  const Decimal importe = ImporteCupon(a, cifras);
  if (!cifras.Caben()) return;
  GrabarPieHasar(a, 0, true);
  EnviarHasar(hasar::kAbrirNoFiscal, {});
  if (LP_Error) return;
  // A failed line ends the coupon; the document stays open for the host
  // to close once the printer is ready.
  for (const std::string& linea : LineasCuponTarjeta(a, importe)) {
    EnviarHasar(hasar::kTextoNoFiscal, {linea, "1"});
    if (LP_Error) return;
  }
  EnviarHasar(hasar::kCerrarNoFiscal, {});
}

void CuponObraSocialHasar(Argumentos& a) {
  CamposNumericos cifras;
  const uint8_t pedidas = CopiasCupon(a, cifras);
  if (!cifras.Caben()) return;
  GrabarPieHasar(a, 0, true);
  if (!Param().LP_OSocEmitir) {
    MostrarError(kSinObraSocial);
    return;
  }
  // A refused line is reported, and the coupon is printed all the same.
  for (int n = 1; n <= kLineasObraSocial; ++n)
    GrabarTituloHasar(kPrimeraLineaEncabezado + n - 1, a[n]);
  uint8_t& copias = Estado().comprobante.Copias;
  copias = pedidas;
  EnviarHasar(hasar::kCuponObraSocial, {copias == 0 ? std::string("1") : std::to_string(copias)},
              {.tolera = true, .papel = true});
}

}  // namespace fiscal
