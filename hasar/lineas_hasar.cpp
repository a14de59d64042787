// The lines of an open Hasar document: items (with their internal tax),
// subtotal, perceptions, discounts and surcharges, payments.
#include <cctype>
#include <string>

#include "common/errores.h"
#include "common/estado.h"
#include "common/formatos.h"
#include "common/lp_fiscal.h"
#include "common/precio_item.h"
#include "hasar/cifras_hasar.h"
#include "hasar/comandos_hasar.h"
#include "hasar/ordenes_hasar.h"

namespace fiscal {

namespace {

// "T" (taxes included) or "B" (net base) from an argument, else by letter.
std::string_view BaseDePrecio(std::string_view argumento) {
  // Only the first character counts, in either case; anything else follows the letter, so an A
  // document gets "B" (net base) and every other letter gets "T".
  const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(argumento[0])));
  if (b == 'T') return "T";
  if (b == 'B') return "B";
  return Estado().comprobante.Letra == "A" ? "B" : "T";
}

// 0 or above 9 gives 10, any other value up to 6 gives 6, and 7 to 9 are kept: 3 gives 6, 8 gives
// 8.
int DecimalesCantidad() {
  const int d = LP_CanDecimales;
  if (d == 0 || d > 9) return 10;
  return d <= 6 ? 6 : d;
}

// On forms, 0 or above 9 gives 4, up to 2 gives 2, and 3 to 9 are kept; on tickets, up to 2 or
// above 9 gives 2, and 8 or 9 are lowered to 7.
int DecimalesPrecio(bool formulario) {
  const int d = LP_PreDecimales;
  if (formulario) {
    if (d == 0 || d > 9) return 4;
    return d <= 2 ? 2 : d;
  }
  if (d <= 2 || d > 9) return 2;
  return d <= 7 ? d : 7;
}

// VAT and perception rates go as five characters with two decimals, such as "21.00".
constexpr int kAnchoTasa = 5;

// Amount argument with 2 decimals; a text that is no number, and 0, are
// reported.
bool LeerImporte(std::string_view argumento, Decimal& importe) {
  CamposNumericos cifras;
  const Decimal leido = cifras.Numero(argumento, "Importe");
  if (!cifras.Caben()) return false;
  // Redondeado(2) gives whole cents, which are turned back into a Decimal: "12.34" becomes 1234
  // cents, then 12.34; an amount such as 0.004 rounds to 0 and counts as missing.
  importe = Decimal{leido.Redondeado(2) * (Decimal::kUno / 100)};
  if (importe == Decimal{}) MostrarError("Falta indicar importe");
  return importe != Decimal{};
}

// Quantities, prices and amounts in their decimal-point texts of `ancho`
// characters, with fewer decimals when the value needs the room and only
// zeros go; an amount has 2 decimals and may be negative.
std::string CifraQueCabe(CamposNumericos& cifras, Cifra c, int ancho, int decimales,
                         std::string_view nombre, std::string_view argumento) {
  // A width failure is recorded in `cifras`, so callers check Caben before sending anything.
  return cifras.Campo(DecimalesQueCaben(CifraConPunto(c, ancho, decimales), ancho), ancho, nombre,
                      argumento);
}
std::string ImporteQueCabe(CamposNumericos& cifras, Decimal importe, int ancho,
                           std::string_view argumento) {
  return cifras.Campo(DecimalesQueCaben(DecimalConPunto(importe, ancho, 2, true), ancho), ancho,
                      "Importe", argumento);
}

}  // namespace

void ImprimirItemHasar(Argumentos& a) {
  CamposNumericos cifras;
  // All four numbers are read before a single Caben check, which then refuses the item if any of
  // them failed.
  Cifra q = LeerCifra(cifras, a[5], "Cantidad");
  Cifra p = LeerCifra(cifras, a[6], "Precio");
  const Cifra tasa = Redondear(LeerCifra(cifras, a[8], "Tasa IVA"), 2);
  Cifra t = Redondear(LeerCifra(cifras, a[10], "Impuesto interno"), kDecimalesCoeficiente);
  if (!cifras.Caben()) return;
  ComprobanteEnCurso& c = Estado().comprobante;
  const bool formulario = ModoFormulario();
  if (!ModoTicket() && c.Letra != "A" && c.Letra != "B" && c.Letra != "C") c.Letra = "B";
  const std::string_view base = BaseDePrecio(a[11]);
  // The line is negative when exactly one of quantity and price is negative and neither is 0: -2 ×
  // 5 goes as 2 × 5 with "m", while -2 × -5 goes as "M".
  const bool negativa = (q.v < 0) != (p.v < 0) && q.v != 0 && p.v != 0;
  q.v = q.v < 0 ? -q.v : q.v;
  p.v = p.v < 0 ? -p.v : p.v;
  // Only the size of the internal tax counts; its sign is dropped.
  t.v = t.v < 0 ? -t.v : t.v;

  const bool con_interno = t.v > 0;
  // Without internal tax, the price and coefficient stay as read; CalcularInternoHasar replaces
  // them when there is one, using whether the price is a net base and whether the letter is A.
  ImpuestoInterno ii{{}, p, t};
  if (con_interno) {
    // The coefficient is a share of the price: a free item has none.
    if (p.v == 0) {
      MostrarError("Falta indicar precio del item con impuesto interno");
      return;
    }
    ii = CalcularInternoHasar(p, t, tasa, base == "B", c.Letra == "A");
  }
  // A limit of 0 or less turns its check off; the price is checked after the internal tax has
  // adjusted it.
  if (LP_CanMaxima > 0 && q > Cifra{int64_t{LP_CanMaxima} * Cifra::kUno}) {
    MostrarError("Cantidad supera maximo de " + std::to_string(LP_CanMaxima));
    return;
  }
  if (LP_PreMaximo > 0 && ii.precio > Cifra{int64_t{LP_PreMaximo} * Cifra::kUno}) {
    MostrarError("Precio supera maximo de " + std::to_string(LP_PreMaximo));
    return;
  }

  // An item with internal tax leaves 8 characters less for the description.
  const std::string_view descripcion = Cortado(a[1], LP_LonLinFac - (con_interno ? 8 : 0));

  if (TipoAbierto() == 'R') {
    // Delivery notes: quantities only; a failed line does not stop the rest.
    const std::string cantidad = CifraQueCabe(cifras, q, 7, 3, "Cantidad", a[5]);
    if (!cifras.Caben()) return;
    for (int n = 2; n <= 4; ++n)
      if (!EsBlanco(a[n]))
        EnviarHasar(hasar::kItemRemito, {Cortado(a[n], LP_LonObsFac), "000.000", "1"});
    EnviarHasar(hasar::kItemRemito, {descripcion, cantidad, "1"});
    return;
  }
  // Other documents take a quantity 15 wide, and a price 12 wide on forms or 10 on tickets.
  const std::string cantidad = CifraQueCabe(cifras, q, 15, DecimalesCantidad(), "Cantidad", a[5]);
  const std::string precio = CifraQueCabe(cifras, ii.precio, formulario ? 12 : 10,
                                          DecimalesPrecio(formulario), "Precio", a[6]);
  const std::string texto_tasa =
      cifras.Campo(CifraConPunto(tasa, kAnchoTasa, 2), kAnchoTasa, "Tasa IVA", a[8]);
  if (!cifras.Caben()) return;
  for (int n = 2; n <= 4; ++n) {
    if (EsBlanco(a[n])) continue;
    EnviarHasar(hasar::kTextoFiscal, {Cortado(a[n], LP_LonObsFac), "0"},
                {.tolera = true, .papel = true});
    if (LP_Error) return;
  }
  // Without internal tax "0.0" is sent; on forms it goes as "$" and the amount, on tickets as the
  // coefficient.
  std::string interno = "0.0";
  if (con_interno) {
    interno = formulario ? "$" + CifraPlana(ii.interno, kDecimalesCoeficiente)
                         : CifraPlana(ii.k, kDecimalesCoeficiente);
  }
  EnviarHasar(hasar::kItem,
              {descripcion, cantidad, precio, texto_tasa, negativa ? "m" : "M", interno, "1", base},
              kImprime);
}

void ImprimirSubtotalHasar(Argumentos& a) {
  const std::string_view texto = EsBlanco(a[1]) ? std::string_view("Subtotal") : a[1];
  // "1" in argument 2 asks the printer to compute the subtotal without printing ("A"), and then
  // paper is not required; anything else prints it ("P").
  const bool sin_imprimir = SinBlancosFinales(a[2]) == "1";
  EnviarHasar(hasar::kSubtotal, {sin_imprimir ? "A" : "P", Cortado(texto, LP_LonPagFac), "1"},
              {.papel = !sin_imprimir});
  // A failed answer has blank fields: the totals are then 0.
  const auto& r = ElEnlace().CamposRespuesta;
  // Net is field 2 and VAT is fields 5 and 3 together; net 100.00 with VAT 21.00 and 0 internal
  // tax exports a total of 12100 cents, and perception is reset to 0.
  const int64_t neto = LeerDecimal(r[1].Valor()).Redondeado(2);
  const int64_t iva =
      LeerDecimal(r[4].Valor()).Redondeado(2) + LeerDecimal(r[2].Valor()).Redondeado(2);
  const int64_t interno = LeerDecimal(r[5].Valor()).Redondeado(2);
  lp_decimal_de_centesimos(LP_UltimoNeto, neto);
  lp_decimal_de_centesimos(LP_UltimoIva, iva);
  lp_decimal_de_centesimos(LP_UltimoImpInterno, interno);
  lp_decimal_de_centesimos(LP_UltimoPercepcion, 0);
  lp_decimal_de_centesimos(LP_UltimoTotal, neto + iva + interno);
}

void ImprimirPercepcionHasar(Argumentos& a) {
  const std::string_view tasa = SinBlancosFinales(a[1]);
  CamposNumericos cifras;
  // A rate of "0" or "1" goes as "**.**"; any other rate is read and written unsigned with two
  // decimals.
  const std::string texto_tasa =
      tasa == "0" || tasa == "1"
          ? std::string("**.**")
          : cifras.ConPunto(cifras.Numero(a[1], "Tasa"), kAnchoTasa, 2, false, "Tasa", a[1]);
  const std::string importe = ImporteQueCabe(cifras, cifras.Numero(a[3], "Importe"), 10, a[3]);
  if (!cifras.Caben()) return;
  EnviarHasar(hasar::kPercepcion, {texto_tasa, a[2], importe}, kImprime);
}

void ImprimirAjusteHasar(Argumentos& a) {
  const std::string_view base = BaseDePrecio(a[3]);
  std::string_view texto = Cortado(a[1], LP_LonLinFac);
  Decimal importe;
  if (!LeerImporte(a[2], importe)) return;
  // A negative amount is a discount, sent positive with "m": "-5" goes as 5.00 "m", titled
  // "Descuento" when the text is blank.
  const bool descuento = importe < Decimal{};
  if (EsBlanco(texto)) texto = descuento ? "Descuento" : "Recargo";
  if (descuento) importe.millonesimos = -importe.millonesimos;
  CamposNumericos cifras;
  const std::string campo = ImporteQueCabe(cifras, importe, 10, a[2]);
  if (!cifras.Caben()) return;
  EnviarHasar(hasar::kAjuste, {texto, campo, descuento ? "m" : "M", "1", base}, kImprime);
}

void ImprimirPagoHasar(Argumentos& a) {
  std::string_view texto = Cortado(a[1], LP_LonPagFac);
  Decimal importe;
  if (!LeerImporte(a[2], importe)) return;
  // A negative payment keeps its sign in the 12-character field; only its default text changes.
  if (EsBlanco(texto)) texto = importe < Decimal{} ? "Anulacion pago" : "Pago";
  CamposNumericos cifras;
  const std::string campo = ImporteQueCabe(cifras, importe, 12, a[2]);
  if (!cifras.Caben()) return;
  EnviarHasar(hasar::kPago, {texto, campo, "T", "1"}, kImprime);
}

}  // namespace fiscal
